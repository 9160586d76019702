#!/usr/bin/env bash
# Start-up, layout and paint of books at the loader's bounds, one per kind of
# character (tests/hostile/books.py), beside the demo edition's, under Wine.
#
#   bash bench/books.sh [--build win-wide|win-ansi] [--runs N] [--shape long|many]
#                       [--kinds KIND ...] [--compare DIR] [--pages]
#
# Each book's folder is started N times with bench_reader (launch to the
# book painted, and the start's steps timed one by one with --split); the
# figures printed are medians, as "kind figure value". --compare names a
# folder holding another build's bench_reader.exe and Vellumark.exe, started
# right before each of this build's (figures named before.*). --pages runs
# the real program instead (hostile_driver pages): a pixel digest of the top
# of the book and of each chapter's page and its steps, and the time each
# step kept the window from answering; with --compare, every page whose
# digest differs between the two programs is listed. The build must be made
# first (bench_reader, Vellumark and hostile_driver).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/headless.sh"
rerun_without_random_layout "$@"

build=win-wide
runs=3
shape=long
compare=""
pages=0
kinds=(demo letters digits emoji combining cjk cjk-unbroken mixed)
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=${2:?preset}; shift ;;
    --runs) runs=${2:?count}; shift ;;
    --shape) shape=${2:?long or many}; shift ;;
    --compare) compare=$(cd "${2:?directory}" && pwd); shift ;;
    --pages) pages=1 ;;
    --kinds) shift; kinds=(); while [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; do kinds+=("$1"); shift; done; continue ;;
    *) echo "usage: bash bench/books.sh [--build PRESET] [--runs N] [--shape long|many] [--kinds K ...]" >&2
       exit 2 ;;
    esac
    shift
done

bin="$root/build/$build/bench"
demo="$root/build/demo-notracks"
books="$root/build/books-$shape"
[ -f "$demo/book.txt" ] || python3 "$root/tools/edition/generate.py" demo --out "$demo" --no-tracks >&2
python3 "$root/tests/hostile/books.py" --demo "$demo" --out "$books" --shape "$shape" --kinds "${kinds[@]}" >/dev/null

work="$root/build/books-wine"
private_wine "$work"
start_xvfb
prepare_wine_prefix alsa
echo '*customization: -color' > "$HOME/.Xdefaults"

now_us() { date +%s%6N; }
figures='^figure (startup\.launch_to_first_paint|start\.(loading|layout|regions|total)|layout\.text|paint\.full\.(top|densest)\.median) '
one() { # program folder output
    (cd "$2" && "$wine" "$1/bench_reader.exe" --out "$3.one" --launched "$(now_us)" --repetitions 3 \
        </dev/null >/dev/null 2>&1) || true
    grep -E "$figures" "$3.one" >> "$3" || true
    (cd "$2" && "$wine" "$1/bench_reader.exe" --out "$3.one" --split --repetitions 1 </dev/null >/dev/null 2>&1) || true
    grep -E '^figure (start\.(loading|layout|regions)|layout\.text) ' "$3.one" |
        sed 's/^figure /figure split./' >> "$3" || true
}

# A first start in a fresh prefix is slow; it is not counted.
(cd "$books/demo" 2>/dev/null || cd "$demo"; "$wine" "$bin/bench_reader.exe" --out /dev/null --repetitions 1 \
    </dev/null >/dev/null 2>&1) || true
driver="$root/build/$build/tests/hostile/hostile_driver.exe"
winpath() { echo "Z:${1//\//\\}"; }
pages_of() { # program folder output
    # Every run opens at the top of the book, whatever an earlier one saved.
    find "$WINEPREFIX/drive_c" -iname velmark.ini -delete 2>/dev/null || true
    "$wine" "$driver" pages "$(winpath "$1")" "$(winpath "$2")" </dev/null 2>/dev/null | tr -d '\r' > "$3" || true
}
if [ $pages -eq 1 ]; then
    # Per kind: start-up of each run, the slowest step of each run and its
    # median step, and (with --compare) the pages drawn differently.
    summary() { # label files...
        python3 - "$@" <<'PY'
import statistics, sys
label, files = sys.argv[1], sys.argv[2:]
starts, slowest, medians = [], [], []
for path in files:
    steps = []
    for line in open(path):
        if line.startswith("startup_ms="):
            starts.append(int(line.split("=")[1]))
        elif line.startswith("page "):
            steps.append((int(line.split()[2]), line.split()[1].split("=")[0]))
    if steps:
        slowest.append("%d (%s)" % max(steps))
        medians.append(statistics.median(s for s, _ in steps))
print("%s start-up %s ms (median %s); slowest step per run %s ms; median step %s ms" % (
    label, " ".join(map(str, starts)), statistics.median(starts) if starts else "-", ", ".join(slowest),
    " ".join("%.0f" % m for m in medians)))
PY
    }
    for kind in "${kinds[@]}"; do
        now=(); before=()
        for r in $(seq "$runs"); do
            if [ -n "$compare" ]; then
                pages_of "$compare/Vellumark.exe" "$books/$kind" "$work/$kind.before-pages.$r"
                before+=("$work/$kind.before-pages.$r")
            fi
            pages_of "$root/build/$build/app/Vellumark.exe" "$books/$kind" "$work/$kind.pages.$r"
            now+=("$work/$kind.pages.$r")
            grep '^fail=' "$work/$kind.pages.$r" || true
        done
        [ -n "$compare" ] && summary "$kind before" "${before[@]}"
        summary "$kind" "${now[@]}"
        if [ -n "$compare" ]; then
            differ=$(diff <(awk '/^page / {print $2}' "${before[0]}") <(awk '/^page / {print $2}' "${now[0]}") |
                     grep -c '^>' || true)
            echo "$kind pages: $(grep -c '^page ' "${now[0]}"), drawn differently from before: $differ"
        fi
    done
    exit 0
fi

for kind in "${kinds[@]}"; do
    out="$work/$kind.txt"
    : > "$out"
    for _ in $(seq "$runs"); do
        if [ -n "$compare" ]; then
            before="$work/$kind.before"
            : > "$before"
            one "$compare" "$books/$kind" "$before"
            sed 's/^figure /figure before./' "$before" >> "$out"
        fi
        one "$bin" "$books/$kind" "$out"
    done
    python3 - "$kind" "$out" <<'PY'
import collections, statistics, sys
kind, path = sys.argv[1], sys.argv[2]
values = collections.OrderedDict()
for line in open(path):
    parts = line.split()
    values.setdefault(parts[1], []).append(float(parts[2]))
for name, v in values.items():
    print("%-13s %-40s %9.1f ms  (%s)" % (kind, name, statistics.median(v), " ".join("%.0f" % x for x in v)))
PY
done
