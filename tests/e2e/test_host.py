"""The screensaver host seen from outside: its windows in each run mode, the
input that ends it (or not), and the error box when Direct3D is missing."""

import os
import tempfile
import time
import unittest

from harness import (SCREEN, TITLE, ParentWindow, Saver, Screenshot, click, close_window,
                     find_box, find_windows, move_mouse, post_message, press_key, wait_until,
                     win32_windows)

WM_MOUSEMOVE = 0x0200
WM_SYSCOMMAND, SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE = 0x0112, 0xF060, 0xF040, 0xF050, 0xF140
WM_POWERBROADCAST, PBT_APMSUSPEND = 0x0218, 4
NO_D3D9 = "d3d9=d"
BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def started(saver, settle=1.5, drawing=True):
    """Waits for the saver's window and, unless it is in error mode, for its
    scene to run: its first frames, while the renderer prepares its shaders,
    take up to a second or more each, and input waits for the frame in hand.
    Then lets it settle."""
    assert find_windows(timeout=60), "no window titled " + TITLE
    if drawing:
        assert wait_until(lambda: saver.frame_rates()[-1:] > [2.0], 60), "the scene does not run"
    time.sleep(settle)
    assert saver.wait(0) is None, "the saver ended by itself"


class FullScreen(unittest.TestCase):
    def test_covers_the_screen_with_a_top_most_window(self):
        with Saver("/s") as saver:
            started(saver)
            windows = win32_windows()
            self.assertEqual(len(windows), 1)
            w = windows[0]
            self.assertEqual((w["x"], w["y"], w["client"]), (0, 0, SCREEN))
            self.assertEqual((w["topmost"], w["caption"]), (1, 0))

    def test_a_key_or_a_click_ends_within_a_second(self):
        for name, action in (("key", lambda: press_key("a")), ("click", lambda: click(1)),
                             ("middle click", lambda: click(2)), ("right click", lambda: click(3))):
            with self.subTest(name), Saver("/s") as saver:
                started(saver)
                action()
                self.assertEqual(saver.wait(1.0), 0)

    def test_system_commands_are_swallowed_and_suspend_ends(self):
        with Saver("/s") as saver:
            started(saver)
            for command in (SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE):
                post_message(WM_SYSCOMMAND, command, 0)
            self.assertIsNone(saver.wait(1.0), "a system command ended the saver")
            self.assertEqual(len(win32_windows()), 1)
            post_message(WM_POWERBROADCAST, PBT_APMSUSPEND, 0)
            self.assertEqual(saver.wait(2.0), 0)

    def test_the_sixth_mouse_move_ends(self):
        move_mouse(500, 500)
        with Saver("/s") as saver:
            started(saver, settle=2.0)
            # The first report of the pointer's position is a move (from
            # nowhere); Wine may already have sent it. Posting it makes it
            # certain, and posting it again must not count.
            lparam = (500 << 16) | 500
            post_message(WM_MOUSEMOVE, 0, lparam)
            post_message(WM_MOUSEMOVE, 0, lparam)
            # Moves that wait in the queue together arrive as one; each is
            # given time to be taken before the next (a frame of the demo
            # scene takes a good part of a second on a busy machine).
            for i in range(4):  # moves two to five
                move_mouse(520 + 10 * i, 500)
                time.sleep(0.6)
            self.assertIsNone(saver.wait(1.0), "ended before the sixth move")
            move_mouse(600, 520)
            self.assertEqual(saver.wait(1.0), 0, "the sixth move did not end it")


class TestWindow(unittest.TestCase):
    def test_has_a_caption_and_ignores_keys_and_clicks(self):
        move_mouse(1500, 900)
        with Saver("/t") as saver:
            started(saver)
            w = win32_windows()[0]
            self.assertEqual((w["caption"], w["topmost"], w["client"]), (1, 0, (600, 400)))
            # The window shows the scene once its device has started.
            self.assertTrue(wait_until(lambda: Screenshot().pixel(w["x"] + 300, w["y"] + 50) != BLACK, 10))
            move_mouse(w["x"] + 300, w["y"] + 200)
            press_key("a")
            click(1)
            for i in range(8):
                move_mouse(w["x"] + 100 + 20 * i, w["y"] + 200)
            self.assertIsNone(saver.wait(1.5), "input ended the test window")
            close_window()
            self.assertEqual(saver.wait(5), 0)


class Preview(unittest.TestCase):
    def test_draws_into_a_child_of_the_parent_and_ends_with_it(self):
        # Wine keeps Direct3D drawing into a child of another process's window
        # off screen, so the drawing is seen through Win32 and the frame log
        # rather than in a screenshot.
        with tempfile.TemporaryDirectory() as tmp, ParentWindow(200, 150) as parent:
            log = os.path.join(tmp, "frames.txt")
            with Saver("/p", str(parent.hwnd), frame_log=log) as saver:
                # A window being created is listed before it is shown: wait
                # for the shown child, not for the first sight of it.
                self.assertTrue(wait_until(lambda: any(c["text"] == TITLE and c["visible"]
                                                       for c in parent.children()), 15))
                children = [c for c in parent.children() if c["text"] == TITLE]
                self.assertEqual(len(children), 1)
                self.assertEqual((children[0]["child"], children[0]["visible"], children[0]["client"]),
                                 (1, 1, (200, 150)))
                self.assertEqual(find_windows(timeout=0), [], "the preview opened a top-level window")
                self.assertTrue(wait_until(lambda: saver.frame_rates(log), 10), "no frames drawn")
                move_mouse(150, 150)
                press_key("a")
                click(1)
                for i in range(8):
                    move_mouse(120 + 10 * i, 160)
                self.assertIsNone(saver.wait(1.5), "input ended the preview")
                parent.destroy()
                self.assertEqual(saver.wait(5), 0)

    def test_error_mode_runs_until_the_parent_goes(self):
        with ParentWindow(200, 150) as parent, Saver("/p", str(parent.hwnd), dll_overrides=NO_D3D9) as saver:
            self.assertTrue(wait_until(lambda: any(c["text"] == TITLE for c in parent.children()), 15))
            self.assertIsNone(saver.wait(2.0), "the preview in error mode ended by itself")
            parent.destroy()
            self.assertEqual(saver.wait(5), 0)

    def test_without_a_parent_ends_instead_of_running_unseen(self):
        for args in (("/p",), ("/p", "0")):
            with self.subTest(args=args), Saver(*args) as saver:
                self.assertEqual(saver.wait(20), 0)


class QuietModes(unittest.TestCase):
    def test_exit_zero_without_a_window(self):
        for switch in ("/r", "/n", "/a", "/a 1234"):
            with self.subTest(switch=switch), Saver(*switch.split()) as saver:
                self.assertEqual(saver.wait(20), 0)
                self.assertEqual(find_windows(timeout=0, visible=False), [])


def not_black_outside(shot, box, region, margin=16):
    """Points of a grid over region (left, top, right, bottom) that are not
    black, leaving out the box and a margin around it (the box may move
    while the screen is read)."""
    l, t, r, b = box
    x0, y0, x1, y1 = region
    return [(x, y) for y in range(y0, y1, 5) for x in range(x0, x1, 5)
            if not (l - margin <= x < r + margin and t - margin <= y < b + margin)
            and shot.pixel(x, y) != BLACK]


class ErrorMode(unittest.TestCase):
    def test_full_screen_and_test_window_are_black_but_for_a_moving_error_box(self):
        # The windows first show the opening picture; in error mode nothing
        # of it may stay, and the box leaves no trail.
        for switch in ("/s", "/t"):
            with self.subTest(switch), Saver(switch, dll_overrides=NO_D3D9) as saver:
                started(saver, settle=0.5, drawing=False)
                w = win32_windows()[0]
                width, height = w["client"]
                region = (w["cx"], w["cy"], w["cx"] + width, w["cy"] + height)
                t1 = time.monotonic()
                first = Screenshot()
                t1 = (t1 + time.monotonic()) / 2
                time.sleep(1.0)
                t2 = time.monotonic()
                second = Screenshot()
                t2 = (t2 + time.monotonic()) / 2
                boxes = []
                for shot in (first, second):
                    box = find_box(shot, WHITE, region)
                    self.assertIsNotNone(box, "no error box")
                    boxes.append(box)
                    left, top, right, bottom = box
                    # 300 x 150 with a one-pixel black frame around the window colour.
                    self.assertEqual((right - left + 2, bottom - top + 2), (300, 150))
                    self.assertEqual(shot.pixel(left - 1, top + 10), BLACK)
                    self.assertEqual(shot.pixel(left - 3, top + 10), BLACK)
                    dark = sum(1 for x in range(left, right) for y in range(top, bottom, 3)
                               if shot.pixel(x, y) != WHITE)
                    self.assertGreater(dark, 50, "no text in the box")
                    self.assertEqual(not_black_outside(shot, box, region)[:5], [], "not black around the box")
                (l1, t_1, _, _), (l2, t_2, _, _) = boxes
                self.assertNotEqual((l1, t_1), (l2, t_2), "the box stands still")
                if switch == "/s":
                    # It starts centred and moves right and down at a tenth of
                    # the screen width and a twentieth of its height per
                    # second: the time since it was placed reads the same from
                    # x and from y. (The test window's box soon meets an edge.)
                    since_x = (l1 - 1 - (width - 300) / 2) / (width / 10)
                    since_y = (t_1 - 1 - (height - 150) / 2) / (height / 20)
                    self.assertGreaterEqual(since_x, 0)
                    self.assertAlmostEqual(since_x, since_y, delta=0.15)
                    dt = t2 - t1
                    self.assertAlmostEqual((l2 - l1) / dt, width / 10, delta=width / 10 * 0.25)
                    self.assertAlmostEqual((t_2 - t_1) / dt, height / 20, delta=height / 20 * 0.25)
                if switch == "/s":
                    press_key("a")
                else:
                    close_window()
                self.assertEqual(saver.wait(5), 0)

    def test_settings_mode_shows_a_message_box(self):
        with Saver("/c", dll_overrides=NO_D3D9) as saver:
            self.assertTrue(find_windows())
            boxes = win32_windows()
            self.assertEqual(len(boxes), 1)
            texts = [c["text"] for c in boxes[0]["children"]]
            self.assertIn("Direct3D 8.0 could not be initialized.  Please install the latest version "
                          "of DirectX.", texts)
            self.assertIsNone(saver.wait(1), "ended before the message was dismissed")
            close_window()
            self.assertEqual(saver.wait(5), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
