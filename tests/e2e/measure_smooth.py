"""Measures how smoothly the demo plays (not a test), for one or more builds
in the same run, so that the figures share the machine's load:

- the saver full screen under Wine for its first SECONDS (60) after the
  first frame: every per-second rate its frame log reports, how many of
  those seconds fall below 24 frames per second, and the longest interval
  between two frames (the log's third column; builds older than that column
  report only rates);
- the player headless over the whole demo (every slide's fade-in, hold and
  fade-out, a frame for every fifth of a second of scene time, drawn as
  fast as the player draws them): its frames per second
  and the longest interval between two of its frames.

    tools/wine.sh e2e tests/e2e/measure_smooth.py [--saver-only] [SECONDS] [LABEL=BUILD_DIR ...]

Each BUILD_DIR holds win/glimmersaver.scr (with shared_assets.dll beside it)
and native/src/player/glimmerplayer, as a build tree does; without any, the
worktree's own build. WINE_D3D_CONFIG in the environment reaches the saver.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

from harness import BUILD, ROOT, Saver, find_windows

DEMO = os.path.join(ROOT, "content", "scenes", "demo.json")
# Scene time per frame: every slide, its changes and its fades are drawn,
# in few enough frames for a loaded machine.
SCENE_FPS = 5


def frame_log(path):
    try:
        with open(path) as f:
            return [line.split() for line in f if line.strip()]
    except FileNotFoundError:
        return []


def saver_seconds(scr, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "frames.txt")
        with Saver("/s", frame_log=log, scr=scr) as saver:
            assert find_windows(timeout=60), "no saver window"
            # The first line is the second that holds the first frame (and
            # the start-up before it); the figures start with the next one.
            deadline = time.monotonic() + 120
            while len(frame_log(log)) < 1 and time.monotonic() < deadline:
                time.sleep(0.2)
            while len(frame_log(log)) < seconds + 1 and time.monotonic() < deadline + seconds:
                time.sleep(0.5)
            lines = frame_log(log)[1:seconds + 1]
    rates = [float(line[0]) for line in lines]
    # rate, units, longest interval (ms), resets; older builds: rate, units, resets.
    longest = [float(line[2]) for line in lines if len(line) >= 4]
    return rates, longest


def demo_seconds():
    with open(DEMO) as f:
        slides = json.load(f)["root"]["slides"]
    return sum(int(s.get("fadeIn", 1)) + int(s.get("hold", 10)) + int(s.get("fadeOut", 1)) for s in slides)


def player_run(player, document, frames):
    out = subprocess.run([player, "--headless", "--mute", "--fps", str(SCENE_FPS), "--frames", str(frames), document],
                         capture_output=True, text=True, timeout=3600).stdout
    fps = re.search(r"([0-9.]+) frames per second", out)
    longest = re.search(r"longest interval between frames ([0-9.]+) ms", out)
    return (float(fps.group(1)) if fps else None, float(longest.group(1)) if longest else None, out.strip())


def main():
    seconds = 60
    builds = []
    saver_only = False
    for arg in sys.argv[1:]:
        if arg == "--saver-only":
            saver_only = True
        elif "=" in arg:
            label, path = arg.split("=", 1)
            builds.append((label, path))
        else:
            seconds = int(arg)
    builds = builds or [("this build", BUILD)]
    total = demo_seconds()
    frames = total * SCENE_FPS
    for label, build in builds:
        scr = os.path.join(build, "win", "glimmersaver.scr")
        player = os.path.join(build, "native", "src", "player", "glimmerplayer")
        rates, longest = saver_seconds(scr, seconds)
        low = [r for r in rates if r < 24]
        print(f"[{label}] saver /s, {len(rates)} seconds after the first frame:", flush=True)
        print("  rates: " + " ".join(f"{r:.0f}" for r in rates))
        if rates:
            print(f"  mean {sum(rates) / len(rates):.1f}, min {min(rates):.1f}; {len(low)} seconds below 24")
        if longest:
            worst = max(longest)
            print(f"  longest interval per second (ms): " + " ".join(f"{v:.0f}" for v in longest))
            print(f"  longest interval {worst:.0f} ms; {sum(1 for v in longest if v > 100)} seconds with one above 100 ms")
        else:
            print("  (this build's frame log has no interval column)")
        if saver_only:
            continue
        fps, worst, out = player_run(player, scr, frames)
        print(f"[{label}] player headless, whole demo ({total} s of scene, {frames} frames): {out}", flush=True)


if __name__ == "__main__":
    main()
