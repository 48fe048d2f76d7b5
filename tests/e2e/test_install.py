"""Installing the Linux player and its Debian package, as a user would:
- cmake --install into a temporary prefix puts the player, scenetool, the
  man page, the demo, the default media, the screensaver daemon's module
  and the desktop entry there, and the installed player with no document
  plays the installed demo headless;
- cpack makes a Debian package that lists those files under /usr, installs
  into a private dpkg root, runs from there and removes without leaving a
  file behind."""

import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from harness import BUILD, SCR
from test_player_compare import mean_differences, rgb

NATIVE = os.path.join(BUILD, "native")
DEMO = os.path.join(NATIVE, "content", "demo.scene")
BUILT_PLAYER = os.path.join(NATIVE, "src", "player", "glimmerplayer")

# Under the prefix, every installation has these.
FILES = [
    "bin/glimmerplayer",
    "bin/scenetool",
    "share/man/man6/glimmerplayer.6",
    "share/glimmersaver/demo.scene",
    "share/glimmersaver/media/program/DDS-2.png",
    "share/glimmersaver/media/shared_assets.dll/DDS-5.jpg",
    "share/glimmersaver/media/shared_assets.dll/10-63.fxo",
    "share/xscreensaver/config/glimmerplayer.xml",
    "share/applications/glimmerplayer.desktop",
]


def run(*args, **kwargs):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=600, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed:\n{result.stdout}\n{result.stderr}")
    return result.stdout


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="install-")
        cls.env = dict(os.environ, XDG_CONFIG_HOME=cls.folder, PULSE_SERVER="none")
        cls.env.pop("DISPLAY", None)
        # The demo's frame as the built player draws it from the build tree.
        cls.demo_frame = os.path.join(cls.folder, "demo-built.png")
        run(BUILT_PLAYER, "--size", "320x180", "--at", "1", "--screenshot", cls.demo_frame, DEMO, env=cls.env)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def assertPlaysTheDemo(self, player):
        """The player, given no document, draws the demo's frame."""
        shot = os.path.join(self.folder, "demo-installed.png")
        if os.path.exists(shot):
            os.remove(shot)
        run(player, "--size", "320x180", "--at", "1", "--screenshot", shot, env=self.env)
        self.assertLessEqual(max(mean_differences(rgb(shot), rgb(self.demo_frame))), 0.5)

    def test_install_into_a_prefix_and_play_the_demo(self):
        prefix = os.path.join(self.folder, "prefix")
        run("cmake", "--install", NATIVE, "--prefix", prefix)
        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(prefix, name)), f"{name} is not installed")
        self.assertTrue(os.access(os.path.join(prefix, "bin/glimmerplayer"), os.X_OK))
        # The daemon's settings dialog: name, description, the volume, mute and fit options.
        module = ElementTree.parse(os.path.join(prefix, "share/xscreensaver/config/glimmerplayer.xml")).getroot()
        self.assertEqual(module.get("name"), "glimmerplayer")
        self.assertTrue(module.findtext("_description").strip())
        arguments = [e.get("arg") or e.get("arg-set") for e in module if e.tag in ("number", "boolean")]
        self.assertEqual(arguments, ["--volume %", "--mute", "--fit"])
        self.assertEqual(module.find("command").get("arg"), "--root")
        with open(os.path.join(prefix, "share/applications/glimmerplayer.desktop")) as f:
            entry = f.read()
        self.assertIn("Exec=glimmerplayer", entry)
        man = run("man", "-l", "-P", "cat", os.path.join(prefix, "share/man/man6/glimmerplayer.6"),
                  env=dict(self.env, MANWIDTH="80")) if shutil.which("man") else ""
        if man:
            self.assertIn("XSCREENSAVER_WINDOW", man)
        self.assertPlaysTheDemo(os.path.join(prefix, "bin/glimmerplayer"))
        if os.path.exists(SCR):
            # With the Windows tree built the saver is installed too, and the
            # installed scenetool makes savers of pictures from it.
            self.assertTrue(os.path.isfile(os.path.join(prefix, "share/glimmersaver/glimmersaver.scr")))
            saver = os.path.join(self.folder, "mine.scr")
            run(os.path.join(prefix, "bin/scenetool"), "slideshow",
                os.path.join(NATIVE, "content", "scenes", "media", "misty_forest.jpg"), "-o", saver)
            run(os.path.join(prefix, "bin/glimmerplayer"), "--size", "64x36", "--screenshot",
                os.path.join(self.folder, "mine.png"), saver, env=self.env)
        # Moved as a whole, it still finds its demo.
        moved = os.path.join(self.folder, "moved")
        shutil.move(prefix, moved)
        self.assertPlaysTheDemo(os.path.join(moved, "bin/glimmerplayer"))

    def test_debian_package(self):
        out = os.path.join(self.folder, "package")
        run("cpack", "-G", "DEB", "-B", out, "--config", os.path.join(NATIVE, "CPackConfig.cmake"))
        packages = [f for f in os.listdir(out) if f.endswith(".deb")]
        self.assertEqual(len(packages), 1, packages)
        deb = os.path.join(out, packages[0])
        listed = {line.split()[-1].lstrip(".") for line in run("dpkg-deb", "-c", deb).splitlines()}
        for name in FILES:
            self.assertIn("/usr/" + name, listed)
        fields = run("dpkg-deb", "-f", deb, "Package", "Depends")
        self.assertIn("Package: glimmersaver", fields)
        for library in ("libgstreamer1.0", "libegl", "libx11", "libxrandr"):
            self.assertIn(library, fields, "a library the player links is not a dependency")
        # Install, play and remove in a dpkg root of the test's own.
        root = os.path.join(self.folder, "root")
        admin = os.path.join(root, "var/lib/dpkg")
        for folder in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, folder))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
        dpkg = ["dpkg", f"--root={root}", f"--admindir={admin}", "--force-not-root", "--force-depends",
                "--force-script-chrootless", "--log=/dev/null"]
        run(*dpkg, "-i", deb)
        self.assertIn("ii  glimmersaver", run(*dpkg, "-l", "glimmersaver"))
        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(root, "usr", name)), name)
        self.assertPlaysTheDemo(os.path.join(root, "usr/bin/glimmerplayer"))
        run(*dpkg, "--purge", "glimmersaver")
        left = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(root, "usr")) for f in files]
        self.assertEqual(left, [], "files stayed after the package was removed")


if __name__ == "__main__":
    unittest.main()
