"""The native player in the root window of a screen with two monitors: each
monitor plays the scene of its own size, as the saver gives each monitor a
device of its own. The test runs its own X server (a 1600 x 600 screen cut
into RandR monitors of 1000 x 600 and 600 x 600), so the monitors it defines
touch no other test's display. With --fit the picture has thin bars on the
wide monitor and tall ones on the square one; one picture fitted over the
whole screen would match neither. A window that a screensaver daemon hands
over (--window-id) and that spans both monitors plays the same way."""

import ctypes
import ctypes.util
import os
import subprocess
import unittest

from harness import Screenshot, wait_until
from test_player_compare import OUT, PLAYER, mean_differences, picture_document, rgb
from test_player_window import end_with_sigterm

SCREEN = (1600, 600)
MONITORS = [("LEFT", (0, 0, 1000, 600)), ("RIGHT", (1000, 0, 600, 600))]
STEP = 4  # compare every fourth pixel of every fourth row


def start_x_server(width, height):
    """An Xvfb on a free display number; its process and display name."""
    for n in range(190, 290):
        if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        # -noreset: the monitors stay when the last client leaves.
        proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
                                 "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{n}") or proc.poll() is not None, 10):
            if proc.poll() is None:
                return proc, f":{n}"
        proc.kill()
        proc.wait()
    raise RuntimeError("no display for Xvfb")


def use_own_display(cls, width, height):
    """Starts an X server for a test class and points DISPLAY at it (the
    screenshots and every program the class starts use it)."""
    cls.server, display = start_x_server(width, height)
    cls.display = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = display


def leave_own_display(cls):
    """Ends the class's X server and gives DISPLAY back."""
    cls.server.terminate()
    cls.server.wait()
    if cls.display is None:
        os.environ.pop("DISPLAY", None)
    else:
        os.environ["DISPLAY"] = cls.display


def sampled(pixels, width, x0, y0, w, h):
    """Every STEP-th pixel of every STEP-th row of a rectangle of RGB bytes."""
    out = bytearray()
    for y in range(y0, y0 + h, STEP):
        row = pixels[((y * width) + x0) * 3:((y * width) + x0 + w) * 3]
        for x in range(0, w, STEP):
            out += row[x * 3:x * 3 + 3]
    return bytes(out)


class DaemonWindow:
    """A black window over the whole screen, made through Xlib as a
    screensaver daemon makes the window it hands to its savers."""

    def __init__(self, width, height):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        pointer, window, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        for name, result, arguments in (
                ("XOpenDisplay", pointer, [ctypes.c_char_p]),
                ("XDefaultRootWindow", window, [pointer]),
                ("XCreateSimpleWindow", window, [pointer, window, c_int, c_int, c_int, c_int, c_int, window, window]),
                ("XMapWindow", c_int, [pointer, window]),
                ("XSync", c_int, [pointer, c_int]),
                ("XDestroyWindow", c_int, [pointer, window]),
                ("XCloseDisplay", c_int, [pointer])):
            getattr(x11, name).restype = result
            getattr(x11, name).argtypes = arguments
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        self.id = x11.XCreateSimpleWindow(self.display, x11.XDefaultRootWindow(self.display), 0, 0, width, height,
                                          0, 0, 0)
        x11.XMapWindow(self.display, self.id)
        x11.XSync(self.display, 0)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.x11.XDestroyWindow(self.display, self.id)
        self.x11.XCloseDisplay(self.display)


class PlayerOnTwoMonitors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(OUT, exist_ok=True)
        cls.document = os.path.join(OUT, "monitors.dds")
        picture_document(cls.document)
        use_own_display(cls, *SCREEN)
        cls.env = dict(os.environ, XDG_CONFIG_HOME=OUT, PULSE_SERVER="none")
        for name, (x, y, w, h) in MONITORS:
            subprocess.run(["xrandr", "--setmonitor", name, f"{w}/{w // 4}x{h}/{h // 4}+{x}+{y}", "none"],
                           env=cls.env, check=True, capture_output=True)
        # Each monitor's frame of the first slide's hold, as the headless
        # player draws it at the monitor's size.
        cls.expected = []
        for name, (x, y, w, h) in MONITORS:
            png = os.path.join(OUT, f"monitors-{name.lower()}-expected.png")
            subprocess.run([PLAYER, "--fit", "--size", f"{w}x{h}", "--at", "1", "--screenshot", png,
                            cls.document], check=True, capture_output=True, timeout=120)
            cls.expected.append(sampled(rgb(png), w, 0, 0, w, h))

    @classmethod
    def tearDownClass(cls):
        leave_own_display(cls)

    def differences(self, shot):
        """Per monitor, the channels' mean differences from its expected frame."""
        return [mean_differences(sampled(shot.pixels, shot.width, x, y, w, h), expected)
                for (_, (x, y, w, h)), expected in zip(MONITORS, self.expected)]

    def plays_one_scene_per_monitor(self, *target):
        proc = subprocess.Popen([PLAYER, *target, "--fit", "--fps", "10", self.document], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The first slide holds from 0 to 2 s of the scene; a busy
            # machine may take a while for the first frame.
            shots = []
            shown = wait_until(lambda: shots.append(Screenshot()) or
                               max(map(max, self.differences(shots[-1]))) <= 3.0, 15, step=0.25)
            shots[-1].save(os.path.join(OUT, f"monitors-screen{target[0]}.ppm"))
            if not shown:
                for (name, _), differences in zip(MONITORS, self.differences(shots[-1])):
                    for channel, value in zip("rgb", differences):
                        self.assertLessEqual(value, 3.0, f"{name}: {channel} differs by {value:.2f} on average")
            end_with_sigterm(self, proc)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()

    def test_root_window(self):
        self.plays_one_scene_per_monitor("--root")

    def test_window_a_daemon_hands_over_across_the_screen(self):
        with DaemonWindow(*SCREEN) as window:
            self.plays_one_scene_per_monitor("--window-id", str(window.id))

    def test_follows_monitors_that_change_while_it_plays(self):
        """Started on a screen of one monitor the player plays one scene over
        it; when the monitors are then cut as above (RandR tells the player)
        it plays one scene on each, and when they go again, one over all."""
        def set_monitors(monitors):
            for name, _ in MONITORS:
                subprocess.run(["xrandr", "--delmonitor", name], env=self.env, capture_output=True)
            for name, (x, y, w, h) in monitors:
                subprocess.run(["xrandr", "--setmonitor", name, f"{w}/{w // 4}x{h}/{h // 4}+{x}+{y}", "none"],
                               env=self.env, check=True, capture_output=True)
        whole = os.path.join(OUT, "monitors-whole-expected.png")
        subprocess.run([PLAYER, "--fit", "--size", f"{SCREEN[0]}x{SCREEN[1]}", "--at", "1", "--screenshot", whole,
                        self.document], check=True, capture_output=True, timeout=120)
        expected_whole = sampled(rgb(whole), SCREEN[0], 0, 0, *SCREEN)
        def shows_whole(shot):
            return max(mean_differences(sampled(shot.pixels, shot.width, 0, 0, *SCREEN), expected_whole)) <= 3.0
        def shows_parts(shot):
            return max(map(max, self.differences(shot))) <= 3.0
        set_monitors([("WHOLE", (0, 0, *SCREEN))])
        proc = None
        try:
            proc = subprocess.Popen([PLAYER, "--root", "--fit", "--fps", "10", self.document], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # The first slide holds for 2 s of the scene and the scene starts
            # again on each change; look for each layout in its first seconds.
            self.assertTrue(wait_until(lambda: shows_whole(Screenshot()), 15, step=0.25), "one monitor")
            subprocess.run(["xrandr", "--delmonitor", "WHOLE"], env=self.env, capture_output=True)
            set_monitors(MONITORS)
            self.assertTrue(wait_until(lambda: shows_parts(Screenshot()), 15, step=0.25), "two monitors")
            self.assertIsNone(proc.poll(), proc.stderr.read().decode() if proc.poll() is not None else "")
            end_with_sigterm(self, proc)
        finally:
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()
            subprocess.run(["xrandr", "--delmonitor", "WHOLE"], env=self.env, capture_output=True)
            set_monitors(MONITORS)
            # The root keeps the last frame; the next test starts from black.
            subprocess.run(["xsetroot", "-solid", "black"], env=self.env, capture_output=True)

if __name__ == "__main__":
    unittest.main()
