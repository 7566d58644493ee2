#!/usr/bin/env bash
# Runs the played test entries twice, once on quiet processors and once with
# each entry on one processor shared with a full load (busy loops on that
# same processor), each run writing the course it took (VELMORA_COURSE_LOG:
# the screens, days, purse and level at every tick they change, and the
# frame whenever the screens change); then compares the two: a played road
# steps by ticks and waits for what it needs, so both must be equal.
#
#   scripts/compare-courses.sh [build folder] [ctest regex]
#
#   build folder  a configured build with the tests built (default build/ci)
#   ctest regex   the entries (default: the played, road, balloon, hint,
#                 first days, power-up and redraw entries; COURSE_CAMPAIGNS=1
#                 adds the campaigns)
#
# Environment:
#   COURSE_CORES  the processors to use, one entry on each at a time
#                 (default "2 3 4 5 6 7")
#   COURSE_LOAD   busy loops beside each loaded entry (default 2)
#   COURSE_OUT    where the runs' courses and logs go (default
#                 <build folder>/courses)
#   COURSE_TIMEOUT  the seconds an entry may take (default 10800; the
#                 entries' own CTest limits guard CI, and a loaded entry runs
#                 three times slower)
#   COURSE_RUNS   the runs to make before comparing (default "quiet loaded";
#                 "loaded" compares a new loaded run with the quiet run kept
#                 in COURSE_OUT)
#
# Each entry writes its courses into a folder of its own. Exit status 0 when
# every entry passed in both runs, wrote at least one course file in each,
# and every course file is the same in both; the differences are printed
# otherwise.
set -u

build=${1:-build/ci}
regex=${2:-}
if [[ -z "$regex" ]]; then
  entries='played|road|balloon|hint_road|first_days|first_days_view|power_up|redraw_play'
  regex="^velmora_($entries)_tests(_[0-9]+)?\$"
  [[ "${COURSE_CAMPAIGNS:-0}" == 1 ]] && regex="^(velmora_($entries)_tests(_[0-9]+)?|velmora_campaign_.*)\$"
fi
read -r -a cores <<<"${COURSE_CORES:-2 3 4 5 6 7}"
load=${COURSE_LOAD:-2}
limit=${COURSE_TIMEOUT:-10800}
out=${COURSE_OUT:-$build/courses}

if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
  echo "no configured build in $build" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

mapfile -t entries < <(ctest --test-dir "$build" -N -R "$regex" | sed -n 's/^ *Test *#[0-9]*: *//p')
if [[ ${#entries[@]} -eq 0 ]]; then
  echo "no test entry matches $regex" >&2
  exit 2
fi

# entry_command <entry>: how CTest runs the entry, NUL-separated: its
# folder, its environment (NAME=VALUE), its command.
entry_command() {
  ctest --test-dir "$build" --show-only=json-v1 -R "^$1\$" | python3 -c '
import json, sys
test = json.load(sys.stdin)["tests"][0]
props = {p["name"]: p["value"] for p in test.get("properties", [])}
fields = [props.get("WORKING_DIRECTORY", ".")] + props.get("ENVIRONMENT", []) + test["command"]
sys.stdout.write("".join(f + "\0" for f in fields))'
}

busy=()
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  busy=()
}
trap stop_load EXIT

# run <name> <loaded 0|1>: every entry on a processor of its own, the
# processors taken in turn as entries end.
run() {
  local name=$1 loaded=$2
  local folder="$out/$name"
  rm -rf "$folder"
  mkdir -p "$folder/course" "$folder/log"
  if [[ "$loaded" == 1 ]]; then
    for core in "${cores[@]}"; do
      for ((i = 0; i < load; ++i)); do
        taskset -c "$core" bash -c 'while :; do :; done' &
        busy+=($!)
      done
    done
  fi
  declare -A running=()
  local started=$SECONDS
  for entry in "${entries[@]}"; do
    local core=""
    while [[ -z "$core" ]]; do
      for c in "${cores[@]}"; do
        if [[ -z "${running[$c]:-}" ]] || ! kill -0 "${running[$c]}" 2>/dev/null; then
          [[ -n "${running[$c]:-}" ]] && wait "${running[$c]}" 2>/dev/null
          core=$c
          break
        fi
      done
      [[ -z "$core" ]] && sleep 1
    done
    (
      # The entry as CTest would run it, but under this script's own limit:
      # an entry's TIMEOUT is CI's guard, and the loaded run is slower.
      mapfile -d '' -t how < <(entry_command "$entry")
      cd "${how[0]}" &&
        VELMORA_COURSE_LOG="$folder/course/$entry" timeout "$limit" taskset -c "$core" env "${how[@]:1}" \
          >"$folder/log/$entry.log" 2>&1
      echo $? >"$folder/log/$entry.rc"
    ) &
    running[$core]=$!
  done
  wait "${running[@]}" 2>/dev/null
  stop_load
  echo "$name run: $((SECONDS - started)) s"
}

for name in ${COURSE_RUNS:-quiet loaded}; do
  run "$name" "$([[ $name == loaded ]] && echo 1 || echo 0)"
done

# outcome <exit status>
outcome() {
  case $1 in
    0) echo passed ;;
    124) echo "timed out ($limit s)" ;;
    *) echo "failed ($1)" ;;
  esac
}

status=0
for entry in "${entries[@]}"; do
  q=$(cat "$out/quiet/log/$entry.rc" 2>/dev/null || echo "?")
  l=$(cat "$out/loaded/log/$entry.rc" 2>/dev/null || echo "?")
  printf '%-40s quiet %s  loaded %s\n' "$entry" "$(outcome "$q")" "$(outcome "$l")"
  [[ "$q" == 0 && "$l" == 0 ]] || status=1
  # An entry that wrote no course compared nothing: it was not driven.
  for name in quiet loaded; do
    if [[ -z "$(ls -A "$out/$name/course/$entry" 2>/dev/null)" ]]; then
      echo "$entry wrote no course in the $name run"
      status=1
    fi
  done
done

quiet_files=$(cd "$out/quiet/course" && find . -type f | sort)
loaded_files=$(cd "$out/loaded/course" && find . -type f | sort)
if [[ "$quiet_files" != "$loaded_files" ]]; then
  echo "the runs wrote different course files:"
  diff <(echo "$quiet_files") <(echo "$loaded_files")
  status=1
fi
for file in $quiet_files; do
  lines=$(wc -l <"$out/quiet/course/$file")
  if cmp -s "$out/quiet/course/$file" "$out/loaded/course/$file"; then
    printf '%-70s same course (%s lines)\n' "${file#./}" "$lines"
  else
    printf '%-70s DIFFERENT courses:\n' "${file#./}"
    diff "$out/quiet/course/$file" "$out/loaded/course/$file" | head -20
    status=1
  fi
done
exit $status
