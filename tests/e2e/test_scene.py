"""The saver plays the scene document it carries: the demo's first slide on
the screen, its music in the full-screen mode only, and the error box when
the document is not there."""

import os
import subprocess
import tempfile
import unittest

from audio import AudioCapture
from harness import (BUILD, SCR, SCREEN, ParentWindow, Saver, Screenshot, close_window, find_box,
                     find_windows, press_key, wait_until)

SCENETOOL = os.path.join(BUILD, "native", "tools", "scenetool", "scenetool")
DEMO_PICTURE = os.path.join(BUILD, "win", "content", "scenes", "media", "dusk_water.jpg")
# Points of the demo's first picture away from the sun and its reflection,
# where the picture is smooth enough that the water's ripples change little.
PROBES = ((960, 60), (200, 150), (1700, 200), (1500, 380), (1600, 900))
TOLERANCE = 40  # per channel
WHITE = (255, 255, 255)
DOCUMENT = ('"DDS"', "107")


def close_to(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def resources(path):
    """The (type, name) of every resource of an executable, as scenetool
    lists them: ('"DDS"', '107') for the scene document."""
    listing = subprocess.run([SCENETOOL, "resources", path], check=True, capture_output=True, text=True).stdout
    return {tuple(line.split()[:2]) for line in listing.splitlines()}


def without_document(scr, out):
    """Writes a copy of the saver without its scene document."""
    subprocess.run([SCENETOOL, "remove", scr, "DDS", "107", "-o", out], check=True, capture_output=True)


class EmbeddedScene(unittest.TestCase):
    def test_full_screen_shows_the_first_slide(self):
        picture = Screenshot(DEMO_PICTURE, SCREEN)
        with Saver("/s") as saver:
            self.assertTrue(find_windows())

            def showing_the_picture():
                shot = Screenshot()
                return all(close_to(shot.pixel(x, y), picture.pixel(x, y)) for x, y in PROBES)

            self.assertTrue(wait_until(showing_the_picture, 30),
                            "screen %r, picture %r" % ([Screenshot().pixel(x, y) for x, y in PROBES],
                                                       [picture.pixel(x, y) for x, y in PROBES]))
            self.assertIsNone(saver.wait(0), "the saver ended by itself")
            press_key("a")
            self.assertEqual(saver.wait(5), 0)

    def test_full_screen_plays_every_slide_of_a_made_show_in_order(self):
        # Three pictures holding 2 s with fades of 1 s: the later ones come
        # from the decoder thread, the first from the splash's texels.
        media = os.path.dirname(DEMO_PICTURE)
        pictures = [os.path.join(media, name) for name in ("misty_forest.jpg", "aurora_snow.jpg", "dusk_water.jpg")]
        references = [Screenshot(picture, SCREEN) for picture in pictures]
        grid = [(x, y) for x in range(96, SCREEN[0], 192) for y in range(54, SCREEN[1], 108)]

        def showing(shot):
            """The index of the picture the screen shows, or None (black,
            fading, or nothing clearly)."""
            distances = sorted((sum(sum(abs(a - b) for a, b in zip(shot.pixel(x, y), ref.pixel(x, y)))
                                    for x, y in grid) / (3.0 * len(grid)), i) for i, ref in enumerate(references))
            (best, index), (second, _) = distances[0], distances[1]
            return index if best < 20 and best < 0.5 * second else None

        with tempfile.TemporaryDirectory(dir=BUILD) as tmp:
            scr = os.path.join(tmp, "three.scr")
            subprocess.run([SCENETOOL, "slideshow", *pictures, "--hold", "2", "--fade", "1", "--saver", SCR,
                            "-o", scr], check=True, capture_output=True, timeout=120)
            seen = []
            with Saver("/s", scr=scr) as saver:
                self.assertTrue(find_windows())

                def reached_the_last():
                    shown = showing(Screenshot())
                    if shown is not None and (not seen or seen[-1] != shown):
                        seen.append(shown)
                    # In order: the first, the second, then the third.
                    return seen[:3] == [0, 1, 2]

                self.assertTrue(wait_until(reached_the_last, 40, step=0.2), "pictures seen in turn: %r" % seen)
                self.assertIsNone(saver.wait(0), "the saver ended by itself")
                press_key("a")
                self.assertEqual(saver.wait(5), 0)

    def test_without_its_document_every_mode_that_draws_shows_the_error_box(self):
        with tempfile.TemporaryDirectory(dir=BUILD) as tmp:
            bare = os.path.join(tmp, "bare.scr")
            without_document(SCR, bare)
            self.assertIn(DOCUMENT, resources(SCR))
            self.assertNotIn(DOCUMENT, resources(bare))
            for switch in ("/s", "/t"):
                with self.subTest(switch), Saver(switch, scr=bare) as saver:
                    self.assertTrue(find_windows())
                    self.assertTrue(wait_until(lambda: find_box(Screenshot(), WHITE) is not None, 10),
                                    "no error box")
                    self.assertIsNone(saver.wait(0), "the saver ended by itself")
                    if switch == "/s":
                        press_key("a")
                    else:
                        close_window()
                    self.assertEqual(saver.wait(5), 0)


class Music(unittest.TestCase):
    """The demo's music: heard in the full-screen mode, not in the preview
    or the settings dialog."""

    def test_full_screen_plays_the_demo_music(self):
        capture = AudioCapture()
        with Saver("/s", env=capture.env()) as saver:
            self.assertTrue(find_windows())
            # The music starts once the scene shows, which a busy machine delays.
            wait_until(lambda: capture.sounding_seconds() > 0.5 or saver.wait(0) is not None, 30, step=0.5)
            self.assertIsNone(saver.wait(0), "the saver ended by itself")
            press_key("a")
            self.assertEqual(saver.wait(5), 0)
        self.assertGreater(capture.sounding_seconds(), 0.5, "no music")

    def test_preview_and_settings_are_silent(self):
        for switch in ("/p", "/c"):
            with self.subTest(switch):
                capture = AudioCapture()
                if switch == "/p":
                    with ParentWindow(200, 150) as parent, \
                            Saver("/p", str(parent.hwnd), env=capture.env()) as saver:
                        self.assertTrue(wait_until(lambda: parent.children(), 15))
                        self.assertIsNone(saver.wait(6), "the preview ended by itself")
                        parent.destroy()
                        self.assertEqual(saver.wait(5), 0)
                else:
                    with Saver("/c", env=capture.env()) as saver:
                        self.assertIsNone(saver.wait(6), "the settings dialog ended by itself")
                self.assertEqual(capture.sounding_seconds(), 0)

if __name__ == "__main__":
    unittest.main(verbosity=2)
