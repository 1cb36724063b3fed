#!/usr/bin/env bash
# hostsim --check DIR --update rewrites the .expected of exactly the scripts
# whose output changed and whose expectations held, lists them, and leaves
# the folder passing; a script with a failed expectation is not taken.
set -uo pipefail
hostsim=$1 examples=$2 scripts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
for s in tariff-never-answers redirect-second-target-fails hangup-as-prompt-ends; do
  cp "$scripts/$s.call" "$scripts/$s.expected" "$work/"
done
printf 'a line the output no longer holds\n' >>"$work/tariff-never-answers.expected"
rm "$work/redirect-second-target-fails.expected"
# Output changed as well as an expectation broken: left for a person to see.
cp "$scripts/hangup-as-prompt-ends.call" "$work/broken.call"
printf 'expect log "a text no scenario writes"\n' >>"$work/broken.call"
printf 'stale\n' >"$work/broken.expected"
cp "$work/hangup-as-prompt-ends.expected" "$work/untouched.before"

"$hostsim" --examples "$examples" --check "$work" --update >"$work/update.txt" 2>/dev/null
status=$?
[ "$status" = 1 ] || fail "exit status $status with a failed expectation, not 1: $(cat "$work/update.txt")"
listed=$(grep '^updated: ' "$work/update.txt" | sed 's|^updated: .*/||' | sort | tr '\n' ' ')
[ "$listed" = "redirect-second-target-fails.expected tariff-never-answers.expected " ] ||
  fail "listed as updated: '$listed'"
grep -q '^FAIL broken.call$' "$work/update.txt" || fail "the broken script was not reported: $(cat "$work/update.txt")"
[ "$(cat "$work/broken.expected")" = stale ] || fail "the .expected of a script whose expectation failed was rewritten"
[ -f "$work/broken.call.actual" ] || fail "no .actual beside the broken script"
cmp -s "$work/tariff-never-answers.expected" "$scripts/tariff-never-answers.expected" ||
  fail "the rewritten .expected is not the script's output"
cmp -s "$work/redirect-second-target-fails.expected" "$scripts/redirect-second-target-fails.expected" ||
  fail "the missing .expected was not written as the script's output"
cmp -s "$work/hangup-as-prompt-ends.expected" "$work/untouched.before" || fail "an unchanged .expected was touched"

rm "$work/broken.call" "$work/broken.expected" "$work/broken.call.actual"
"$hostsim" --examples "$examples" --check "$work" >"$work/check.txt" 2>/dev/null ||
  fail "the folder does not pass after the update: $(cat "$work/check.txt")"
ls "$work"/*.actual >/dev/null 2>&1 && fail "an .actual is left after the update"
exit 0
