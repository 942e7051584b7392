#!/usr/bin/env bash
# scripts/test and scripts/stress-check hand the options they do not take themselves to ctest,
# each value after its option, and everything after "--" as it stands; their own options may
# stand among ctest's. CI's .ci/run hands its options to scripts/test's first run the same way. The scripts run in a copy of the tree whose setup, build and ctest are
# stand-ins: the stand-in ctest answers --help as ctest does (the scripts read ctest's options
# from it) and writes down every other command line it is given.
#   CtestOptionsPassOn.sh <repository root> <ctest>
set -euo pipefail
root=$1
real_ctest=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts/lib" "$work/bin" "$work/build" "$work/.ci"
cp "$root/scripts/test" "$root/scripts/stress-check" "$work/scripts/"
cp "$root/.ci/run" "$work/.ci/"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/build-fuzzers"
cp "$root/scripts/lib/command-line.sh" "$work/scripts/lib/"
cp "$root/CMakeLists.txt" "$work/"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/setup-deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
# stress-check pins its busy loops and the tests with taskset: the stand-in runs the command.
printf '#!/bin/sh\nshift 2\nexec "$@"\n' >"$work/bin/taskset"
cat >"$work/bin/ctest" <<CTEST
#!/bin/sh
if [ "\$1" = --help ]; then exec "$real_ctest" --help; fi
printf '[%s]' "\$@" >>"$work/ctest-calls"
echo >>"$work/ctest-calls"
CTEST
chmod +x "$work/scripts/"* "$work/bin/"* "$work/.ci/run"

failed=0
# A script of scripts/ by its name, another by its path in the tree.
path_of() {
  [[ $1 == */* ]] && echo "$1" || echo "scripts/$1"
}

# SCRIPT ARGUMENTS... -- the arguments ctest must end with
expect() {
  local script=$1 expected=$2
  shift 2
  rm -f "$work/ctest-calls"
  local out
  if ! out=$(cd "$work" && PATH="$work/bin:$PATH" "$(path_of "$script")" "$@" 2>&1); then
    echo "$(path_of "$script") $*: failed: $out"
    failed=1
    return
  fi
  local call
  call=$(head -n 1 "$work/ctest-calls" 2>/dev/null || true)
  if [[ $call != *"$expected" ]]; then
    echo "$(path_of "$script") $*: ctest was given $call, not ending with $expected"
    failed=1
  fi
}

# SCRIPT MISTAKE ARGUMENTS...: refused with exit status 2 and the mistake, ctest never run
refuse() {
  local script=$1 mistake=$2
  shift 2
  rm -f "$work/ctest-calls"
  local out status=0
  out=$(cd "$work" && PATH="$work/bin:$PATH" "$(path_of "$script")" "$@" 2>&1) || status=$?
  if [[ $status != 2 || $out != "${script##*/}: $mistake"$'\n'* || -e "$work/ctest-calls" ]]; then
    echo "$(path_of "$script") $*: status $status, said: $out"
    failed=1
  fi
}

expect test '[-LE][heavy][-R][Modbus]' -R Modbus
# Options whose value ctest's help does not show beside them.
expect test '[-LE][heavy][--test-load][3][--tests-information][1,5][-R][x]' --test-load 3 --tests-information 1,5 -R x
# A ctest option's value is ctest's, whatever the script's own options are called.
expect test '[-LE][heavy][-R][--heavy][-E][-h]' -R --heavy -E -h
expect stress-check '[-R][--rounds]' --busy 0 --rounds 1 -R --rounds
refuse test '--sanitize and --tsan exclude each other' --sanitize -R x --tsan
refuse test 'unknown option "--no-such-option"' -R x --no-such-option
expect test '[-L][heavy][-R][Modbus][-V][-j4][--show-only=json-v1]' -R Modbus --heavy -V -j4 --show-only=json-v1
expect test '[-LE][heavy][-LE][gui][--no-such-option][x]' -LE gui -- --no-such-option x
expect test '[-LE][heavy][-LE][gui][-R][x]' --tsan -R x
expect stress-check '[-R][WindowFrames|WindowMoved][-VV]' --rounds 1 --busy 0 --labels '^e2e$' -R 'WindowFrames|WindowMoved' -VV
expect .ci/run '[-LE][heavy][-R][Modbus][-V]' -R Modbus -V
expect .ci/run '[-LE][heavy][-R][--heavy][-E][-h]' -R --heavy -E -h
refuse .ci/run 'unknown option "--heavy"' --heavy
refuse .ci/run 'unexpected argument "Modbus"' -R x Modbus
exit "$failed"
