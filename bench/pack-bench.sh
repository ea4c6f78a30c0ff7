#!/usr/bin/env bash
# The pack writer and reader beside tar on the same files: 10,000 small files
# and one large file, made from the system's own text files. Each command is
# timed best of N; prints a Markdown table and writes a CSV.
#
#   bench/pack-bench.sh [-n RUNS] [-c CPU] [-o CSV] LABEL=OXPACK...
#
#   LABEL=OXPACK  an oxpack program to measure under the name LABEL; give several
#                 (say before=... after=...) to compare builds in one run
#   -n RUNS       best of RUNS (default 3)
#   -c CPU        pin every command to this core
#   -o CSV        the CSV file (default pack-bench.csv)
#
# Every oxpack must write the same pack bytes; the script says so or fails.
set -euo pipefail

Runs=3
Cpu=
Csv=pack-bench.csv
while getopts n:c:o: Option; do
  case $Option in
    n) Runs=$OPTARG ;;
    c) Cpu=$OPTARG ;;
    o) Csv=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  echo "usage: $0 [-n RUNS] [-c CPU] [-o CSV] LABEL=OXPACK..." >&2
  exit 2
fi
Labels=()
Programs=()
for Arg in "$@"; do
  Labels+=("${Arg%%=*}")
  Programs+=("$(realpath "${Arg#*=}")")
done
Csv=$(realpath -m "$Csv")

Pin=()
[ -n "$Cpu" ] && Pin=(taskset -c "$Cpu")

Work=$(mktemp -d "${TMPDIR:-/tmp}/pack-bench.XXXXXX")
trap 'rm -rf "$Work"' EXIT
Sources=(/usr/include /usr/share/doc /usr/share/perl /usr/share/perl5 /usr/lib/python3 /usr/share/man)

# The first 10,000 files of up to Size under the sources, in the order of their paths.
ListFiles() {
  { find "${Sources[@]}" -type f -size "-$1" -size +0 2> /dev/null || true; } | LC_ALL=C sort > "$Work/all.list"
  head -n 10000 "$Work/all.list"
}

# 10,000 files of 1 byte to 8 KiB.
mkdir "$Work/small"
ListFiles 8k > "$Work/small.list"
if [ "$(wc -l < "$Work/small.list")" -lt 10000 ]; then
  echo "$0: fewer than 10,000 small files under ${Sources[*]}" >&2
  exit 1
fi
Index=0
while read -r Path; do
  cp "$Path" "$Work/small/$(printf 'f%05d.dat' $Index)"
  Index=$((Index + 1))
done < "$Work/small.list"

# One file of 117,000,000 bytes: files of up to 64 KiB one after the other.
ListFiles 64k > "$Work/large.list"
while xargs -d '\n' cat < "$Work/large.list"; do :; done 2> /dev/null | head -c 117000000 > "$Work/large.bin" || true

SmallBytes=$(cat "$Work"/small/* | wc -c)
LargeBytes=$(stat -c %s "$Work/large.bin")
echo "set,operation,program,seconds,max_rss_kb,output_bytes,input_bytes" > "$Csv"

# Best <seconds> and the largest resident size over the runs of one command;
# Prepare runs before each timed run, untimed. Output is the file the command
# makes, whose size is recorded.
Measure() {
  local Set=$1 Operation=$2 Program=$3 Prepare=$4 Output=$5
  shift 5
  local Best= Rss=0 Seconds Kb Bytes=
  for _ in $(seq "$Runs"); do
    eval "$Prepare"
    "${Pin[@]}" /usr/bin/time -f '%e %M' "$@" > "$Work/stdout" 2> "$Work/stderr"
    read -r Seconds Kb < <(tail -n 1 "$Work/stderr")
    if [ -z "$Best" ] || awk "BEGIN { exit !($Seconds < $Best) }"; then Best=$Seconds; fi
    [ "$Kb" -gt "$Rss" ] && Rss=$Kb
  done
  [ -n "$Output" ] && Bytes=$(stat -c %s "$Output")
  local Input=$SmallBytes
  [ "$Set" = large ] && Input=$LargeBytes
  echo "$Set,$Operation,$Program,$Best,$Rss,$Bytes,$Input" >> "$Csv"
  printf '| %-5s | %-8s | %-14s | %8s | %9s | %11s |\n' "$Set" "$Operation" "$Program" "$Best" "$Rss" "$Bytes"
}

echo "| set   | step     | program        |  seconds | max RSS KB | output bytes |"
echo "|-------|----------|----------------|----------|------------|--------------|"
cd "$Work/small"
SmallFiles=(*)
for I in "${!Programs[@]}"; do
  Ox=${Programs[$I]}
  Label=${Labels[$I]}
  Measure small create "oxpack $Label" "rm -f $Work/s-$Label.pak" "$Work/s-$Label.pak" \
    "$Ox" create "$Work/s-$Label.pak" -m brenvik "${SmallFiles[@]}"
  Measure small extract "oxpack $Label" "rm -rf $Work/out" "" "$Ox" extract "$Work/s-$Label.pak" -C "$Work/out"
  diff -r -q "$Work/small" "$Work/out" > /dev/null
  Measure large create "oxpack $Label" "rm -f $Work/l-$Label.pak" "$Work/l-$Label.pak" \
    "$Ox" create "$Work/l-$Label.pak" -m brenvik "$Work/large.bin"
  Measure large extract "oxpack $Label" "rm -rf $Work/out" "" "$Ox" extract "$Work/l-$Label.pak" -C "$Work/out"
  cmp -s "$Work/large.bin" "$Work/out/large.bin"
  Measure large cat "oxpack $Label" "" "" "$Ox" cat "$Work/l-$Label.pak" large.bin
  cmp -s "$Work/large.bin" "$Work/stdout"
done
for Level in "" j; do
  Name="tar -c${Level}f"
  Measure small create "$Name" "rm -f $Work/s.tar" "$Work/s.tar" tar "-c${Level}f" "$Work/s.tar" "${SmallFiles[@]}"
  Measure small extract "tar -x${Level}f" "rm -rf $Work/out; mkdir $Work/out" "" tar "-x${Level}f" "$Work/s.tar" -C "$Work/out"
  Measure large create "$Name" "rm -f $Work/l.tar" "$Work/l.tar" tar "-c${Level}f" "$Work/l.tar" -C "$Work" large.bin
  Measure large extract "tar -x${Level}f" "rm -rf $Work/out; mkdir $Work/out" "" tar "-x${Level}f" "$Work/l.tar" -C "$Work/out"
  Measure large cat "tar -x${Level}Of" "" "" tar "-x${Level}Of" "$Work/l.tar" large.bin
done

for Set in s l; do
  for Label in "${Labels[@]}"; do
    if ! cmp -s "$Work/$Set-${Labels[0]}.pak" "$Work/$Set-$Label.pak"; then
      echo "$0: $Label wrote other bytes than ${Labels[0]}" >&2
      exit 1
    fi
  done
done
echo
echo "Inputs: $SmallBytes bytes in 10,000 small files, $LargeBytes bytes in one large file."
echo "Every oxpack wrote the same pack bytes. CSV: $Csv"
