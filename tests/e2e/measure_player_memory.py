"""Measures the native player's memory over a long headless run (not a
test): glimmerplayer draws the demo for FRAMES frames at a small size, as
fast as it can, and its resident memory is sampled every few seconds.

    python3 tests/e2e/measure_player_memory.py [FRAMES] [SIZE] [DOCUMENT]

Defaults: 100000 frames at 160x90 of the built glimmersaver.scr's scene.
Prints one line per sample: seconds since the start, resident memory in MB
and the peak so far; then the growth from the first sample after the
warm-up (a tenth of the run) to the last, and the player's own summary.
"""

import os
import subprocess
import sys
import time

from harness import BUILD, SCR

PLAYER = os.path.join(BUILD, "native", "src", "player", "glimmerplayer")


def resident_mb(pid):
    """(resident, peak resident) in MB, or None once the process has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
    except (FileNotFoundError, ProcessLookupError):
        return None
    if "VmRSS" not in status:  # a zombie waiting to be reaped
        return None
    return int(status["VmRSS"].split()[0]) / 1024, int(status["VmHWM"].split()[0]) / 1024


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    size = sys.argv[2] if len(sys.argv) > 2 else "160x90"
    document = sys.argv[3] if len(sys.argv) > 3 else SCR
    every = 10.0
    proc = subprocess.Popen([PLAYER, "--headless", "--mute", "--size", size, "--frames", str(frames), document],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    start = time.monotonic()
    samples = []
    print("seconds  resident MB  peak MB")
    while proc.poll() is None:
        time.sleep(every)
        values = resident_mb(proc.pid)
        if values is None:
            break
        samples.append((time.monotonic() - start, *values))
        print(f"{samples[-1][0]:7.0f}  {values[0]:11.1f}  {values[1]:7.1f}", flush=True)
    out = proc.communicate()[0]
    print(out.strip())
    if proc.returncode != 0 or len(samples) < 2:
        print("exit code %d, %d samples" % (proc.returncode, len(samples)))
        return 1
    warm = next((s for s in samples if s[0] >= samples[-1][0] / 10), samples[0])
    last = samples[-1]
    print("from %.0f s to %.0f s: resident %.1f -> %.1f MB (%+.1f %%), peak %.1f MB"
          % (warm[0], last[0], warm[1], last[1], 100 * (last[1] - warm[1]) / warm[1], last[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
