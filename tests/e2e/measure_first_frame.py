"""Measures how soon the saver shows its scene (not a test): the time from
starting glimmersaver.scr to its window and to the demo's first picture on
the screen, polled with screenshots (each takes a few tenths of a second,
so the figures are upper bounds by about that much).

    tools/wine.sh e2e tests/e2e/measure_first_frame.py [SWITCH] [RUNS]

Defaults: /s, 3 runs. WINE_D3D_CONFIG in the environment reaches the saver.
"""

import sys
import time

from harness import SCREEN, Saver, Screenshot, find_windows, press_key
from test_scene import DEMO_PICTURE, PROBES, close_to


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
            while shown is None and time.monotonic() - start < 60:
                shot = Screenshot()
                if all(close_to(shot.pixel(x, y), picture.pixel(x, y)) for x, y in PROBES):
                    shown = time.monotonic() - start
            print("run %d: window %.2f s, first picture %s" %
                  (run + 1, window, "%.2f s" % shown if shown else "not seen"), flush=True)
            press_key("a")
            saver.wait(10)


if __name__ == "__main__":
    main()
