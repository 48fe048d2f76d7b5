"""The native player as X screensaver daemons and screen lockers run it, on
an X server of the test's own (no monitors of its own: one scene over the
screen):
- with no target on its command line and XSCREENSAVER_WINDOW naming a
  window, it draws into that window;
- -root works as --root;
- the root is the virtual root: a window over the real root that carries
  __SWM_VROOT, as virtual desktops and daemons make it, gets the scene (the
  real root under it would show nothing);
- XScreenSaver itself (Debian's package; its daemon run as an ordinary
  user, activated with xscreensaver-command -activate) shows the scene when
  the player, started with --root, is its program.
Each check compares the screen with the frame the headless player draws."""

import ctypes
import os
import pwd
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Screenshot, wait_until
from test_player_compare import PLAYER, mean_differences, picture_document, rgb
from test_player_monitors import DaemonWindow, leave_own_display, sampled, use_own_display
from test_player_window import end_with_sigterm

SCREEN = (640, 480)
USER = "nobody"  # XScreenSaver does not run as root


class VirtualRootWindow(DaemonWindow):
    """A daemon's window that also names itself the virtual root."""

    def __init__(self, width, height):
        super().__init__(width, height)
        x11 = self.x11
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        atom = x11.XInternAtom(self.display, b"__SWM_VROOT", 0)
        value = ctypes.c_ulong(self.id)
        xa_window, replace = 33, 0
        x11.XChangeProperty(self.display, self.id, atom, xa_window, 32, replace, ctypes.byref(value), 1)
        x11.XSync(self.display, 0)


class PlayerOnDesktops(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="player-desktop-")
        os.chmod(cls.folder, 0o755)
        cls.document = os.path.join(cls.folder, "desktop.dds")
        picture_document(cls.document)
        os.chmod(cls.document, 0o644)
        cls.expected = {}
        use_own_display(cls, *SCREEN)
        cls.env = dict(os.environ, XDG_CONFIG_HOME=cls.folder, PULSE_SERVER="none")
        cls.env.pop("XSCREENSAVER_WINDOW", None)

    @classmethod
    def tearDownClass(cls):
        leave_own_display(cls)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def expected_frame(self, w, h):
        """The first slide's hold as the headless player draws it at w x h."""
        if (w, h) not in self.expected:
            png = os.path.join(self.folder, f"expected-{w}x{h}.png")
            subprocess.run([PLAYER, "--fit", "--size", f"{w}x{h}", "--at", "1", "--screenshot", png,
                            self.document], check=True, capture_output=True, timeout=120, env=self.env)
            self.expected[(w, h)] = sampled(rgb(png), w, 0, 0, w, h)
        return self.expected[(w, h)]

    def wait_for_scene(self, x, y, w, h, what, timeout=20):
        """Waits until the screen's rectangle shows the scene's frame."""
        expected = self.expected_frame(w, h)
        shots = []
        def shows():
            shots.append(Screenshot())
            return max(mean_differences(sampled(shots[-1].pixels, shots[-1].width, x, y, w, h), expected)) <= 3.0
        if not wait_until(shows, timeout, step=0.5):
            shots[-1].save(os.path.join(self.folder, "last-screen.ppm"))
            differences = mean_differences(sampled(shots[-1].pixels, shots[-1].width, x, y, w, h), expected)
            self.fail(f"{what}: the screen does not show the scene (mean differences {differences})")

    def start(self, *args, env=None):
        return subprocess.Popen([PLAYER, "--fit", "--fps", "10", *args, self.document], env=env or self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run_until_shown(self, proc, rect, what):
        try:
            self.wait_for_scene(*rect, what)
            self.assertIsNone(proc.poll(), f"{what}: the player ended on its own")
            end_with_sigterm(self, proc)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            proc.stdout.close()
            proc.stderr.close()

    def test_xscreensaver_window_without_a_target(self):
        with DaemonWindow(320, 240) as window:
            env = dict(self.env, XSCREENSAVER_WINDOW=hex(window.id))
            self.run_until_shown(self.start(env=env), (0, 0, 320, 240), "XSCREENSAVER_WINDOW")

    def test_one_dash_root(self):
        self.run_until_shown(self.start("-root"), (0, 0, *SCREEN), "-root")

    def test_root_is_the_virtual_root(self):
        # The window covers the real root: a scene drawn there would not show.
        with VirtualRootWindow(*SCREEN):
            self.run_until_shown(self.start("--root"), (0, 0, *SCREEN), "__SWM_VROOT")

    @unittest.skipUnless(shutil.which("xscreensaver") and shutil.which("xscreensaver-command"),
                         "needs Debian's xscreensaver (tools/setup.sh installs it)")
    def test_xscreensaver_shows_the_scene(self):
        user = pwd.getpwnam(USER)
        home = os.path.join(self.folder, "home")
        os.makedirs(home)
        # The daemon's settings: this one program, activated by hand, no lock.
        with open(os.path.join(home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\nlock: False\ntimeout: 0:30:00\nfade: False\nunfade: False\n"
                    "splash: False\ndpmsEnabled: False\n"
                    f"programs: \"Glimmer\" {PLAYER} --root --fit --fps 10 {self.document}\\n\n")
        for path in (home, os.path.join(home, ".xscreensaver")):
            os.chown(path, user.pw_uid, user.pw_gid)
        env = dict(self.env, XDG_CONFIG_HOME=home)
        # runuser sets the user's own HOME; env then points it at the test's.
        runuser = (["runuser", "-u", USER, "--"] if os.getuid() == 0 else []) + ["env", f"HOME={home}"]
        daemon = subprocess.Popen([*runuser, "xscreensaver", "-no-splash"], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
        try:
            activated = wait_until(lambda: subprocess.run([*runuser, "xscreensaver-command", "-activate"], env=env,
                                                          capture_output=True).returncode == 0, 20, step=0.5)
            self.assertTrue(activated, "xscreensaver-command -activate did not reach the daemon")
            # The daemon runs its programs at a low priority: on a busy machine
            # the first frame may take a minute.
            self.wait_for_scene(0, 0, *SCREEN, "XScreenSaver", timeout=150)
        finally:
            subprocess.run([*runuser, "xscreensaver-command", "-exit"], env=env, capture_output=True)
            if not wait_until(lambda: daemon.poll() is not None, 10):
                daemon.kill()
            daemon.wait()
            log = daemon.stdout.read().decode(errors="replace")
            daemon.stdout.close()
            with open(os.path.join(self.folder, "xscreensaver.log"), "w") as f:
                f.write(log)
        # The daemon ended its program with it.
        time.sleep(0.5)
        running = subprocess.run(["pgrep", "-f", f"{PLAYER} --root --fit --fps 10 {self.document}"],
                                 capture_output=True, text=True).stdout.split()
        self.assertEqual(running, [], "the player outlived the daemon")


if __name__ == "__main__":
    unittest.main()
