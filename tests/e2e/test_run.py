"""./run on a machine without a display: it shows the saver's test window in
a display of its own and saves a screenshot, which must show the demo's
first slide."""

import os
import subprocess
import unittest

from harness import ROOT, Screenshot
from test_scene import DEMO_PICTURE, PROBES, close_to

BACKGROUND = (255, 255, 255)  # the empty display around the window


def window_box(shot):
    """The smallest box around everything that is not the empty display."""
    xs, ys = [], []
    for y in range(0, shot.height, 2):
        for x in range(0, shot.width, 2):
            if shot.pixel(x, y) != BACKGROUND:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


class Run(unittest.TestCase):
    def test_without_a_display_the_screenshot_shows_the_first_slide(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        out = subprocess.run([os.path.join(ROOT, "run")], env=env, capture_output=True, text=True, timeout=600)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        path = out.stdout.strip().splitlines()[-1]
        self.assertTrue(path.endswith("screenshot.png"), out.stdout)
        shot = Screenshot(path, (1920, 1080))

        box = window_box(shot)
        self.assertIsNotNone(box, "nothing on the screen")
        left, top, right, bottom = box
        # The test window's client area, give or take the scan's step.
        self.assertAlmostEqual(right - left, 600, delta=4)
        self.assertAlmostEqual(bottom - top, 400, delta=4)

        width, height = right - left, bottom - top
        picture = Screenshot(DEMO_PICTURE, (width, height))
        probes = [(x * width // 1920, y * height // 1080) for x, y in PROBES]
        seen = [shot.pixel(left + x, top + y) for x, y in probes]
        expected = [picture.pixel(x, y) for x, y in probes]
        self.assertTrue(all(close_to(a, b) for a, b in zip(seen, expected)),
                        "screen %r, picture %r" % (seen, expected))


if __name__ == "__main__":
    unittest.main(verbosity=2)
