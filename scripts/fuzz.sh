#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, into build-fuzz/) and runs every one of
# them on its seeds for PELINOR_FUZZ_SECONDS seconds (default 60), two at a
# time. New inputs go to a scratch corpus, never into the seed folders; a crash
# leaves its input in build-fuzz/artifacts/ and fails the run.
#   bash scripts/fuzz.sh              every target
#   bash scripts/fuzz.sh fuzz_dates   the targets named
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PELINOR_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${PELINOR_FUZZ_SECONDS:-60}"
jobs="${PELINOR_FUZZ_JOBS:-2}"

# Target -> seed folders (each must exist).
declare -A seeds=(
  [fuzz_normalizer]="tests/fuzz/seeds/normalizer"
  [fuzz_feedreader]="tests/fuzz/seeds/parser"
  [fuzz_formats]="tests/fixtures/formats"
  [fuzz_channellist]="tests/fuzz/seeds/channellist tests/fixtures/opml tests/fixtures/scheduler"
  [fuzz_opmlimport]="tests/fuzz/seeds/opmlimport tests/fixtures/opml"
  [fuzz_extended]="tests/fuzz/seeds/extended"
  [fuzz_handoff]="tests/fuzz/seeds/handoff"
  [fuzz_dates]="tests/fuzz/seeds/dates"
  [fuzz_json]="tests/fuzz/seeds/json"
)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_normalizer fuzz_feedreader fuzz_formats fuzz_channellist fuzz_opmlimport fuzz_extended fuzz_handoff
           fuzz_dates fuzz_json)
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELINOR_FUZZ=ON \
  -DPELINOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${PELINOR_JOBS:-$(nproc)}" --target "${targets[@]}"

mkdir -p "$dir/artifacts" "$dir/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
run_one() {
  local target="$1" scratch
  scratch="$(mktemp -d)"
  # shellcheck disable=SC2086
  if "$dir/bin/$target" "$scratch" ${seeds[$target]} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -artifact_prefix="$dir/artifacts/$target-" >"$dir/logs/$target.log" 2>&1; then
    echo "$target: ok ($(grep -c . "$dir/logs/$target.log") log lines)"
    rm -rf "$scratch"
  else
    echo "$target: FAILED, see $dir/logs/$target.log and $dir/artifacts/" >&2
    tail -40 "$dir/logs/$target.log" >&2
    rm -rf "$scratch"
    return 1
  fi
}

failed=0
running=0
pids=()
for t in "${targets[@]}"; do
  if [ -z "${seeds[$t]+x}" ]; then
    echo "unknown fuzz target $t" >&2
    exit 2
  fi
  run_one "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
