#!/usr/bin/env python3
"""The gallery of examples: each scene in content/examples/ packed, rendered
by the native player headless and shown on a contact sheet.

    tools/gallery.py [--build DIR] [--out DIR] [--size WxH] [NAME ...]

For every example NAME.json (all of them unless names are given) it
  1. paints the pictures the manifest names: a file "media/PICTURE.EXT" is
     artgen's picture PICTURE, painted small (no wider than the frame),
     also where a brush names it as its "mask"; a file "media/EFFECT.fxo"
     is content/effects/EFFECT.fxd compiled by fxbuild; a file
     "media/MESH.x" is artgen's mesh MESH;
  2. packs the manifest with scenetool into NAME.scene;
  3. renders the frame at the manifest's "gallery" time ("at", seconds)
     with glimmerplayer, given the player options it lists ("options",
     for example ["--fit"]) and the environment it sets ("env", for
     example {"GLIMMER_CLOCK_TIME": "10:10"}), into OUT/NAME.png;
and then writes OUT/index.html, every picture under its name and title.
The work files go to OUT/work/. The tools come from the native build tree
(build/native; ./run --gallery builds it first).
"""

import argparse
import html
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, "content", "examples")


def artgen_sizes(artgen):
    """Each artgen picture's own width and height, from `artgen list`."""
    listing = subprocess.run([artgen, "list"], capture_output=True, text=True, check=True).stdout
    sizes = {}
    for line in listing.splitlines():
        m = re.match(r"(\S+)\s+(\d+)x(\d+)", line)
        if m:
            sizes[m.group(1)] = (int(m.group(2)), int(m.group(3)))
    return sizes


def masks(node):
    """The pictures that objects of the manifest name for pack to turn into
    GUID files: brushes' masks and lakes' height pictures."""
    if isinstance(node, dict):
        for key in ("mask", "heightMap"):
            if isinstance(node.get(key), str) and "class" in node:
                yield node[key]
        for value in node.values():
            yield from masks(value)
    elif isinstance(node, list):
        for value in node:
            yield from masks(value)


def media_files(manifest):
    """The media paths of the manifest's pictures, effects and masks."""
    resources = manifest.get("resources", {})
    return [f["file"] for table in ("RawImages", "RawModels") for entry in resources.get(table, [])
            for f in entry.get("files", []) if f.get("file")] + list(masks(manifest.get("root", {})))


def paint(tools, sizes, path, work, frame_width):
    """Paints media/PICTURE.EXT into the work folder, scaled down to the
    frame's width when it is wider; compiles media/EFFECT.fxo from
    content/effects/EFFECT.fxd."""
    effect = re.fullmatch(r"media/([a-z0-9_]+)\.fxo", path)
    if effect:
        source = os.path.join(ROOT, "content", "effects", effect.group(1) + ".fxd")
        if not os.path.exists(source):
            raise SystemExit(f"gallery: {path} names no effect of content/effects")
        out = os.path.join(work, path)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        subprocess.run([tools["fxbuild"], source, "-o", out], check=True)
        return
    artgen = tools["artgen"]
    mesh = re.fullmatch(r"media/([a-z0-9_]+)\.x", path)
    if mesh:
        out = os.path.join(work, path)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        subprocess.run([artgen, mesh.group(1), "-o", out], check=True)
        return
    m = re.fullmatch(r"media/([a-z0-9_]+)\.(png|jpg)", path)
    if not m or m.group(1) not in sizes:
        raise SystemExit(f"gallery: {path} names no artgen picture (media/NAME.png or .jpg, see artgen list)")
    width, height = sizes[m.group(1)]
    if width > frame_width:
        width, height = frame_width, max(1, round(height * frame_width / width))
    out = os.path.join(work, path)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run([artgen, m.group(1), "--size", f"{width}x{height}", "-o", out], check=True)


def render(name, tools, sizes, out, size):
    """Packs and renders one example; returns its title."""
    with open(os.path.join(EXAMPLES, name + ".json")) as f:
        manifest = json.load(f)
    gallery = manifest.get("gallery", {})
    work = os.path.join(out, "work", name)
    os.makedirs(work, exist_ok=True)
    shutil.copy(os.path.join(EXAMPLES, name + ".json"), work)
    for path in sorted(set(media_files(manifest))):
        paint(tools, sizes, path, work, size[0])
    document = os.path.join(work, name + ".scene")
    subprocess.run([tools["scenetool"], "pack", os.path.join(work, name + ".json"), "-o", document], check=True)
    picture = os.path.join(out, name + ".png")
    subprocess.run([tools["glimmerplayer"], "--mute", "--size", f"{size[0]}x{size[1]}",
                    "--at", str(gallery.get("at", 0)), *gallery.get("options", []), "--screenshot", picture,
                    document],
                   check=True, stdout=subprocess.DEVNULL, env={**os.environ, **gallery.get("env", {})})
    return gallery.get("title", name)


def contact_sheet(entries, size):
    """The index page: each picture under its name and title."""
    figures = "\n".join(
        f'<figure><img src="{html.escape(name)}.png" width="{size[0]}" height="{size[1]}" alt="{html.escape(name)}">'
        f'<figcaption><b>{html.escape(name)}</b> {html.escape(title)}</figcaption></figure>'
        for name, title in entries)
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>glimmersaver examples</title>
<style>
body {{ background: #202020; color: #e0e0e0; font-family: sans-serif; }}
figure {{ display: inline-block; margin: 8px; }}
figcaption {{ padding-top: 4px; }}
</style></head>
<body>
<h1>glimmersaver examples</h1>
<p>Each scene of content/examples/, as the native player draws it.</p>
{figures}
</body></html>
"""


def main():
    parser = argparse.ArgumentParser(description="Renders the examples into a contact sheet.")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "native"), help="the native build tree")
    parser.add_argument("--out", default=os.path.join(ROOT, "out", "gallery"), help="where the pictures go")
    parser.add_argument("--size", default="480x270", help="the frame's size, WxH")
    parser.add_argument("names", nargs="*", help="examples to render (all by default)")
    args = parser.parse_args()
    m = re.fullmatch(r"(\d+)x(\d+)", args.size)
    if not m:
        parser.error("--size takes WxH")
    size = (int(m.group(1)), int(m.group(2)))
    tools = {
        "artgen": os.path.join(args.build, "tools", "artgen", "artgen"),
        "scenetool": os.path.join(args.build, "tools", "scenetool", "scenetool"),
        "fxbuild": os.path.join(args.build, "tools", "fxbuild", "fxbuild"),
        "glimmerplayer": os.path.join(args.build, "src", "player", "glimmerplayer"),
    }
    for tool, path in tools.items():
        if not os.access(path, os.X_OK):
            sys.exit(f"gallery: no {tool} at {path} (build the native tree first)")
    available = sorted(f[:-5] for f in os.listdir(EXAMPLES) if f.endswith(".json"))
    names = args.names or available
    for name in names:
        if name not in available:
            sys.exit(f"gallery: no example {name} in {EXAMPLES}")
    os.makedirs(args.out, exist_ok=True)
    sizes = artgen_sizes(tools["artgen"])
    entries = [(name, render(name, tools, sizes, args.out, size)) for name in names]
    with open(os.path.join(args.out, "index.html"), "w") as f:
        f.write(contact_sheet(entries, size))
    print(os.path.join(args.out, "index.html"))


if __name__ == "__main__":
    main()
