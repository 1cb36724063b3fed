#!/usr/bin/env bash
# Runs one soak in one process and in three, and compares what they print.
set -uo pipefail
. "$(dirname "$0")/soak-outputs-alike.sh"
hostsim=$1 examples=$2 calls=$3 seed=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/one" "$work/three"
"$hostsim" --examples "$examples" --soak "$calls" --seed "$seed" --soak-jobs 1 --soak-out "$work/one/" >"$work/one.txt" 2>/dev/null
one=$?
"$hostsim" --examples "$examples" --soak "$calls" --seed "$seed" --soak-jobs 3 --soak-out "$work/three/" >"$work/three.txt" 2>/dev/null
three=$?
if [ "$one" != "$three" ]; then
  echo "exit status $one in one process, $three in three"
  exit 1
fi
soak_outputs_alike "$work/one.txt" "$work/three.txt" "the soak in three processes printed otherwise than in one" \
  soak "in one process and in three"
