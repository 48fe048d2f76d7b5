"""The native player on an X display: in a window of its own, which shows
the frame the headless player draws and closes on a key, and in the root
window, which it leaves on SIGTERM as X screensaver daemons end it."""

import os
import signal
import subprocess
import unittest

from harness import Screenshot, find_windows, press_key, wait_until, window_geometry
from test_player_compare import OUT, PLAYER, mean_differences, picture_document, rgb

SIZE = (320, 240)


def region(shot, x0, y0, w, h):
    return b"".join(shot.pixels[((y0 + y) * shot.width + x0) * 3:((y0 + y) * shot.width + x0 + w) * 3]
                    for y in range(h))


def end_with_sigterm(test, proc):
    """Ends a player as X screensaver daemons do; it leaves with 0."""
    proc.send_signal(signal.SIGTERM)
    test.assertTrue(wait_until(lambda: proc.poll() is not None, 10), "SIGTERM did not end the player")
    test.assertEqual(proc.returncode, 0, proc.stderr.read().decode())


class PlayerWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(OUT, exist_ok=True)
        cls.document = os.path.join(OUT, "window.dds")
        picture_document(cls.document)
        # The frame of the first slide's hold, as the headless player draws it.
        cls.expected = os.path.join(OUT, "window-expected.png")
        subprocess.run([PLAYER, "--fit", "--size", f"{SIZE[0]}x{SIZE[1]}", "--at", "1", "--screenshot",
                        cls.expected, cls.document], check=True, capture_output=True, timeout=120)

    def start(self, *options):
        env = dict(os.environ, XDG_CONFIG_HOME=OUT, PULSE_SERVER="none")
        return subprocess.Popen([PLAYER, "--fit", "--fps", "10", *options, self.document], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def differences(self, shot, x, y):
        return mean_differences(region(shot, x, y, *SIZE), rgb(self.expected))

    def shows(self, shot, x, y):
        return max(self.differences(shot, x, y)) <= 3.0

    def assertShows(self, shot, x, y, what):
        for channel, value in zip("rgb", self.differences(shot, x, y)):
            self.assertLessEqual(value, 3.0, f"{what}: {channel} differs by {value:.2f} on average")

    def test_own_window_shows_the_scene_and_closes_on_a_key(self):
        proc = self.start("--window", "--size", f"{SIZE[0]}x{SIZE[1]}")
        try:
            windows = find_windows("glimmerplayer", timeout=20)
            self.assertTrue(windows, "no player window")
            x, y, w, h = window_geometry(windows[0])
            self.assertEqual((w, h), SIZE)
            # The first slide holds from 0 to 2 s of the scene; a busy machine
            # may show the window before its first frame.
            shots = []
            wait_until(lambda: shots.append(Screenshot()) or self.shows(shots[-1], x, y), 10, step=0.25)
            shot = shots[-1]
            shot.save(os.path.join(OUT, "window-screen.ppm"))
            self.assertShows(shot, x, y, "own window")
            subprocess.run(["xdotool", "windowfocus", "--sync", str(windows[0])], check=False)
            press_key("a")
            self.assertTrue(wait_until(lambda: proc.poll() is not None, 10), "a key did not close the player")
            self.assertEqual(proc.returncode, 0, proc.stderr.read().decode())
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()

    def test_root_window_until_terminated(self):
        proc = self.start("--root")
        try:
            # The picture fills the screen's width: many colours along its middle row.
            def colours_along_the_middle():
                shot = Screenshot()
                return len({shot.pixel(x, shot.height // 2) for x in range(0, shot.width, 7)})
            self.assertTrue(wait_until(lambda: colours_along_the_middle() > 20, 10, step=0.25),
                            "the root window shows no picture")
            self.assertIsNone(proc.poll(), "the player ended on its own")
            end_with_sigterm(self, proc)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()


if __name__ == "__main__":
    unittest.main()
