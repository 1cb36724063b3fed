#!/usr/bin/env bash
# Runs the same soak on the Linux build and on the DLL under Wine and
# compares what they print, run for run (each batch's output digest);
# Windows line ends and drive paths are the only differences allowed.
set -uo pipefail
. "$(dirname "$0")/soak-outputs-alike.sh"
linux=$1 exe=$2 examples=$3 calls=$4 seed=$5
if [ ! -f "$exe" ] || ! command -v wine >/dev/null; then
  echo "no Windows build of hostsim at $exe"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
normalise() { tr -d '\r' | sed -e 's#Z:/#/#g' -e "s#$work/[a-z]*/##g" -e '/^soak: .* calls per second$/d'; }
mkdir "$work/l" "$work/w"
(cd "$work/l" && "$linux" --examples "$examples" --soak "$calls" --seed "$seed" \
   --soak-out "$work/l/" 2>/dev/null) | normalise >"$work/linux.txt"
(cd "$(dirname "$exe")" && WINEDEBUG=-all wine "./$(basename "$exe")" --examples "Z:$examples" --soak "$calls" \
   --seed "$seed" --soak-out "Z:$work/w/" 2>/dev/null) | normalise >"$work/wine.txt"
soak_outputs_alike "$work/linux.txt" "$work/wine.txt" "the Linux build and the DLL under Wine differ for seed $seed" \
  "Linux soak" "on both targets"
