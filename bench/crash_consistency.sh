#!/usr/bin/env bash
# 50 seeded hard kills of the launcher in the middle of a real update over the two local nginx
# mirrors, each followed by a good run (tools/crash-consistency, in a fresh tools/wine-session),
# and prints "N of 50 converged". Seeds 1 to 50 unless CRASH_SEEDS lists others.
# Usage: bench/crash_consistency.sh [build dir]   (default: ./build, the cross build of ./dev)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
seeds=${CRASH_SEEDS:-$(seq 1 50)}
log=$(mktemp "${TMPDIR:-/tmp}/crash-consistency.XXXXXX")
# shellcheck disable=SC2086
"$top/tools/wine-session" "$top/tools/crash-consistency" "$build" $seeds 2>&1 | tee "$log"
total=$(echo $seeds | wc -w)
converged=$(grep -c '^crash-consistency: seed [0-9]*: converged' "$log")
echo "$converged of $total converged"
rm -f "$log"
[ "$converged" = "$total" ]
