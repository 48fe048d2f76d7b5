"""Measures how soon the saver shows its scene (not a test): the time from
starting glimmersaver.scr to its window and to the demo's first picture on
the screen, polled with screenshots (each takes a few tenths of a second,
so the figures are upper bounds by about that much). Then, for a few more
seconds, what the screen showed and when it changed (the picture, black,
or something else such as the bare root window), which tells whether the
picture painted before the devices exist stays until the first frame.

    tools/wine.sh e2e tests/e2e/measure_first_frame.py [SWITCH] [RUNS]

Defaults: /s, 3 runs. WINE_D3D_CONFIG in the environment reaches the saver.
"""

import sys
import time

from harness import SCREEN, Saver, Screenshot, find_windows, press_key
from test_scene import DEMO_PICTURE, PROBES, close_to


WATCH_SECONDS = 6


def showing(shot, picture):
    if all(close_to(shot.pixel(x, y), picture.pixel(x, y)) for x, y in PROBES):
        return "picture"
    if all(max(shot.pixel(x, y)) <= 8 for x, y in PROBES):
        return "black"
    return "other"


def main():
    switch = sys.argv[1] if len(sys.argv) > 1 else "/s"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    picture = Screenshot(DEMO_PICTURE, SCREEN)
    for run in range(runs):
        start = time.monotonic()
        with Saver(switch) as saver:
            assert find_windows(timeout=60, visible=True), "no saver window"
            window = time.monotonic() - start
            shown = None
            changes = []
            while time.monotonic() - start < 60:
                now = Screenshot()
                seen = showing(now, picture)
                at = time.monotonic() - start
                if not changes or changes[-1][1] != seen:
                    changes.append((at, seen))
                if seen == "picture" and shown is None:
                    shown = at
                if shown is not None and at - shown > WATCH_SECONDS:
                    break
            print("run %d: window %.2f s, first picture %s; %s" %
                  (run + 1, window, "%.2f s" % shown if shown else "not seen",
                   ", ".join("%.2f %s" % c for c in changes)), flush=True)
            press_key("a")
            saver.wait(10)


if __name__ == "__main__":
    main()
