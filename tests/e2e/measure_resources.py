"""Measures what the running saver holds over a long run (not a test): its
open files, threads and resident memory, sampled once a minute.

    tools/wine.sh e2e tests/e2e/measure_resources.py [SWITCH] [MINUTES] [SAVER]

Defaults: /s for 5 minutes of the built glimmersaver.scr (SAVER may name
another build of it, to compare two). The music plays through a private
ALSA device that writes nowhere, as on a machine without a sound card.
Prints one line per minute: the minute, open files, threads, resident
memory in MB, and how many seconds the saver has drawn (its frame log's
lines).
"""

import os
import re
import sys
import tempfile
import time

from harness import SCR, Saver, find_windows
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


def main():
    switch = sys.argv[1] if len(sys.argv) > 1 else "/s"
    minutes = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    scr = sys.argv[3] if len(sys.argv) > 3 else SCR
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "frames.txt")
        with Saver(switch, frame_log=log, scr=scr) as saver:
            assert find_windows(timeout=90), "no saver window"
            time.sleep(5)
            running = "^[^ ]*" + re.escape(os.path.basename(scr)) + "( |$)"
            pid = ([p for p in pids_named(running) if p != saver.proc.pid] or [saver.proc.pid])[0]
            print("minute  files  threads  resident MB  seconds drawn")
            start = time.monotonic()
            for minute in range(1, minutes + 1):
                time.sleep(max(0.0, start + 60 * minute - time.monotonic()))
                values = sample(pid)
                if values is None:
                    print("the saver ended")
                    break
                files, threads, resident = values
                print(f"{minute:6d}  {files:5d}  {threads:7d}  {resident:11.1f}  {len(saver.frame_rates(log)):13d}",
                      flush=True)


if __name__ == "__main__":
    main()
