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
        cls.server, display = start_x_server(*SCREEN)
        # Screenshots and every program the test starts use the test's screen.
        cls.display = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = display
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
        cls.server.terminate()
        cls.server.wait()
        if cls.display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = cls.display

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

if __name__ == "__main__":
    unittest.main()
