#!/usr/bin/env bash
# scripts/check-layers against a small tree of its own: the tree as it should
# be passes; each planted fault, alone, fails with its own message.
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sound tree: a product layer, the wire table, a tool over testhost and a test.
sound() {
  rm -rf "$work/t" && mkdir -p "$work/t"/{core,session,engine,tools/wire,tools/testhost,tools/hostsim,tests/unit,tests/common}
  cd "$work/t" || exit 2
  printf '#pragma once\nstruct tRecord {};\n' >core/scnRecord.h
  printf '#pragma once\n#include "core/scnRecord.h"\nclass tAutoScenarioSession {};\n' >session/scnSession.h
  printf '#pragma once\n' >session/scnCommandRecords.h
  printf '#pragma once\n#include "session/scnSession.h"\nclass tAutoSessionsList {};\n' >engine/scnSessionsList.h
  printf 'target_link_libraries(pincall_session PUBLIC pincall_core)\n' >session/CMakeLists.txt
  printf 'target_link_libraries(pincall_engine PUBLIC pincall_session)\n' >engine/CMakeLists.txt
  printf '#pragma once\nnamespace hs {}\n' >tools/wire/wireRecords.h
  printf '#pragma once\n#include "tools/wire/wireRecords.h"\nnamespace host { class Plugin {}; }\n' >tools/testhost/hostPlugin.h
  printf '#pragma once\n#include "tools/testhost/hostPlugin.h"\nnamespace hs { class Host {}; }\n' >tools/hostsim/hsHost.h
  printf '#include "hsHost.h"\nclass tAutoScenarioSession;\n' >tools/hostsim/hsHost.cpp
  printf '#pragma once\n' >tests/common/testPaths.h
  printf '#include "tests/common/testPaths.h"\n#include "tools/hostsim/hsHost.h"\n#include "engine/scnSessionsList.h"\n' >tests/unit/unitHost.cpp
}

failures=0
sound
if ! out=$("$check" "$work/t" 2>&1); then
  echo "the sound tree fails: $out"
  failures=1
fi

# file | line appended to it | what the check must say
cases=(
  'tests/unit/unitHost.cpp|#include "../common/testPaths.h"|is relative'
  'tests/unit/unitHost.cpp|#include "hsHost.h"|is another folder'"'"'s header'
  'tools/hostsim/hsHost.cpp|#include "hostPlugin.h"|is another folder'"'"'s header'
  'core/scnRecord.h|#include "scnRecord.h"|does not name its layer'
  'core/scnRecord.h|#include "session/scnSession.h"|core may not include session'
  'tools/testhost/hostPlugin.h|#include "tools/hostsim/hsHost.h"|tools/testhost may not include tools/hostsim'
  'tools/wire/wireRecords.h|#include "tests/common/testPaths.h"|tools/wire may not include tests'
  'tools/hostsim/hsHost.h|#include "session/scnCommandRecords.h"|keeps its own record offsets'
  'tests/unit/unitHost.cpp|#include "session/scnCommandRecords.h"|keeps its own record offsets'
  'tools/hostsim/hsHost.h|#include "tools/hostsim/nothing.h"|is no path from the root'
  'core/scnRecord.h|class tAutoSessionsList;|declares tAutoSessionsList of engine ahead'
  'tools/testhost/hostPlugin.h|namespace hs { class Host; }|declares Host of tools/hostsim ahead'
  'tools/newfolder/x.h|#pragma once|has no place in the order'
  'session/scnSession.h|#if defined(_WIN32)|only platform/ asks which system'
  'engine/CMakeLists.txt|target_link_libraries(pincall_engine PUBLIC pincall_core)|pincall_engine links'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$c"
  sound
  mkdir -p "$(dirname "$file")"
  echo "$line" >>"$file"
  if out=$("$check" "$work/t" 2>&1); then
    echo "passes with $line in $file"
    failures=$((failures + 1))
  elif [[ $out != *"$want"* ]]; then
    echo "with $line in $file it says: $out"
    echo "  wanted: $want"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "check-layers: the sound tree passes, ${#cases[@]} planted faults fail"
exit $((failures > 0))
