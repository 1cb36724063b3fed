#!/usr/bin/env bash
# hostsim's command line as an operator uses it: --help, usage errors that
# name the argument and exit 2, script lines that cannot be read as
# FILE:LINE: error: with exit 2, an unreadable catalogue as a warning, and
# the rollout bench: --voice-file (a file or a folder) and --param for every
# call, the voice file linted with the script's catalogue, --csv.
set -uo pipefail
hostsim=$1 examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
run() {  # expected-status args...: stdout in $work/out, stderr in $work/err
  local want=$1
  shift
  "$hostsim" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$want" ] || fail "hostsim $* exited $got, not $want: $(cat "$work/err")"
}

run 0 --help
grep -q '^usage: hostsim' "$work/out" || fail "--help prints no usage"
grep -q -- '--voice-file' "$work/out" || fail "--help does not list --voice-file"
# Options anywhere on the line; every wrong one named.
for wrong in "--frob" "--param X" "--param =1" "--soak many" "--soak-jobs" "--voice-file $work/none.vcs"; do
  # shellcheck disable=SC2086
  run 2 --examples "$examples" $wrong "$examples/sample-call.call"
  first=${wrong%% *}
  grep -q -- "${wrong##* }" "$work/err" || grep -q -- "$first" "$work/err" || fail "$wrong: the error names neither: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$wrong: something ran: $(head -3 "$work/out")"
done
run 2 --examples "$examples"
grep -q 'SCRIPT' "$work/err" || fail "no mode: $(cat "$work/err")"
run 2 --examples "$examples" "$examples/sample-call.call" --update
grep -q -- '--update' "$work/err" || fail "--update without --check: $(cat "$work/err")"

# Script errors: each line that cannot be read, as a compiler says it; nothing runs.
cat >"$work/bad.call" <<'CALL'
at 0
calll anna from 1
at soon
expect heard anna
CALL
run 2 --examples "$examples" "$work/bad.call"
[ -s "$work/out" ] && fail "a script with errors ran: $(head -3 "$work/out")"
grep -q "^$work/bad.call:2: error: unknown command \"calll\" (did you mean call?)" "$work/err" || fail "line 2: $(cat "$work/err")"
grep -q "^$work/bad.call:3: error: a time in seconds was expected, not \"soon\"" "$work/err" || fail "line 3: $(cat "$work/err")"
grep -q "^$work/bad.call:4: error: expected expect heard NAME \"WORDS\"" "$work/err" || fail "line 4: $(cat "$work/err")"
grep -q 'sto[a-z]*\b' "$work/err" && fail "a C++ exception's name: $(cat "$work/err")"

# A catalogue that cannot be read: a warning, and the run goes on.
printf 'catalog none.catalog\nat 0\ncall anna from 1\nrun 5\n' >"$work/nocat.call"
run 0 --examples "$examples" "$work/nocat.call"
grep -q "^$work/nocat.call:1: warning: cannot read the catalogue" "$work/err" || fail "no warning: $(cat "$work/err")"
grep -q '^All expectations held.' "$work/out" || fail "the run did not go on"

# The rollout bench. A new voice file in a folder of its own, a catalogue
# without the words of one of its numbers: the session loads the new file,
# and its lint reports that number.
mkdir "$work/new" "$work/ex"
cp "$examples/Default Scenario.vcs" "$work/new/Default Scenario.vcs"
grep -v '^5	' "$examples/voices.catalog" >"$work/ex/voices.catalog"
printf 'catalog voices.catalog\nat 0\ncall anna from 1\nrun 5\n' >"$work/roll.call"
run 0 --examples "$work/ex/" "$work/roll.call" --voice-file "$work/new"
grep -q "^$work/new/Default Scenario.vcs:[0-9]*: error: voice message 5 (written 5) has no words in the catalogue" "$work/err" ||
  fail "the new file's lint with the script's catalogue: $(cat "$work/err")"
grep -q 'Voice subsystem' "$work/out" && fail "the folder's file was not loaded: $(grep 'Voice subsystem' "$work/out")"
# A file by another name, and one that is not there in the folder.
# The candidate's language menu is "please wait" (voice message 2), the sample's message 1.
sed 's/^0=1,1001/0=2/' "$examples/Default Scenario.vcs" >"$work/new/candidate.vcs"
run 0 --examples "$examples" "$work/roll.call" --voice-file "$work/new/candidate.vcs"
grep -q 'Voice subsystem' "$work/out" && fail "the file given was not loaded: $(grep 'Voice subsystem' "$work/out")"
grep -q '^  10:00:00.000 anna: Пожалуйста, подождите. Please wait$' "$work/out" ||
  fail "anna did not hear the candidate's menu: $(head -3 "$work/out")"
run 0 --examples "$examples" "$work/roll.call" --voice-file "$work/ex"
grep -q 'Voice subsystem(.*Default Scenario.vcs)->FAIL' "$work/out" || fail "a folder without the file: $(grep -c . "$work/out")"
# --param for every call, a non-ASCII value back as it was given.
run 0 --examples "$examples" "$work/roll.call" --param 'VCSFileName=Голос'
grep -q 'Voice subsystem(Голос)->FAIL' "$work/out" || fail "the parameter: $(grep 'Voice subsystem' "$work/out")"

# --csv: one row per service.
run 0 --examples "$examples" "$examples/sample-call.call" --csv "$work/calls.csv"
printf 'service,caller,from,number,granted,billed,payment,end reason\r\n1280,anna,4951234567,74957778899,150,150,1.5000,answered\r\n1281,anna,4951234567,74957778899,200,36,0.3600,answered\r\n' >"$work/want.csv"
cmp -s "$work/calls.csv" "$work/want.csv" || fail "the CSV: $(cat -A "$work/calls.csv")"
exit 0
