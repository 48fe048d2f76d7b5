"""Measures the running saver (not a test): process CPU seconds over a span
of wall time, and the frame rate its loop reports through the frame log.

    tools/wine.sh e2e tests/e2e/measure_saver.py [SWITCH] [SECONDS] [SAVER]

Defaults: /s for 20 seconds, after a few seconds of start-up, of the built
glimmersaver.scr (SAVER may name another, such as one made with scenetool
embed to compare two scenes in the same run). Prints the CPU
seconds of the saver's process, of wineserver and of the X server, and the
frame rates the saver logged.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

from harness import SCR, Saver, find_windows

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:  # the process has ended meanwhile
        return 0.0
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def pids_named(name):
    out = subprocess.run(["pgrep", "-f", name], capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


def main():
    switch = sys.argv[1] if len(sys.argv) > 1 else "/s"
    span = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    scr = sys.argv[3] if len(sys.argv) > 3 else SCR
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "frames.txt")
        with Saver(switch, frame_log=log, scr=scr) as saver:
            assert find_windows(), "no saver window"
            time.sleep(3)
            # The Windows process itself (the wine loader that started it may
            # be a different process).
            name = os.path.basename(scr)
            # Only processes that run the saver itself, not the commands
            # (this one among them) that name it among their arguments.
            running = "^[^ ]*" + re.escape(name) + "( |$)"
            saver_pids = [p for p in pids_named(running) if p != saver.proc.pid] or [saver.proc.pid]
            display = os.environ["DISPLAY"]
            xvfb = [p for p in pids_named(f"Xvfb {display} ")]
            server = pids_named("wineserver")
            watched = {"saver": saver_pids, "wineserver": server, "Xvfb": xvfb}
            before = {k: sum(cpu_seconds(p) for p in v) for k, v in watched.items()}
            start = time.monotonic()
            skip = len(saver.frame_rates(log))
            time.sleep(span)
            wall = time.monotonic() - start
            after = {k: sum(cpu_seconds(p) for p in v) for k, v in watched.items()}
            rates = saver.frame_rates(log)[skip:]
        for k in watched:
            used = after[k] - before[k]
            print(f"{k:10s} {used:6.2f} CPU s over {wall:.1f} s wall = {100 * used / wall:5.1f} % of one core")
        if rates:
            print(f"frame rate: mean {sum(rates) / len(rates):.1f}, min {min(rates):.1f}, max {max(rates):.1f} "
                  f"({len(rates)} one-second samples)")


if __name__ == "__main__":
    main()
