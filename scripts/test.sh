#!/usr/bin/env bash
# Builds and runs the whole test suite twice (optimised, then with AddressSanitizer + UBSan),
# builds the Debian package and starts both programs from it, then fuzzes the response parsers
# and the exporter's query and configuration parsers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# A compiler cache of this run's own: test code is compiled alike in both builds, so the
# sanitizer build takes it from the first. Paths below the source folder are hashed relative to
# it, which makes the two build folders' commands equal.
export CCACHE_DIR="$PWD/build/ccache" CCACHE_BASEDIR="$PWD" CMAKE_CXX_COMPILER_LAUNCHER=ccache

for preset in default asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "=== package ==="
./scripts/check-package.sh

echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# Two thirds of the time to the response parsers, one third to what reaches the exporter as text.
seconds=${TARNWELL_FUZZ_SECONDS:-30}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir "$corpus/responses" "$corpus/exporter"
build/fuzz/tests/fuzz/fuzz_responses -max_total_time=$((seconds * 2 / 3)) -print_final_stats=1 \
  "$corpus/responses" tests/fuzz/corpus
build/fuzz/tests/fuzz/fuzz_exporter_input -max_total_time=$((seconds / 3)) -print_final_stats=1 \
  "$corpus/exporter" tests/fuzz/corpus_exporter
