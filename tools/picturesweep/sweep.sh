#!/usr/bin/env bash
# Loads every picture of the damaged-bitmap grid, the offset sweep and random
# mutations of the grid's well-formed pictures under Wine: straight through
# the system loader, through the program's check, and by a bare name whose
# damaged file lies beside the program while a good one lies in the current
# directory. Prints which layouts crashed or hung the loader.
# Fails when a picture that crashed or hung the loader passes the check, when
# the check's verdict differs from the damage a picture is known to have, when
# both ways show a picture with other pixels (but where the loader may read
# the stored bytes of a literal run of 255 8-bit pixels on as codes), or
# when anything crashes, hangs or shows another file behind the check.
#   tools/picturesweep/sweep.sh [BUILD_DIR]   (default build/win-wide)
# The full table lands in BUILD_DIR/picture-sweep/report.txt.
#
#   tools/picturesweep/sweep.sh --cost [BUILD_DIR]
# times each picture of the cost sweep instead, once straight through the
# loader and once through the program's check, one picture to a Wine process
# and one process at a time (so that the peak is that picture's and the
# timing is not shared), and prints a table: the check's verdict, then the
# milliseconds, the megabytes kept after the load and the
# most committed during it, for both ways; in BUILD_DIR/picture-cost/table.txt.
#
#   tools/picturesweep/sweep.sh --search COUNT [both] [BUILD_DIR]
# loads COUNT random run-length shapes inside every bound by the program's
# own path (seeds 1 to COUNT), and with "both" straight through the system
# loader too (a shape that hangs it past 30 s is reported as hung, and the
# search goes on after it); prints the ten costliest for the program, and
# fails when the program refuses a shape or shows other pixels than the
# loader, but for shapes whose 8-bit codes may hold a literal run of 255
# pixels: the loader reads its stored bytes on as codes. All rows in
# BUILD_DIR/picture-search/search.txt: seed, shape, file bytes, then for
# each way the milliseconds and the sides and pixel digest.
#
#   tools/picturesweep/sweep.sh --encoded [BUILD_DIR]
# loads each picture of the encoded series (well-formed run-length pictures
# whose pixels are known from how they were encoded) by the program's own
# path and straight through the system loader; prints how many of them each
# way shows with the pixels that were encoded, and fails when the program's
# path shows other pixels.
#
#   tools/picturesweep/sweep.sh --demo EDITION_DIR [BUILD_DIR]
# loads each picture of the edition, its 8-bit run-length copy (`convert
# -colors 200 -compress RLE BMP3:`) and a 4-bit run-length copy of it in 16
# colours, one at a time, straight through the system loader and by the
# program's own path; prints the milliseconds and pixel digests of both, and
# fails when a picture shows other pixels by the program's path.
#
# PICTURE_SWEEP_JOBS sets how many Wine processes run at once (default 4);
# PICTURE_SWEEP_MODES=load runs only the loader without the check (for
# verdicts.sh), and reports no verdicts.
set -euo pipefail
. "$(dirname "$0")/../headless.sh"
rerun_without_random_layout "$@"
cost=0
search=0
encoded=0
demo=
if [ "${1:-}" = --demo ]; then
    demo=$(cd "$2" && pwd)
    shift 2
elif [ "${1:-}" = --encoded ]; then
    encoded=1
    shift
elif [ "${1:-}" = --cost ]; then
    cost=1
    shift
elif [ "${1:-}" = --search ]; then
    search=$2
    shift 2
    how=program
    if [ "${1:-}" = both ]; then
        how=both
        shift
    fi
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build/win-wide}" && pwd)
exe="$build/tools/picturesweep/picture_sweep.exe"
run="$top/tools/wine-run.sh"
out="$build/picture-sweep"
[ -f "$exe" ] || { echo "no $exe: build the preset first" >&2; exit 2; }

"$top/tools/wine-harness.sh" setup "$build" >/dev/null
cleanup() {
    rm -f "$build"/tools/picturesweep/beside-*.bmp
    "$top/tools/wine-harness.sh" teardown "$build" >/dev/null
}
trap cleanup EXIT

if [ -n "$demo" ]; then
    out="$build/picture-demo"
    rm -rf "$out"
    mkdir -p "$out"
    : > "$out/cost.list"
    for file in "$demo"/*.bmp; do
        name=$(basename "$file" .bmp)
        cp "$file" "$out/$name.bmp"
        convert "$file" -colors 200 -compress RLE "BMP3:$out/$name-rle8.bmp"
        convert "$file" -colors 16 -compress RLE "BMP3:$out/$name-rle8-16.bmp"
        "$run" "$exe" rle4-copy "Z:$out/$name-rle8-16.bmp" "Z:$out/$name-rle4.bmp" </dev/null
        for copy in "" -rle8 -rle4; do
            echo "$name$copy $(stat -c %s "$out/$name$copy.bmp") -" >> "$out/cost.list"
        done
    done
    total=$(wc -l < "$out/cost.list")
    printf "%-28s %-42s %s\n" picture "loader alone: ms, sides, digest" "the program's path"
    different=0
    for ((i = 0; i < total; i++)); do
        read -r _ name u _ _ _ uw uh ud < <("$run" "$exe" cost "Z:$out/cost.list" "$i" unchecked </dev/null | tr -d '\r')
        read -r _ _ c _ _ _ cw ch cd < <("$run" "$exe" cost "Z:$out/cost.list" "$i" checked </dev/null | tr -d '\r')
        mark=same
        [ "$uw $uh $ud" = "$cw $ch $cd" ] || { mark=DIFFERENT; different=$((different + 1)); }
        printf "%-28s %8s %5sx%-4s %s | %8s %5sx%-4s %s %s\n" "$name" "$u" "$uw" "$uh" "$ud" "$c" "$cw" "$ch" "$cd" "$mark"
    done
    echo "pictures: $total, other pixels by the program's path: $different"
    [ $different = 0 ]
    exit $?
fi

if [ $encoded = 1 ]; then
    out="$build/picture-encoded"
    rm -rf "$out"
    mkdir -p "$out"
    status=0
    "$run" "$exe" encoded "Z:$out" </dev/null | tr -d '\r' > "$out/encoded.txt" || status=$?
    awk '{ n++ } $2 == "same" { p++ } $3 == "same" { l++ } $3 != "same" { other = other " " $1 }
         END { printf "pictures: %d, the encoded pixels by the program'"'"'s path: %d, by the loader alone: %d\n", n, p, l
               if (other != "") print "the loader showed other pixels for seeds" other }' "$out/encoded.txt"
    exit $status
fi

if [ "$search" != 0 ]; then
    out="$build/picture-search"
    rm -rf "$out"
    mkdir -p "$out/results"
    # Seeds FIRST to END - 1 in one process, a new one after a hang or a
    # crash, from the seed after the last one reported.
    search_range() {
        local first=$1 end=$2 file="$out/results/$1" next=$1 last
        : > "$file"
        while [ "$next" -lt "$end" ]; do
            timeout 900 "$run" "$exe" search "Z:$out" "$next" $((end - next)) "$how" </dev/null 2>/dev/null |
                tr -d '\r' >> "$file" || true
            last=$(grep -E '^[0-9]+ ' "$file" | tail -n1 | cut -d' ' -f1)
            [ -n "$last" ] && [ "$last" -ge "$next" ] || last=$next
            next=$((last + 1))
        done
    }
    export -f search_range
    export out exe run how
    workers=${PICTURE_SWEEP_JOBS:-4}
    chunk=$(((search + workers - 1) / workers))
    for ((first = 1; first <= search; first += chunk)); do
        echo "$first $((first + chunk <= search ? first + chunk : search + 1))"
    done | xargs -P "$workers" -L1 bash -c 'search_range "$@"' _
    cat "$out"/results/* | sort -n -k1,1 > "$out/search.txt"
    echo "shapes: $(wc -l < "$out/search.txt"); the costliest for the program (seed, shape, bytes, ms, result):"
    sort -g -r -k4,4 "$out/search.txt" > "$out/costliest.txt"
    head -n 10 "$out/costliest.txt" | cut -d' ' -f1-5
    awk '$5 == "refused" { r++ } / DIFFERENT$/ { d++ } / literal255$/ { w++ } / hung$/ { h++ }
         END { printf "refused: %d, other pixels than the loader: %d (and %d with a literal run of 255 it reads on),", r, d, w
               printf " loader hung: %d\n", h; exit (r + d > 0) }' \
        "$out/search.txt"
    exit $?
fi

if [ $cost = 1 ]; then
    out="$build/picture-cost"
    rm -rf "$out"
    mkdir -p "$out"
    "$run" "$exe" cost-write "Z:$out" </dev/null
    total=$(wc -l < "$out/cost.list")
    for mode in unchecked checked; do
        : > "$out/$mode.txt"
        for ((i = 0; i < total; i++)); do
            line=$(timeout 300 "$run" "$exe" cost "Z:$out/cost.list" "$i" "$mode" </dev/null 2>/dev/null |
                tr -d '\r') || true
            echo "${line:-$i - timeout-or-died - - - -}" >> "$out/$mode.txt"
        done
    done
    awk -v unchecked="$out/unchecked.txt" -v checked="$out/checked.txt" '
    function row(f) { return sprintf("%9s %8s %8s %-8s", f[3], f[4], f[5], f[6]) }
    BEGIN {
        while ((getline l < unchecked) > 0) { split(l, f, " "); u[f[1]] = row(f) }
        while ((getline l < checked) > 0) { split(l, f, " "); c[f[1]] = row(f) }
        printf "%-52s %10s %-12s | %-36s | %s\n", "picture", "bytes", "check", \
            "loader alone: ms, kept MB, peak MB", "through the program: ms, kept MB, peak MB"
    }
    { i = NR - 1; printf "%-52s %10s %-12s | %s | %s\n", $1, $2, $3, u[i], c[i] }
    ' "$out/cost.list" > "$out/table.txt"
    cat "$out/table.txt"
    exit 0
fi

rm -rf "$out"
mkdir -p "$out/results"
began=$(date +%s)
"$run" "$exe" write "Z:$out" </dev/null
total=$(wc -l < "$out/grid.list")

# Pictures FIRST to END - 1 in one mode, many to a process: a crash or a hang
# ends the process after printing its picture's line, and the next process
# starts after that picture. A process that ended without a line for the
# picture it was at is reported as "died" there.
run_range() {
    local mode=$1 first=$2 end=$3 file="$out/results/$1.$2" next=$2 last
    : > "$file"
    while [ "$next" -lt "$end" ]; do
        timeout 900 "$run" "$exe" "$mode" "Z:$out/grid.list" "$next" "$end" </dev/null >> "$file" \
            2>>"$file.err" || true
        last=$(tr -d '\r' < "$file" | tail -n1 | cut -d' ' -f1)
        if [ -z "$last" ] || [ "$last" -lt "$next" ]; then
            echo "$next died" >> "$file"
            last=$next
        fi
        next=$((last + 1))
    done
}
export -f run_range
export out exe run

workers=${PICTURE_SWEEP_JOBS:-4}
chunk=$(((total + workers - 1) / workers))
modes=${PICTURE_SWEEP_MODES:-load checked beside}
for mode in $modes; do
    for ((first = 0; first < total; first += chunk)); do
        echo "$mode $first $((first + chunk < total ? first + chunk : total))"
    done
done | xargs -P "$workers" -L1 bash -c 'run_range "$@"' _

for mode in $modes; do
    cat "$out/results/$mode".[0-9]* | tr -d '\r' | sort -n -k1,1 > "$out/$mode.txt"
done
[ "$modes" != load ] || { echo "took $(($(date +%s) - began)) s; loader results in $out/load.txt"; exit 0; }

# One row a picture: name, damaged, check verdict, the three results.
awk -v load="$out/load.txt" -v checked="$out/checked.txt" -v beside="$out/beside.txt" '
function result(line) { sub(/^[0-9]+ /, "", line); return line }
function whole(r) { return r ~ /^(loaded|refused|good|skipped)/ }
BEGIN {
    while ((getline l < load) > 0) { split(l, f, " "); plain[f[1]] = result(l) }
    while ((getline l < checked) > 0) { split(l, f, " "); check[f[1]] = result(l) }
    while ((getline l < beside) > 0) { split(l, f, " "); near[f[1]] = result(l) }
    printf "%-52s %-7s %-6s %-18s %-18s %-14s %s\n", "picture", "damaged", "check", "unchecked", "checked", "beside", "verdict"
}
{
    i = NR - 1; name = $1; damaged = $2; passes = $3
    p = (i in plain) ? plain[i] : "missing"
    c = (i in check) ? check[i] : "missing"
    b = (i in near) ? near[i] : "missing"
    verdict = "ok"
    if (!whole(p)) { crashed++; if (passes == 1) verdict = "FAIL" }
    if (!whole(c)) verdict = "FAIL"
    # Where both show the picture, the same pixels, but where the loader
    # may read a literal run of 255 8-bit pixels on as codes.
    if (p ~ /^loaded/ && c ~ /^loaded/ && p != c) {
        if ($4 == 1) { readOn++; verdict = "loader-reads-on" } else verdict = "FAIL"
    }
    if (damaged != "?" && damaged != 1 - passes) verdict = "FAIL"
    if (damaged != 0 && b != "good") verdict = "FAIL"
    if (verdict == "FAIL") failures++
    # Which offsets of the offset sweep crashed the bare loader.
    if (!whole(p) && match(name, /-offset-[0-9]+-/)) {
        offset = substr(name, RSTART + 8, RLENGTH - 9) + 0
        layouts[offset]++
    }
    printf "%-52s %-7s %-6s %-18s %-18s %-14s %s\n", name, damaged, passes == 1 ? "pass" : "refuse", p, c, b, verdict
}
END {
    line = ""
    for (o = 0; o < 2000; o++) if (o in layouts) line = line sprintf(" %d (%d)", o, layouts[o])
    print "offset sweep, offsets that crashed the bare loader (layouts):" line > "/dev/stderr"
    printf "pictures: %d, crashed or hung without the check: %d, failures: %d\n", NR, crashed, failures > "/dev/stderr"
    printf "other pixels where the loader reads a literal run of 255 on: %d\n", readOn > "/dev/stderr"
    exit (failures > 0)
}' "$out/grid.list" > "$out/report.txt" 2> "$out/summary.txt" && status=0 || status=$?
grep -E ' FAIL$' "$out/report.txt" | head -50 || true
cat "$out/summary.txt"
echo "took $(($(date +%s) - began)) s on $workers cores; table in $out/report.txt"
exit $status
