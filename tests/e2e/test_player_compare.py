"""The native player against the saver's own drawing under Wine: the same
frame of the same scene, drawn once by glimmerplayer (OpenGL through EGL,
headless) and once by the saver's scene code with real Direct3D 9 under Wine
(helper/frame_render.cpp), at the same time and with the same random seed.
Each case compares the per-channel mean absolute difference of the two
pictures with its tolerance; both pictures are kept under
build/test-output/player-compare/ for a person to look at."""

import json
import os
import shutil
import subprocess
import unittest

from audio import wine_path
from harness import BUILD, SCR, _env

PLAYER = os.path.join(BUILD, "native", "src", "player", "glimmerplayer")
RENDER = os.path.join(BUILD, "win", "frame_render.exe")
SCENETOOL = os.path.join(BUILD, "native", "tools", "scenetool", "scenetool")
MEDIA = os.path.join(BUILD, "native", "content", "scenes", "media")
OUT = os.path.join(BUILD, "test-output", "player-compare")
WIDE, SQUARISH = (640, 360), (480, 360)
# The clocks of the compared scenes show this time of day in both programs.
os.environ["GLIMMER_CLOCK_TIME"] = "10:08:30"
SCENES = os.path.join(BUILD, "native", "content", "scenes")


def demo_slide(name, seconds=4.0):
    """A document of the demo that holds only the slide with this name, and
    the time a number of seconds into its hold. Drawing a late slide of the
    whole demo would mean drawing every frame before it in both programs.
    The manifest lies next to the build's copy of the demo, so that the
    files it names are found; the document goes to the output folder, with
    the shared library beside it as beside the saver."""
    with open(os.path.join(SCENES, "demo.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    slides = [slide for slide in manifest["root"]["slides"] if slide["name"] == name]
    if not slides:
        raise KeyError(f"the demo has no slide named {name!r}")
    manifest["root"]["slides"] = slides
    slug = "".join(c if c.isalnum() else "-" for c in name.lower())
    source = os.path.join(SCENES, f"compare-{slug}.json")
    document = os.path.join(OUT, f"demo-{slug}.dds")
    os.makedirs(OUT, exist_ok=True)
    with open(source, "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False)
    subprocess.run([SCENETOOL, "pack", source, "-o", document], check=True, capture_output=True)
    # Both programs look for the libraries a document names in its folder.
    shutil.copy2(os.path.join(BUILD, "win", "shared_assets.dll"), OUT)
    # The only slide of a show starts fully faded in.
    return document, seconds


def picture_document(path):
    """Two plain picture slides (the forest, then the dusk), each fading in
    over 1 s, holding 2 s and fading out over 1 s; the first shows fully
    faded in at 0, so it fades out from 2 to 3."""
    pictures = ["misty_forest.jpg", "dusk_water.jpg"]
    slides = [{"class": "DS_SlideContainer", "version": 1, "fadeIn": 1, "fadeOut": 1, "hold": 2, "fourth": 0,
               "name": name, "constructors": [],
               "layer": {"class": "DS_2D_Light", "version": 2, "image": {"name": name, "stamp": i + 1}}}
              for i, name in enumerate(pictures)]
    images = [{"name": name, "stamp": i + 1, "files": [
                  {"resource_id": 0, "library": "", "file_name": name, "file": os.path.join(MEDIA, name)}]}
              for i, name in enumerate(pictures)]
    manifest = {
        "header": "QTZ v 4.0.0",
        "root": {"class": "DS_SlideShow_Light", "version": 1, "audio": [], "slides": slides},
        "resources": {"class": "DS_DocResManager", "version": 3, "FrameDurations": [], "RawModels": [],
                      "GuidFiles": [], "RawImages": images},
    }
    with open(path + ".json", "w") as f:
        json.dump(manifest, f)
    subprocess.run([SCENETOOL, "pack", path + ".json", "-o", path], check=True, capture_output=True)


def rgb(png):
    """The picture's RGB bytes."""
    return subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def mean_differences(a, b):
    """Per-channel mean absolute difference of two RGB byte strings."""
    sums = [0, 0, 0]
    for channel in range(3):
        sums[channel] = sum(abs(x - y) for x, y in zip(a[channel::3], b[channel::3]))
    n = len(a) // 3
    return [s / n for s in sums]


class PlayerAgainstSaver(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(OUT, exist_ok=True)
        cls.picture = os.path.join(OUT, "forest.dds")
        picture_document(cls.picture)

    def compare(self, name, document, seconds, mode, size, tolerance):
        native = os.path.join(OUT, f"{name}-player.png")
        wine = os.path.join(OUT, f"{name}-saver.png")
        for path in (native, wine):
            if os.path.exists(path):
                os.remove(path)
        subprocess.run([PLAYER, f"--{mode}", "--size", f"{size[0]}x{size[1]}", "--at", str(seconds), "--screenshot", native,
                        document], check=True, capture_output=True, timeout=120,
                       env=dict(os.environ, XDG_CONFIG_HOME=OUT))
        out = subprocess.run(["wine", RENDER, wine_path(document), str(seconds), str(size[0]), str(size[1]), mode,
                              wine_path(wine)], env=_env(), capture_output=True, text=True, timeout=300)
        self.assertEqual(out.returncode, 0, out.stderr[-2000:])
        a, b = rgb(native), rgb(wine)
        self.assertEqual(len(a), size[0] * size[1] * 3, name)
        self.assertEqual(len(a), len(b), name)
        differences = mean_differences(a, b)
        print(f"{name}: mean absolute difference r {differences[0]:.2f} g {differences[1]:.2f} "
              f"b {differences[2]:.2f}")
        # Each picture shows something: not one colour over everything.
        self.assertGreater(len(set(a[i:i + 3] for i in range(0, len(a), 3 * 97))), 8, f"{name}: flat picture")
        for channel, value in zip("rgb", differences):
            self.assertLessEqual(value, tolerance, f"{name}: {channel} differs by {value:.2f} on average")

    def test_frames_match_the_saver(self):
        # name, document, seconds, mode, size, tolerance per channel (of 255)
        cases = [
            ("picture-fitted", self.picture, 1.0, "fit", SQUARISH, 2.0),
            ("picture-stretched", self.picture, 1.0, "stretch", SQUARISH, 2.0),
            ("picture-fading-out", self.picture, 2.5, "fit", SQUARISH, 2.0),
            ("picture-fading-in", self.picture, 3.5, "stretch", WIDE, 2.0),
            ("water-rings", SCR, 3.0, "stretch", WIDE, 4.0),
            ("water-rings-fitted", SCR, 6.0, "fit", SQUARISH, 4.0),
            ("forest-rays-and-dust", SCR, 20.0, "stretch", WIDE, 4.0),
            ("pond-and-sun-brushes", *demo_slide("Pond and sun at dusk"), "stretch", WIDE, 4.0),
            ("meadow-watermark-flowers-grass-fish-birds", *demo_slide("Meadow at dusk"), "stretch", WIDE, 4.0),
            ("storm-lightning-discharge-sparkles", *demo_slide("Storm at night"), "fit", WIDE, 4.0),
            ("meadow-butterflies-and-clock", *demo_slide("Butterflies in the meadow"), "stretch", WIDE, 4.0),
            ("meadow-butterflies-and-clock-fitted", *demo_slide("Butterflies in the meadow", 7.0), "fit", SQUARISH,
             4.0),
            ("forest-lake", *demo_slide("Forest lake"), "fit", WIDE, 4.0),
            ("night-in-a-glass-ball", *demo_slide("Night in a glass ball"), "stretch", WIDE, 4.0),
            ("campfire-flame-heat", *demo_slide("Campfire under the stars"), "stretch", WIDE, 6.0),
            ("falling-code", *demo_slide("Falling code"), "fit", WIDE, 6.0),
            ("forest-under-water", *demo_slide("Forest under water"), "stretch", WIDE, 4.0),
            ("sky-in-the-pond-background-copy-waves", *demo_slide("Sky in the pond"), "stretch", WIDE, 4.0),
        ]
        for case in cases:
            with self.subTest(case[0]):
                self.compare(*case)


if __name__ == "__main__":
    unittest.main()
