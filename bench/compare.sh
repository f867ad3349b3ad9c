#!/bin/sh
# Runs samefold-bench and another duplicate finder alternately on one tree,
# warm cache, and prints each run's figures and the medians:
#   bench/compare.sh BENCH TREE [RUNS] [OTHER...]
# OTHER defaults to "jdupes -r -q". Each run line: wall user system peak_kb.
# The other finder runs in a temporary folder of its own, removed at the end:
# some write files where they run (rdfind writes results.txt).
set -eu
bench=$1 tree=$(cd "$2" && pwd) runs=${3:-3}
shift 2; [ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- jdupes -r -q
case $1 in */*) other=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift; set -- "$other" "$@" ;; esac
find "$tree" -type f -exec cat {} + > /dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
mkdir "$scratch/other"
log=$scratch/log
i=0
while [ $i -lt "$runs" ]; do
    /usr/bin/time -f "ours %e %U %S %M" "$bench" "$tree" > "$log.out" 2>> "$log"
    tail -n 1 "$log.out" >> "$log.lines"
    (cd "$scratch/other" && /usr/bin/time -f "other %e %U %S %M" "$@" "$tree" > /dev/null 2>> "$log")
    i=$((i + 1))
done
cat "$log"
tail -n 1 "$log.lines"
awk '
    $1 != "ours" && $1 != "other" { next }
    { wall[$1] = wall[$1] " " $2; cpu[$1] = cpu[$1] " " ($3 + $4); mem[$1] = mem[$1] " " $5 }
    function median(list,    n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return a[int((n + 1) / 2)]
    }
    END {
        for (k in wall) printf "median %s wall=%s cpu=%s peak_kb=%s\n", k, median(wall[k]), median(cpu[k]), median(mem[k])
        printf "ratio=%.2f\n", median(wall["ours"]) / median(wall["other"])
    }' "$log"
