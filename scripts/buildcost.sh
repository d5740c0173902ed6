#!/usr/bin/env bash
# Measures what a first build costs: configures a clean build folder, builds
# everything with ccache disabled, and prints the processor time (user and
# system) of the whole build, the wall time, the number of steps, the largest
# steps and the size of the folder.
#
#   scripts/buildcost.sh [BUILD_DIR] [extra cmake arguments]
#
# BUILD_DIR defaults to build-cost; it is removed first. Run it on a quiet
# machine: system time in particular grows with the load.
set -euo pipefail
source "$(dirname "$0")/common.sh"

dir=${1:-$KN_ROOT/build-cost}
shift || true
case "$dir" in /*) ;; *) dir=$PWD/$dir ;; esac

kn_install_missing
rm -rf "$dir"

export CCACHE_DISABLE=1
start_load=$(cut -d' ' -f1-3 /proc/loadavg)
cmake -S "$KN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null

# bash's `times` reports the processor time of the finished children of this
# shell: the whole build, compiler and linker processes included.
wall_start=$(date +%s.%N)
cmake --build "$dir" --parallel "$(nproc)" >"$dir/buildcost.log" 2>&1 || {
    tail -40 "$dir/buildcost.log"
    echo "build failed; the whole log is in $dir/buildcost.log" >&2
    exit 1
}
wall_end=$(date +%s.%N)
# (`times` must run in this shell, not in a substitution's subshell.)
times >"$dir/buildcost.times"
read -r child_user child_sys < <(tail -1 "$dir/buildcost.times" | sed 's/[ms]/ /g' |
    awk '{ printf "%.1f %.1f\n", $1 * 60 + $2, $3 * 60 + $4 }')

steps=$(grep -o "^\[[0-9]*/[0-9]*\]" "$dir/buildcost.log" | tail -1 | tr -d "[]" | cut -d/ -f2)
size=$(du -sh "$dir" | cut -f1)
cpu=$(awk -v u="$child_user" -v s="$child_sys" 'BEGIN { printf "%.1f", u + s }')
wall=$(awk -v a="$wall_start" -v b="$wall_end" 'BEGIN { printf "%.1f", b - a }')

echo "machine:          $(nproc) cores, load at start $start_load, at end $(cut -d' ' -f1-3 /proc/loadavg)"
echo "processor time:   ${cpu} s (user ${child_user} s, system ${child_sys} s)"
echo "wall time:        ${wall} s"
echo "steps:            $steps"
echo "build folder:     $size"
echo "largest steps (wall seconds of each, from .ninja_log):"
awk 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" | sort -rn | head -15
echo "time by kind of step (sum of wall seconds):"
awk 'NR > 1 {
        t = ($2 - $1) / 1000; out = $4
        if (out ~ /cmake_pch/) kind = "precompiled headers"
        else if (out ~ /mocs_compilation|_autogen\/timestamp|qrc_/) kind = "moc and resources"
        else if (out ~ /\.o$/ && out ~ /tests\//) kind = "compile tests"
        else if (out ~ /\.o$/ && out ~ /bench\//) kind = "compile benchmarks"
        else if (out ~ /\.o$/) kind = "compile program and libraries"
        else if (out ~ /\.a$/) kind = "archive libraries"
        else if (out ~ /bin\//) kind = "link executables"
        else kind = "other"
        sum[kind] += t; n[kind]++
    }
    END { for (k in sum) printf "%8.0f s %5d steps  %s\n", sum[k], n[k], k }' "$dir/.ninja_log" | sort -rn
