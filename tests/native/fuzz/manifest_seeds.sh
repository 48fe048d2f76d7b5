#!/bin/sh
# Lays out the folder of the manifest fuzz test: the gallery's examples and
# the demo as seeds, with the files they name made local, and a small picture
# under every name they use, so that packing gets past the first file.
#   manifest_seeds.sh SOURCE_ROOT FOLDER
set -eu
root=$1 out=$2
rm -rf "$out"
mkdir -p "$out/seeds" "$out/corpus"
for f in "$root"/content/examples/*.json "$root"/content/scenes/demo.json; do
  sed -E 's#"(\.\./pictures|media)/#"#g' "$f" >"$out/seeds/$(basename "$f")"
done
grep -hoE '"(file|mask|heightMap)": *"[^"/\\]*"' "$out"/seeds/*.json | sed -E 's/.*"([^"]*)"$/\1/' | sort -u |
  while read -r name; do cp "$root/tests/fixtures/images/seed_rgba.png" "$out/$name"; done
