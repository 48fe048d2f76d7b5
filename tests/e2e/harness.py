"""Black-box helpers for driving glimmersaver.scr under Wine in Xvfb.

tools/wine.sh e2e runs the test scripts with WINEPREFIX, HOME and DISPLAY
already pointing at the private prefix and display.
"""

import os
import subprocess
import time

ROOT = os.environ.get("GLIMMER_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("GLIMMER_BUILD", os.path.join(ROOT, "build"))
SCR = os.path.join(BUILD, "win", "glimmersaver.scr")
TITLE = "Glimmersaver"


def _env(dll_overrides=None):
    env = dict(os.environ)
    if dll_overrides:
        env["WINEDLLOVERRIDES"] = env.get("WINEDLLOVERRIDES", "") + ";" + dll_overrides
    return env


class Saver:
    """One run of glimmersaver.scr with the given switches."""

    def __init__(self, *args, dll_overrides=None):
        self.proc = subprocess.Popen(["wine", SCR, *args], env=_env(dll_overrides),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout):
        """The exit code, or None if the process still runs after timeout seconds."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        """Asks the saver to close its windows, then makes sure it is gone."""
        subprocess.run(["wine", "taskkill", "/im", "glimmersaver.scr"], env=_env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.wait(5) is None:
            self.proc.kill()
            self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.close()


def find_windows(name=TITLE, timeout=15.0, visible=True):
    """X window ids whose title is name; waits up to timeout for the first."""
    deadline = time.monotonic() + timeout
    while True:
        cmd = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", f"^{name}$"]
        out = subprocess.run(cmd, capture_output=True, text=True).stdout.split()
        if out or time.monotonic() >= deadline:
            return [int(w) for w in out]
        time.sleep(0.2)


def window_geometry(window):
    """(x, y, width, height) of an X window."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                         capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class Screenshot:
    """The whole screen as RGB pixels."""

    def __init__(self):
        xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, capture_output=True,
                             check=True).stdout
        # Binary PPM: "P6", width, height, maxval (comments start with #),
        # one white-space byte, then the pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[pos + 1:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.pixels)
