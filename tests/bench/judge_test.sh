#!/usr/bin/env bash
# bench/judge over small stand-in programs: what each case's programs print and how they
# end, against the closing line, the exit status and the verdict lines it must give.
# Usage: judge_test.sh <source root>
set -uo pipefail
root=${1:?source root}
judge="$root/bench/judge"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A program named $1 that prints $2 (printf format, so \n works) and exits with $3.
program() {
  printf '#!/usr/bin/env bash\nprintf %q\nexit %s\n' "$2" "$3" >"$work/$1"
  chmod +x "$work/$1"
}

# The ratios a program must print, by program name, for the next check only.
declare -A lists=()

# check <case> <env assignment or -> <expected closing line> <expected status> <expected
# lines, one per argument>... ; the programs are every bench_* made for the case, each with
# its list from lists when it has one.
check() {
  local name=$1 env=$2 closing=$3 status=$4
  shift 4
  local output got args=() p
  for p in "$work"/bench_*; do
    if [ -n "${lists[$(basename "$p")]+set}" ]; then
      args+=("$p=${lists[$(basename "$p")]}")
    else
      args+=("$p")
    fi
  done
  lists=()
  if [ "$env" = "-" ]; then
    output=$("$judge" "${args[@]}" 2>&1)
  else
    output=$(env "$env" "$judge" "${args[@]}" 2>&1)
  fi
  got=$?
  local last
  last=$(printf '%s\n' "$output" | tail -n 1)
  if [ "$last" != "$closing" ] || [ "$got" -ne "$status" ]; then
    echo "FAIL $name: got \"$last\" (status $got), wanted \"$closing\" (status $status)"
    printf '%s\n' "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
  local wanted
  for wanted in "$@"; do
    if ! printf '%s\n' "$output" | grep -qxF -- "$wanted"; then
      echo "FAIL $name: no line \"$wanted\""
      printf '%s\n' "$output" | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  done
  rm -f "$work"/bench_*
}

# Every ratio within its goal, goals of two decimals read as written.
program bench_a 'some table\nratio a_time 1.10 goal <= 1.15\nratio a_bytes 0.80 goal <= 0.8\n' 0
check "all within" - "bench: 2 ratios within goal, 0 over, 0 not measured" 0 \
  "ratio a_time 1.10 goal <= 1.15" "ratio a_bytes 0.80 goal <= 0.8"

# A ratio over its goal fails the run.
program bench_a 'ratio a_time 1.16 goal <= 1.15\n' 0
program bench_b 'ratio b_time 0.50 goal <= 3.0\n' 0
check "one over" - "bench: 1 ratios within goal, 1 over, 0 not measured" 1 \
  "ratio a_time 1.16 goal <= 1.15  OVER"

# A goal from the environment replaces the program's own, both ways.
program bench_a 'ratio a_time 0.90 goal <= 1.0\n' 0
check "tighter goal" VELMOR_BENCH_GOAL_a_time=0.5 \
  "bench: 0 ratios within goal, 1 over, 0 not measured" 1 \
  "ratio a_time 0.90 goal <= 0.5 (goal from VELMOR_BENCH_GOAL_a_time)  OVER"
program bench_a 'ratio a_time 1.90 goal <= 1.0\n' 0
check "looser goal" VELMOR_BENCH_GOAL_a_time=2 \
  "bench: 1 ratios within goal, 0 over, 0 not measured" 0
program bench_a 'ratio a_time 0.90 goal <= 1.0\n' 0
check "goal that is no number" VELMOR_BENCH_GOAL_a_time=fast \
  "bench: 0 ratios within goal, 0 over, 1 not measured" 1

# A side that failed reaches the summary and fails the run.
program bench_a 'ratio a_time 0.90 goal <= 1.0\nno ratio: a_bytes: peer read 10 of 20 rows\n' 0
check "no ratio" - "bench: 1 ratios within goal, 0 over, 1 not measured" 1 \
  "no ratio: a_bytes: peer read 10 of 20 rows"

# A program that crashed after some ratios, one that printed none, and one that is missing.
program bench_a 'ratio a_time 0.90 goal <= 1.0\n' 139
program bench_b 'only a table\n' 0
check "crashed and silent" - "bench: 1 ratios within goal, 0 over, 2 not measured" 1 \
  "no ratio: bench_a: the program failed (exit status 139)" \
  "no ratio: bench_b: the program printed no ratio"
output=$("$judge" "$work/bench_missing")
if [ $? -eq 0 ] || ! printf '%s\n' "$output" | grep -qxF "no ratio: bench_missing: no such benchmark program"; then
  echo "FAIL missing program: $output"
  failures=$((failures + 1))
fi

# A ratio a program must print and left out fails the run; one it printed as "no ratio"
# counts once; a program with an empty list has not said what it measures.
program bench_a 'ratio a_time 0.90 goal <= 1.0\nno ratio: a_rss: velmor made no pages\n' 0
program bench_b 'ratio b_time 0.50 goal <= 3.0\n' 0
lists[bench_a]=a_time,a_bytes,a_rss
lists[bench_b]=b_time
check "a ratio left out" - "bench: 2 ratios within goal, 0 over, 2 not measured" 1 \
  "no ratio: a_bytes: bench_a did not print it" "no ratio: a_rss: velmor made no pages"
program bench_a 'ratio a_time 0.90 goal <= 1.0\n' 0
lists[bench_a]=
check "no list" - "bench: 1 ratios within goal, 0 over, 1 not measured" 1 \
  "no ratio: bench_a: no list of the ratios it must print"
# A name that is the start of another is not taken for it.
program bench_a 'ratio a_time_warm 0.90 goal <= 1.0\n' 0
lists[bench_a]=a_time
check "a longer name" - "bench: 1 ratios within goal, 0 over, 1 not measured" 1 \
  "no ratio: a_time: bench_a did not print it"

# A ratio line that cannot be read is not taken for a good figure.
program bench_a 'ratio a_time nan goal <= 1.0\n' 0
check "unreadable" - "bench: 0 ratios within goal, 0 over, 1 not measured" 1 \
  "no ratio: unreadable line: ratio a_time nan goal <= 1.0"

[ "$failures" -eq 0 ]
