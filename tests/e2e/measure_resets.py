"""Measures the saver through many device resets (not a test): the host's
drill loses and resets every device every few frames, and after each block
of resets this prints what the saver holds, whether its scene still draws
and whether its music still sounds.

    tools/wine.sh e2e tests/e2e/measure_resets.py [RESETS] [EVERY] [SWITCH] [SAVER]

Defaults: 1000 resets, one every 2 frames (each drawn frame after a reset), /s, the built glimmersaver.scr.
One line per block of a tenth of the resets: the resets done, open files and
threads of the saver's process, its resident memory in MB, its kernel
handles and GDI objects (-1: not known; see harness.win32_counts), whether
the screen shows the scene (neither black nor the error box) and has changed
since the last line, and the level of the last two seconds of its music in
dB (-inf: silent). A last line compares the first block with the last.
"""

import os
import sys
import tempfile
import time

from audio import AudioCapture
from harness import SCR, Saver, Screenshot, find_windows, wait_until, win32_counts
from measure_resources import sample, saver_pid

# Spread over a 1920 x 1080 screen.
PROBES = [(x, y) for x in range(100, 1920, 300) for y in range(100, 1080, 250)]


def screen_state(previous):
    """(pixels at the probes, 'scene' or 'black', changed since previous)."""
    shot = Screenshot()
    pixels = [shot.pixel(x, y) for x, y in PROBES]
    lit = sum(1 for p in pixels if max(p) > 24)
    return pixels, "scene" if lit >= len(PROBES) // 2 else "black", previous is not None and pixels != previous


def main():
    resets = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    every = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    switch = sys.argv[3] if len(sys.argv) > 3 else "/s"
    scr = sys.argv[4] if len(sys.argv) > 4 else SCR
    block = max(1, resets // 10)
    capture = AudioCapture()
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "frames.txt")
        with Saver(switch, frame_log=log, scr=scr, env=capture.env(), reset_every=every) as saver:
            assert find_windows(timeout=90), "no saver window"
            pid = saver_pid(saver, scr)
            print(f"a reset every {every} frames, {switch}")
            print("resets  files  threads  resident MB  handles  gdi  screen  changed  music dB")
            rows, pixels = [], None
            start = time.monotonic()
            for target in range(0, resets + 1, block):
                if not wait_until(lambda: saver.resets(log) >= target or saver.wait(0) is not None,
                                  3600, step=1.0):
                    print("no progress: %d resets" % saver.resets(log))
                    return 1
                values = sample(pid)
                if values is None or saver.wait(0) is not None:
                    print("the saver ended")
                    return 1
                counts = win32_counts() or {"handles": -1, "gdi": -1}
                pixels, state, changed = screen_state(pixels)
                files, threads, resident = values
                rows.append((files, threads, resident, counts["handles"], counts["gdi"]))
                print(f"{saver.resets(log):6d}  {files:5d}  {threads:7d}  {resident:11.1f}  {counts['handles']:7d}"
                      f"  {counts['gdi']:3d}  {state:6s}  {'yes' if changed else 'no':7s}"
                      f"  {capture.recent_level_db():8.1f}", flush=True)
            first, last = rows[1] if len(rows) > 2 else rows[0], rows[-1]
            print("from the first block to the last: files %+d, threads %+d, resident %+.1f MB (%+.1f %%), "
                  "handles %+d, gdi %+d; %.0f s"
                  % (last[0] - first[0], last[1] - first[1], last[2] - first[2],
                     100 * (last[2] - first[2]) / first[2], last[3] - first[3], last[4] - first[4],
                     time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
