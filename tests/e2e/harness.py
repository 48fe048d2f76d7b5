"""Black-box helpers for driving glimmersaver.scr under Wine in Xvfb.

tools/wine.sh e2e runs the test scripts with WINEPREFIX, HOME and DISPLAY
already pointing at the private prefix and display.
"""

import os
import shutil
import subprocess
import tempfile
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

    def __init__(self, *args, dll_overrides=None, frame_log=None, scr=SCR, env=None, reset_every=None):
        env = dict(env) if env else _env(dll_overrides)
        if reset_every:
            # The host's drill: every device is lost and reset every so many
            # frames ("N"), or so many times ("N:M").
            env["GLIMMER_RESET_EVERY"] = str(reset_every)
        self._folder = None
        if not frame_log:
            self._folder = tempfile.mkdtemp(prefix="saver-")
            frame_log = os.path.join(self._folder, "frames.txt")
        self.frame_log = frame_log
        # The saver writes its frame rate to this file once a second.
        env["GLIMMER_FRAME_LOG"] = "Z:" + os.path.abspath(frame_log).replace("/", "\\")
        self.proc = subprocess.Popen(["wine", scr, *args], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout):
        """The exit code, or None if the process still runs after timeout seconds."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def frame_rates(self, path=None):
        """The frame rates written to the frame log so far (each line: the
        rate, the number of device units, the longest interval between two
        frames in milliseconds, the number of device resets)."""
        path = path or self.frame_log
        try:
            with open(path) as f:
                return [float(line.split()[0]) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def resets(self, path=None):
        """How many device resets the saver had done at its last frame-log
        line (the line's fourth number); 0 before the first line."""
        path = path or self.frame_log
        try:
            with open(path) as f:
                lines = [line.split() for line in f if line.strip()]
        except FileNotFoundError:
            return 0
        return int(lines[-1][3]) if lines and len(lines[-1]) > 3 else 0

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
        if self._folder:
            shutil.rmtree(self._folder, ignore_errors=True)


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
    """The whole screen as RGB pixels; or, given a picture file and a size,
    that picture scaled to the size (to compare a screenshot with)."""

    def __init__(self, picture=None, size=None):
        if picture is None:
            xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
            ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, capture_output=True,
                                 check=True).stdout
        else:
            ppm = subprocess.run(["convert", picture, "-resize", "%dx%d!" % size, "ppm:-"],
                                 capture_output=True, check=True).stdout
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


# --- Win32 view of the windows, input and the error box ---------------------

HELPER = os.path.join(BUILD, "win", "e2e_helper.exe")
SCREEN = (1920, 1080)


def helper(*args):
    """Runs the test helper program; its standard output."""
    return subprocess.run(["wine", HELPER, *map(str, args)], env=_env(), capture_output=True,
                          text=True, timeout=60).stdout


def _parse_window_lines(text):
    windows = []
    for line in text.splitlines():
        if line.startswith("  text="):
            windows[-1]["children"].append({"text": line[len("  text="):]})
        elif line.startswith("  hwnd="):
            windows[-1]["children"][-1].update(_fields(line))
        elif line.startswith("hwnd="):
            windows.append(dict(_fields(line), children=[]))
    return windows


def _fields(line):
    values = dict(item.split("=", 1) for item in line.split())
    w, h = values.pop("client").split("x")
    out = {k: int(v) for k, v in values.items()}
    out["client"] = (int(w), int(h))
    return out


def win32_windows(title=TITLE):
    """The top-level windows titled title, as Win32 sees them: dicts with
    hwnd, topmost, caption, child, visible, x, y (the window's corner), cx, cy
    (its client area's corner on the screen), client (w, h) and children
    (dicts with text and the same fields)."""
    return _parse_window_lines(helper("windows", title))


def post_message(message, wparam, lparam, title=TITLE):
    helper("post", title, message, wparam, lparam)


def win32_counts(title=TITLE):
    """{'handles', 'gdi', 'user'}: the kernel handles (from the system's
    handle list), GDI objects (from the process's GDI handle table) and USER
    objects (as Win32 reports them; Wine 8 answers 0) of the process of the
    window titled title (-1: not known); None when there is no such window."""
    out = helper("counts", title).split()
    return {k: int(v) for k, v in (item.split("=", 1) for item in out)} or None


def close_window(title=TITLE):
    helper("close", title)


class ParentWindow:
    """A top-level window with a white client area of the given size at
    (100, 100), made by the helper program, to host a preview."""

    def __init__(self, width=200, height=150):
        self.proc = subprocess.Popen(["wine", HELPER, "parent", str(width), str(height)], env=_env(),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.hwnd = int(self.proc.stdout.readline())

    def children(self):
        """The parent's child windows: dicts with text and the fields of
        win32_windows."""
        self.proc.stdin.write("children\n")
        self.proc.stdin.flush()
        lines = []
        for line in self.proc.stdout:
            if line.strip() == "end":
                break
            lines.append(line)
        return _children_of(lines)

    def destroy(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("destroy\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=20)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            self.destroy()
        except Exception:
            self.proc.kill()


def _children_of(lines):
    children = []
    for line in lines:
        if line.startswith("  text="):
            children.append({"text": line[len("  text="):].rstrip("\n")})
        elif line.startswith("  hwnd="):
            children[-1].update(_fields(line.strip()))
    return children


def move_mouse(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


def press_key(key="a"):
    subprocess.run(["xdotool", "key", key], check=True)


def click(button=1):
    subprocess.run(["xdotool", "click", str(button)], check=True)


def wait_until(predicate, timeout, step=0.1):
    """Polls predicate until it is true or timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def find_box(shot, colour=(255, 255, 255), region=None):
    """Bounding rectangle (left, top, right, bottom) of the pixels of one
    colour in the screenshot (or in region), or None."""
    x0, y0, x1, y1 = region or (0, 0, shot.width, shot.height)
    rows = [y for y in range(y0, y1, 2)
            if colour in (shot.pixel(x, y) for x in range(x0, x1, 4))]
    if not rows:
        return None
    top, bottom = rows[0], rows[-1]
    # Refine to exact edges around the coarse scan.
    while top > y0 and _row_has(shot, top - 1, x0, x1, colour):
        top -= 1
    while bottom + 1 < y1 and _row_has(shot, bottom + 1, x0, x1, colour):
        bottom += 1
    cols = [x for x in range(x0, x1) if shot.pixel(x, (top + bottom) // 2) == colour]
    return (cols[0], top, cols[-1] + 1, bottom + 1) if cols else None


def _row_has(shot, y, x0, x1, colour):
    return any(shot.pixel(x, y) == colour for x in range(x0, x1, 2))
