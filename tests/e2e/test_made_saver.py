"""A saver made with scenetool embed from a document of the test's own."""

import json
import os
import subprocess
import tempfile
import unittest

from harness import (BUILD, SCR, SCREEN, Saver, Screenshot, close_window, find_windows, press_key, wait_until,
                     win32_windows)
from test_scene import DEMO_PICTURE, close_to

TOOLS = os.path.join(BUILD, "native", "tools")
SCENETOOL = os.path.join(TOOLS, "scenetool", "scenetool")
ARTGEN = os.path.join(TOOLS, "artgen", "artgen")


def manifest(picture):
    """One slide showing picture, no music."""
    return {
        "header": "QTZ v 4.0.0",
        "root": {"class": "DS_SlideShow_Light", "version": 1, "audio": [], "slides": [{
            "class": "DS_SlideContainer", "version": 1, "fadeIn": 1, "fadeOut": 1, "hold": 5,
            "fourth": 0, "name": "Made here",
            "layer": {"class": "DS_2D_Light", "version": 2, "image": {"name": "mine.png", "stamp": 1}},
            "constructors": []}]},
        "resources": {"class": "DS_DocResManager", "version": 3, "FrameDurations": [], "RawModels": [],
                      "GuidFiles": [], "RawImages": [{"name": "mine.png", "stamp": 1, "files": [{
                          "resource_id": 0, "library": "", "file_name": "mine.png", "file": picture}]}]},
    }


def made_saver(folder, name, document):
    """Packs the manifest `document` (its files relative to folder) and
    embeds it in a copy of the saver; the copy's path (folder/name.scr)."""
    with open(os.path.join(folder, name + ".json"), "w") as f:
        json.dump(document, f)
    scene, scr = os.path.join(folder, name + ".scene"), os.path.join(folder, name + ".scr")
    subprocess.run([SCENETOOL, "pack", os.path.join(folder, name + ".json"), "-o", scene], check=True)
    subprocess.run([SCENETOOL, "embed", scene, SCR, "-o", scr], check=True)
    return scr


# Spread over the screen; at each of them the misty forest and the demo's
# dusk differ well beyond the tolerance, checked below.
PROBES = ((300, 200), (960, 300), (1600, 250), (500, 800), (1400, 900))


class MadeSaver(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        tmp = cls.tmp.name
        cls.picture = os.path.join(tmp, "mine.png")
        subprocess.run([ARTGEN, "misty_forest", "-o", cls.picture], check=True)
        cls.made = made_saver(tmp, "mine", manifest("mine.png"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_a_saver_made_with_embed_starts_and_ends_cleanly(self):
        dumped = json.loads(subprocess.run([SCENETOOL, "dump", self.made], capture_output=True,
                                           check=True).stdout)
        self.assertEqual([s["name"] for s in dumped["root"]["slides"]], ["Made here"])

        with Saver("/t", scr=self.made) as saver:
            self.assertTrue(find_windows(), "the made saver opened no window")
            w = win32_windows()[0]
            self.assertEqual(w["client"], (600, 400))
            self.assertIsNone(saver.wait(1.0), "the made saver ended by itself")
            close_window()
            self.assertEqual(saver.wait(10), 0)

    def test_a_made_saver_shows_its_own_picture_not_the_demo(self):
        mine, demo = Screenshot(self.picture, SCREEN), Screenshot(DEMO_PICTURE, SCREEN)
        self.assertTrue(all(not close_to(mine.pixel(x, y), demo.pixel(x, y)) for x, y in PROBES),
                        "the probes cannot tell the two pictures apart")
        with Saver("/s", scr=self.made) as saver:
            self.assertTrue(find_windows())

            def showing_mine():
                shot = Screenshot()
                return all(close_to(shot.pixel(x, y), mine.pixel(x, y)) for x, y in PROBES)

            self.assertTrue(wait_until(showing_mine, 30),
                            "screen %r, picture %r" % ([Screenshot().pixel(x, y) for x, y in PROBES],
                                                       [mine.pixel(x, y) for x, y in PROBES]))
            press_key("a")
            self.assertEqual(saver.wait(5), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
