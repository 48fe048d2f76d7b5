"""Measures what the running saver holds over a long run (not a test): its
open files, threads and resident memory, sampled once a minute.

    tools/wine.sh e2e tests/e2e/measure_resources.py [SWITCH] [MINUTES] [SAVER]

Defaults: /s for 5 minutes of the built glimmersaver.scr (SAVER may name
another build of it, to compare two). The music plays through a private
ALSA device that writes nowhere, as on a machine without a sound card.
Prints one line per minute: the minute, open files, threads, resident
memory in MB, the saver's kernel handles and GDI objects (-1: not known;
see harness.win32_counts), and how many seconds the saver has drawn (its
frame log's lines). A last line gives the growth from minute 1 to the end.
"""

import os
import re
import sys
import tempfile
import time

from harness import SCR, Saver, find_windows, win32_counts
from measure_saver import pids_named


def sample(pid):
    """(open files, threads, resident MB) of a process, or None once it has ended."""
    try:
        files = len(os.listdir(f"/proc/{pid}/fd"))
        with open(f"/proc/{pid}/status") as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
    except (FileNotFoundError, ProcessLookupError):
        return None
    return files, int(status["Threads"]), int(status["VmRSS"].split()[0]) / 1024


def saver_pid(saver, scr=SCR):
    """The process that runs the saver's code (Wine starts it from the
    process the harness started), in this run's Wine prefix: a saver run at
    the same time in another prefix is not this one."""
    running = "^[^ ]*" + re.escape(os.path.basename(scr)) + "( |$)"
    prefix = ("WINEPREFIX=" + os.environ.get("WINEPREFIX", "")).encode()

    def ours(pid):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                return prefix in f.read().split(b"\0")
        except OSError:
            return False

    found = [p for p in pids_named(running) if p != saver.proc.pid and ours(p)]
    return (found or [saver.proc.pid])[0]


def main():
    switch = sys.argv[1] if len(sys.argv) > 1 else "/s"
    minutes = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    scr = sys.argv[3] if len(sys.argv) > 3 else SCR
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "frames.txt")
        with Saver(switch, frame_log=log, scr=scr) as saver:
            assert find_windows(timeout=90), "no saver window"
            time.sleep(5)
            pid = saver_pid(saver, scr)
            print("minute  files  threads  resident MB  handles  gdi  seconds drawn")
            start = time.monotonic()
            rows = []
            for minute in range(1, minutes + 1):
                time.sleep(max(0.0, start + 60 * minute - time.monotonic()))
                values = sample(pid)
                if values is None:
                    print("the saver ended")
                    break
                counts = win32_counts() or {"handles": -1, "gdi": -1}
                files, threads, resident = values
                rows.append((files, threads, resident, counts["handles"], counts["gdi"]))
                print(f"{minute:6d}  {files:5d}  {threads:7d}  {resident:11.1f}  {counts['handles']:7d}"
                      f"  {counts['gdi']:3d}  {len(saver.frame_rates(log)):13d}", flush=True)
            if len(rows) > 1:
                first, last = rows[0], rows[-1]
                print("minute 1 to %d: files %+d, threads %+d, resident %+.1f MB (%+.1f %%), handles %+d, gdi %+d"
                      % (len(rows), last[0] - first[0], last[1] - first[1], last[2] - first[2],
                         100 * (last[2] - first[2]) / first[2], last[3] - first[3], last[4] - first[4]))


if __name__ == "__main__":
    main()
