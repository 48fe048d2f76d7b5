#!/usr/bin/env bash
# A long fuzzing run of one target of the sanitizer tree (build/native/fuzz),
# for when the machine has a core to spare:
#   tools/fuzz_campaign.sh TARGET RUNS [WORKDIR]
# TARGET is document, manifest, pe, x_mesh, effect or image. The run starts
# from the target's kept corpus (tests/fixtures/fuzz/TARGET) and its usual
# seeds, mutates into WORKDIR/TARGET/corpus (kept between runs, so a later
# run goes on where this one stopped), and at the end merges what it found
# into the kept corpus, which ./test replays. RUNS counts every run made in
# WORKDIR for the target so far (WORKDIR/TARGET/runs); a run that stops
# early is started again until they add up. Findings land in WORKDIR/TARGET
# as crash-*, leak-*, timeout-* or oom-* files and end the campaign.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?target} runs=${2:?runs} work=${3:-$root/build/fuzz-campaign}
fuzz=$root/build/native/fuzz
kept=$root/tests/fixtures/fuzz/$target
dir=$work/$target
mkdir -p "$dir/corpus" "$kept"
dir=$(cd "$dir" && pwd)

limits=(-timeout=5 -malloc_limit_mb=64 -rss_limit_mb=1024 -max_len=16384)
seeds=()
case $target in
  document) limits=(-timeout=5 -malloc_limit_mb=64 -rss_limit_mb=1024 -max_len=65536)
            seeds=("$root/tests/fixtures/document" "$root/tests/fixtures/records") ;;
  manifest) limits=(-timeout=5 -malloc_limit_mb=256 -rss_limit_mb=1024 -max_len=65536)
            sh "$root/tests/native/fuzz/manifest_seeds.sh" "$root" "$dir/folder"
            seeds=("$dir/folder/seeds") ;;
  pe)       seeds=("$root/build/native/tests/native/platform/pe") ;;
  x_mesh)   mkdir -p "$dir/x_seeds" && "$fuzz/x_mesh_seeds" "$dir/x_seeds" >/dev/null
            seeds=("$dir/x_seeds" "$root/tests/fixtures/gfx") ;;
  effect)   seeds=("$fuzz/effect_seeds") ;;
  image)    limits=(-timeout=60 -malloc_limit_mb=600 -rss_limit_mb=2048 -max_len=16384)
            seeds=("$root/tests/fixtures/images") ;;
  *) echo "fuzz_campaign.sh: no target named '$target'" >&2; exit 2 ;;
esac

# The manifest target packs into its working folder, which holds the
# pictures the manifests name; the others may run anywhere.
cd "${dir}/$([ "$target" = manifest ] && echo folder || echo .)"
# Allocation stacks are kept short and fresh blocks unfilled: this roughly
# halves the sanitizers' cost per run on the document target, and a finding
# still names where it happened.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5:max_malloc_fill_size=0}
# On a shared machine a low-priority run can wait for seconds between two
# steps; a unit is only a hang when it takes far longer than ./test allows.
limits=("${limits[@]/#-timeout=5/-timeout=60}")
done_runs=$(cat "$dir/runs" 2>/dev/null || echo 0)
status=0
while [ "$done_runs" -lt "$runs" ]; do
  set +e
  "$fuzz/${target}_fuzz" -runs=$((runs - done_runs)) "${limits[@]}" -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" "$kept" "${seeds[@]}" >"$dir/log" 2>&1
  status=$?
  set -e
  made=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  done_runs=$((done_runs + ${made:-0}))
  echo "$done_runs" >"$dir/runs"
  grep -E '^#[0-9]+ +DONE|SUMMARY' "$dir/log" || true
  echo "fuzz_campaign.sh: $target $done_runs runs so far (exit $status)"
  [ "$status" -eq 0 ] || break
done

# Keep the smallest set of inputs that covers what the runs reached.
mkdir -p "$dir/merged"
rm -f "$dir/merged"/*
"$fuzz/${target}_fuzz" -merge=1 "${limits[@]}" "$dir/merged" "$kept" "$dir/corpus" >"$dir/merge.log" 2>&1
rm -f "$kept"/*
cp "$dir/merged"/* "$kept"/
echo "fuzz_campaign.sh: $target kept $(ls "$kept" | wc -l) inputs ($(du -sh "$kept" | cut -f1)) after $done_runs runs"
exit "$status"
