#!/usr/bin/env bash
# Configures (once) and builds one or both trees: tools/build.sh [native|win]...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mkdir -p build
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(native win)

configure() {
  local tree=$1 dir=build/$1
  if [ ! -f "$dir/build.ninja" ]; then
    args=(-S . -B "$dir" -G Ninja)
    [ "$tree" = win ] && args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
    cmake "${args[@]}" >"build/configure-$tree.log" 2>&1 || { cat "build/configure-$tree.log"; exit 1; }
  fi
}

# The Windows tree makes its media with the native tree's tools.
native_tools=(artgen synth scenetool fxbuild)
if [[ " ${trees[*]} " == *" win "* && " ${trees[*]} " != *" native "* ]]; then
  configure native
  echo "Building the native tools"
  if ! cmake --build build/native --target "${native_tools[@]}" >build/build-native-tools.log 2>&1; then
    tail -n 60 build/build-native-tools.log
    echo "Build of the native tools failed; full log: build/build-native-tools.log"
    exit 1
  fi
fi

for tree in "${trees[@]}"; do
  dir=build/$tree
  configure "$tree"
  log=build/build-$tree.log
  echo "Building $dir"
  if ! cmake --build "$dir" >"$log" 2>&1; then
    grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 60
    echo "Build of $dir failed; full log: $log"
    exit 1
  fi
done
