"""A slide show made of pictures in one command (scenetool slideshow) and
played by the native player headless: three pictures, each holding 2 s
with fades of 1 s. The first shows from the start (at 1 s), the second once
the first has held and faded out and it has faded in (at 4.5 s), the third
after that. A saver made the same way (OUT.scr) plays the same frames. Each
frame is compared with the frame of a show of that one picture alone."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import SCR
from test_player_compare import MEDIA, PLAYER, SCENETOOL, mean_differences, rgb

PICTURES = ["misty_forest.jpg", "dusk_water.jpg", "aurora_snow.jpg"]
HOLD, FADE = 2, 1
SIZE = "320x180"


class SlideshowFromPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="slideshow-")
        cls.alone = {}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def slideshow(self, out, *pictures):
        path = os.path.join(self.folder, out)
        args = [SCENETOOL, "slideshow", *[os.path.join(MEDIA, p) for p in pictures],
                "--hold", str(HOLD), "--fade", str(FADE), "-o", path]
        if out.endswith(".scr"):
            args[-2:-2] = ["--saver", SCR]
        result = subprocess.run(args, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def frame(self, document, at):
        png = os.path.join(self.folder, f"{os.path.basename(document)}-{at}.png")
        subprocess.run([PLAYER, "--fit", "--mute", "--size", SIZE, "--at", str(at), "--screenshot", png, document],
                       check=True, capture_output=True, timeout=120, env=dict(os.environ, XDG_CONFIG_HOME=self.folder))
        return rgb(png)

    def alone_frame(self, picture):
        """The frame of a show of that one picture (which never fades)."""
        if picture not in self.alone:
            self.alone[picture] = self.frame(self.slideshow(picture + ".scene", picture), 1)
        return self.alone[picture]

    def assertShows(self, frame, picture, when):
        differences = mean_differences(frame, self.alone_frame(picture))
        self.assertLessEqual(max(differences), 1.0, f"{when}: not {picture} ({differences})")
        for other in (p for p in PICTURES if p != picture):
            self.assertGreater(max(mean_differences(frame, self.alone_frame(other))), 8.0,
                               f"{when}: the pictures are too alike to tell")

    def plays_in_order(self, document):
        self.assertShows(self.frame(document, 1), PICTURES[0], "at 1 s")
        # The first is fully visible from 0 (it starts faded in), holds until
        # HOLD and fades out until HOLD + FADE; the second then fades in.
        second = HOLD + FADE + FADE + 0.5
        self.assertShows(self.frame(document, second), PICTURES[1], f"at {second} s")
        third = second + HOLD + FADE + FADE
        self.assertShows(self.frame(document, third), PICTURES[2], f"at {third} s")
        # Halfway through the first fade-out the picture is darker.
        fading = self.frame(document, HOLD + FADE / 2)
        self.assertLess(sum(fading) / len(fading), sum(self.frame(document, 1)) / len(fading) * 0.75)

    def test_document(self):
        self.plays_in_order(self.slideshow("three.scene", *PICTURES))

    @unittest.skipUnless(os.path.exists(SCR), "needs the Windows tree's glimmersaver.scr")
    def test_saver(self):
        self.plays_in_order(self.slideshow("three.scr", *PICTURES))


if __name__ == "__main__":
    unittest.main()
