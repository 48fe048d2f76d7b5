"""A saver made with scenetool embed from a document of the test's own."""

import json
import os
import subprocess
import tempfile
import unittest

from harness import BUILD, SCR, Saver, close_window, find_windows, win32_windows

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


class MadeSaver(unittest.TestCase):
    def test_a_saver_made_with_embed_starts_and_ends_cleanly(self):
        with tempfile.TemporaryDirectory() as tmp:
            picture = os.path.join(tmp, "mine.png")
            subprocess.run([ARTGEN, "sparkle", "-o", picture], check=True)
            with open(os.path.join(tmp, "mine.json"), "w") as f:
                json.dump(manifest("mine.png"), f)
            doc = os.path.join(tmp, "mine.scene")
            made = os.path.join(tmp, "mine.scr")
            subprocess.run([SCENETOOL, "pack", os.path.join(tmp, "mine.json"), "-o", doc], check=True)
            subprocess.run([SCENETOOL, "embed", doc, SCR, "-o", made], check=True)
            dumped = json.loads(subprocess.run([SCENETOOL, "dump", made], capture_output=True,
                                               check=True).stdout)
            self.assertEqual([s["name"] for s in dumped["root"]["slides"]], ["Made here"])

            with Saver("/t", scr=made) as saver:
                self.assertTrue(find_windows(), "the made saver opened no window")
                w = win32_windows()[0]
                self.assertEqual(w["client"], (600, 400))
                self.assertIsNone(saver.wait(1.0), "the made saver ended by itself")
                close_window()
                self.assertEqual(saver.wait(10), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
