"""Measures what playing a scene per monitor costs the native player (not a
test): glimmerplayer --root on an X server of its own, once with the screen
as one monitor and once cut into two, the same number of frames each.

    python3 tests/e2e/measure_player_monitors.py [DOCUMENT] [FRAMES] [WxH]

Defaults: the demo scene, 300 frames, a 1920x1080 screen (cut into two
monitors of half its width). The frame rate is set far above what the
device draws, so each run draws flat out. Prints per run the frames per
second and the CPU milliseconds per frame of the player and of the X server
(which copies every swapped frame into the screen).
"""

import os
import resource
import subprocess
import sys
import time

from test_player_compare import BUILD, PLAYER
from test_player_monitors import start_x_server

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(document, frames, width, height, monitors):
    server, display = start_x_server(width, height)
    try:
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME="/nonexistent", PULSE_SERVER="none")
        for name, x, w in monitors:
            subprocess.run(["xrandr", "--setmonitor", name, f"{w}/{w // 4}x{height}/{height // 4}+{x}+0", "none"],
                           env=env, check=True, capture_output=True)
        # The first run of a document prepares it (pictures decoded, shaders
        # made); ten frames measure that alone, to take off the long run.
        results = []
        for count in (10, frames):
            cpu, server_cpu, wall = children_cpu(), cpu_seconds(server.pid), time.monotonic()
            subprocess.run([PLAYER, "--root", "--mute", "--fps", "240", "--frames", str(count), document],
                           env=env, check=True, capture_output=True)
            results.append((time.monotonic() - wall, children_cpu() - cpu, cpu_seconds(server.pid) - server_cpu))
        (wall0, cpu0, x0), (wall1, cpu1, x1) = results
        n = frames - 10
        return n / (wall1 - wall0), 1000 * (cpu1 - cpu0) / n, 1000 * (x1 - x0) / n
    finally:
        server.terminate()
        server.wait()


def main():
    document = sys.argv[1] if len(sys.argv) > 1 else os.path.join(BUILD, "native", "content", "demo.scene")
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    width, height = map(int, (sys.argv[3] if len(sys.argv) > 3 else "1920x1080").split("x"))
    half = width // 2
    for label, monitors in (("one monitor", []),
                            ("two monitors", [("LEFT", 0, half), ("RIGHT", half, width - half)])):
        fps, cpu, x = run(document, frames, width, height, monitors)
        print(f"{label:13} {width}x{height}: {fps:6.1f} frames per second, {cpu:6.2f} ms CPU per frame "
              f"(player), {x:5.2f} ms (X server)")


if __name__ == "__main__":
    main()
