#!/usr/bin/env bash
# The prefix every test starts from has its one wave-out device listed before
# any test ran, and a prefix where no device opens is refused in one line.
set -euo pipefail
. "$(dirname "$0")/../../tools/headless.sh"
rerun_without_random_layout "$@"
root=${1:?build directory}/wine
devices=$(grep -c '^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\MMDevices\\\\Audio\\\\Render\\\\{[^]]*}\]' \
          "$root/pristine/system.reg") || true
[ "$devices" = 1 ] || { echo "the prefix at rest lists ${devices:-no} render device(s), not one"; exit 1; }

work=$(mktemp -d "$root/refused.XXXXXX")
export WINEPREFIX="$work/prefix" HOME="$work" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=$(cat "$root/display")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
wave_out_probe="$root/../tools/waveoutprobe/wave_out_probe.exe"
trap '"$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null; rm -rf "$work"' EXIT
cp -al "$root/pristine" "$WINEPREFIX"
for f in "$WINEPREFIX"/*.reg; do cp --remove-destination "$f" "$f.copy" && mv "$f.copy" "$f"; done
# A card no machine has: ALSA opens nothing.
printf 'pcm.!default { type hw card 97 }\nctl.!default { type hw card 97 }\n' > "$HOME/.asoundrc"
if prepare_wine_prefix alsa 2>"$work/said"; then echo "a prefix without a wave-out device was accepted"; exit 1; fi
cat "$work/said"
[ "$(wc -l <"$work/said")" = 1 ] && grep -qF "alsa sound driver in the Wine prefix $WINEPREFIX" "$work/said"
