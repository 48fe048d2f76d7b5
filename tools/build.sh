#!/usr/bin/env bash
# Configures (once) and builds one or both trees: tools/build.sh [native|win]...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mkdir -p build
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(native win)

for tree in "${trees[@]}"; do
  dir=build/$tree
  if [ ! -f "$dir/build.ninja" ]; then
    args=(-S . -B "$dir" -G Ninja)
    [ "$tree" = win ] && args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
    cmake "${args[@]}" >"build/configure-$tree.log" 2>&1 || { cat "build/configure-$tree.log"; exit 1; }
  fi
  log=build/build-$tree.log
  echo "Building $dir"
  if ! cmake --build "$dir" >"$log" 2>&1; then
    grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 60
    echo "Build of $dir failed; full log: $log"
    exit 1
  fi
done
