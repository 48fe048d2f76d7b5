"""Run modes of glimmersaver.scr seen from outside: windows and exit codes."""

import unittest

from harness import Saver, Screenshot, find_windows, wait_until, window_geometry


class RunModes(unittest.TestCase):
    def test_test_window_shows_a_600_by_400_client_area(self):
        with Saver("/t") as saver:
            windows = find_windows()
            self.assertTrue(windows, "no window titled Glimmersaver")
            x, y, w, h = window_geometry(windows[0])
            self.assertEqual((w, h), (600, 400))
            shot = Screenshot()
            self.assertEqual((shot.width, shot.height), (1920, 1080))
            # The window is drawn once its device has started.
            self.assertTrue(wait_until(lambda: Screenshot().pixel(x + w // 2, y + h // 2) == (0, 0, 0), 10))
            self.assertIsNone(saver.wait(0.5), "the test window ended by itself")

    def test_setup_only_modes_exit_without_a_window(self):
        for switch in ("/r", "/n"):
            with self.subTest(switch=switch), Saver(switch) as saver:
                self.assertEqual(saver.wait(20), 0)
                self.assertEqual(find_windows(timeout=0, visible=False), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
