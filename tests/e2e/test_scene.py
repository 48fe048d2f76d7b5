"""The saver plays the scene document it carries: the demo's first slide on
the screen, its music in the full-screen mode only, and the error box when
the document is not there."""

import os
import struct
import tempfile
import unittest

from audio import AudioCapture
from harness import (BUILD, SCR, SCREEN, ParentWindow, Saver, Screenshot, close_window, find_box,
                     find_windows, press_key, wait_until)

DEMO_PICTURE = os.path.join(BUILD, "win", "content", "scenes", "media", "dusk_water.jpg")
# Points of the demo's first picture away from the sun and its reflection,
# where the picture is smooth enough that the water's ripples change little.
PROBES = ((960, 60), (200, 150), (1700, 200), (1500, 380), (1600, 900))
TOLERANCE = 40  # per channel
WHITE = (255, 255, 255)


def close_to(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def without_document(scr, out):
    """Writes a copy of the saver whose resource type "DDS" is renamed, so
    that it carries no scene document."""
    with open(scr, "rb") as f:
        image = bytearray(f.read())
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", image, optional)[0] == 0x20B else 96)
    resource_rva = struct.unpack_from("<I", image, directories + 2 * 8)[0]
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            va, raw_size, raw = struct.unpack_from("<I", image, table + 40 * i + 12)[0], \
                struct.unpack_from("<I", image, table + 40 * i + 16)[0], \
                struct.unpack_from("<I", image, table + 40 * i + 20)[0]
            if va <= rva < va + raw_size:
                return raw + rva - va
        raise ValueError("rva outside the sections")

    root = offset(resource_rva)
    named = struct.unpack_from("<H", image, root + 12)[0]
    for i in range(named):
        name = struct.unpack_from("<I", image, root + 16 + 8 * i)[0] & 0x7FFFFFFF
        length = struct.unpack_from("<H", image, root + name)[0]
        text = image[root + name + 2:root + name + 2 + 2 * length].decode("utf-16-le")
        if text == "DDS":
            image[root + name + 2 + 4] = ord("X")  # "DDX"
            with open(out, "wb") as f:
                f.write(image)
            return
    raise ValueError("no DDS resources in " + scr)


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

    def test_without_its_document_every_mode_that_draws_shows_the_error_box(self):
        with tempfile.TemporaryDirectory(dir=BUILD) as tmp:
            bare = os.path.join(tmp, "bare.scr")
            without_document(SCR, bare)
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
