# shellcheck shell=bash disable=SC2154  # cli_name and cli_usage are the sourcing script's
# What the scripts' command lines share with the programs': --help and -h print the usage on
# standard output with exit status 0; --version (and -V where the script gives -V no other
# meaning) prints the script's name and the project's version, the one the programs print (the
# top CMakeLists.txt's project version); a mistake is named on standard error with the
# synopsis and exit status 2, before any work starts.
#
# A script sets cli_name (its file's name) and cli_usage (the synopsis, an empty line, the
# details) and sources this file; the functions that answer end the script.

cli_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

cli_version() {
  sed -n 's/^project([A-Za-z0-9_]* VERSION \([0-9.]*\).*/\1/p' "$cli_root/CMakeLists.txt"
}

cli_answer_help() {
  printf '%s' "$cli_usage"
  exit 0
}

cli_answer_version() {
  printf '%s %s\n' "$cli_name" "$(cli_version)"
  exit 0
}

# The mistake, then the synopsis (the usage up to its first empty line), exit status 2.
cli_mistake() {
  printf '%s: %s\n%s\n' "$cli_name" "$1" "${cli_usage%%$'\n\n'*}" >&2
  exit 2
}

cli_unknown_option() { cli_mistake "unknown option \"$1\""; }
# An empty argument names nothing (a file "" is not the current folder): refused as such.
cli_not_empty() {
  [[ -n $1 ]] || cli_mistake "an empty argument"
}
cli_unexpected_argument() {
  cli_not_empty "$1"
  cli_mistake "unexpected argument \"$1\""
}

# A dash and more, but not a negative number: "-v" is an option the script does not know.
cli_is_option() {
  [[ $1 == -?* && ! $1 =~ ^-[0-9.] ]]
}

# OPTION ARGUMENTS-LEFT [VALUE]: the option has its value (the next argument), or the script
# ends; given VALUE, an empty one is none (a script's own option). ctest's options leave it out:
# their values are ctest's to judge.
cli_needs_value() {
  (($2 >= 2)) || cli_mistake "$1 needs a value"
  (($# < 3)) || [[ -n $3 ]] || cli_mistake "$1 needs a value"
}

# OPTION VALUE LOW HIGH: the value is a whole number from LOW to HIGH, or the script ends.
cli_number() {
  if [[ ! $2 =~ ^[0-9]{1,9}$ ]] || ((10#$2 < $3 || 10#$2 > $4)); then
    cli_mistake "$1: expected a number from $3 to $4, got \"$2\""
  fi
}

# ctest's options as its own --help lists them, one a line: the name, then "value" for one that
# takes the next argument as its value, "attached" for one written NAME=VALUE, "flag" otherwise
# (an option listed both ways comes twice). A few take a value that the help does not show:
# --test-load, --overwrite, --submit-index, and --tests-information (-I's long name, its value
# shown only beside -I).
cli_ctest_options() {
  ctest --help | awk '
    BEGIN { valued["--test-load"] = valued["--overwrite"] = valued["--submit-index"] = valued["--tests-information"] = 1 }
    /^  [-\/]/ {
      spec = substr($0, 3)
      cut = index(spec, "= ")
      if (cut) spec = substr(spec, 1, cut - 1)
      count = split(spec, items, ",")
      for (i = 1; i <= count; i++) {
        item = items[i]
        sub(/^ +/, "", item)
        sub(/ +$/, "", item)
        if (!match(item, /^[-\/][^ \[=<]+/)) continue
        rest = substr(item, RLENGTH + 1)
        name = substr(item, 1, RLENGTH)
        print name, (rest ~ /^ / || name in valued ? "value" : rest ~ /^\[?=/ ? "attached" : "flag")
      }
    }'
}

# Fills cli_ctest_known (a name, its kind) from cli_ctest_options, once.
declare -gA cli_ctest_known=()
cli_ctest_read_options() {
  ((${#cli_ctest_known[@]})) && return
  local name kind
  while read -r name kind; do
    [[ -n ${cli_ctest_known[$name]-} && ${cli_ctest_known[$name]} != "$kind" ]] && kind=both
    cli_ctest_known[$name]=$kind
  done < <(cli_ctest_options)
}

# OPTION: ctest takes the argument after OPTION as its value. A script's own loop leaves that
# argument to ctest with it: in "-R --heavy" the pattern is not the script's option.
cli_ctest_value_follows() {
  command -v ctest >/dev/null || return 1
  cli_ctest_read_options
  local kind=${cli_ctest_known[$1]-}
  [[ $1 != *=* && ($kind == value || $kind == both) ]]
}

# Sets cli_ctest to the arguments for ctest when ctest knows every option among them and each
# value follows its option; otherwise names the first mistake and ends the script. After "--"
# every argument goes to ctest as it stands. Without ctest (a machine setup-deps has not yet
# seen) nothing can be checked: the arguments go as they are.
cli_ctest_arguments() {
  cli_ctest=()
  if ! command -v ctest >/dev/null; then
    cli_ctest=("$@")
    return
  fi
  cli_ctest_read_options
  local -n known=cli_ctest_known
  local name kind
  while (($#)); do
    if [[ $1 == -- ]]; then
      shift
      cli_ctest+=("$@")
      return
    fi
    cli_is_option "$1" || cli_unexpected_argument "$1"
    name=${1%%=*}
    kind=${known[$name]-}
    if [[ $1 =~ ^-j[0-9]+$ ]]; then
      kind=flag
    elif [[ -z $kind || ($1 == *=* && $kind != attached && $kind != both) ]]; then
      cli_unknown_option "$1"
    fi
    if [[ ($kind == value || $kind == both) && $1 != *=* ]]; then
      cli_needs_value "$1" $#
      cli_ctest+=("$1" "$2")
      shift 2
    else
      cli_ctest+=("$1")
      shift
    fi
  done
}

# For a script whose every option is ctest's: answers --help, -h and --version wherever an
# option may stand (not as the value of a ctest option before it), then reads the rest as
# cli_ctest_arguments does, into cli_ctest.
cli_ctest_only_arguments() {
  local given=()
  while (($#)); do
    case "$1" in
      -h | --help) cli_answer_help ;;
      --version) cli_answer_version ;;
      --) given+=("$@"); break ;;
      *)
        given+=("$1")
        if (($# > 1)) && cli_ctest_value_follows "$1"; then
          given+=("$2")
          shift
        fi
        ;;
    esac
    shift
  done
  cli_ctest_arguments "${given[@]}"
}
