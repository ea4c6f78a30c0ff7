#!/usr/bin/env bash
# Build time and output size of qvbuild beside makensis (Debian's nsis) on
# the same payload of a few hundred MB, in one run. A benchmark, not a test.
#
#   bench/qvbuild-vs-makensis.sh [QVBUILD] [WORK-DIR] [MB]
#
# QVBUILD defaults to build/native/tools/qvbuild/qvbuild (its installer and
# uninstaller come from build/win64, so run `make build` first); WORK-DIR to
# build/bench-installers; MB, the payload's size, to 300. The payload is made
# once, the same on every machine: a third text (made-up words), a third
# program code (the host's /usr/lib, taken in name order), a third random
# bytes that no codec can shrink.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qvbuild=$(realpath "${1:-$root/build/native/tools/qvbuild/qvbuild}")
work=${2:-$root/build/bench-installers}
mb=${3:-300}
command -v makensis >/dev/null || { echo "makensis is missing: run scripts/bootstrap" >&2; exit 1; }
mkdir -p "$work"
work=$(realpath "$work")
payload=$work/payload

if [ ! -f "$payload/.done-$mb" ]; then
  rm -rf "$payload"
  mkdir -p "$payload/text" "$payload/code" "$payload/random"
  python3 - "$payload" "$mb" <<'PY'
import os, random, sys
root, mb = sys.argv[1], int(sys.argv[2])
part = mb * 1024 * 1024 // 3
rng = random.Random(13)
words = ["".join(rng.choice("etaoinshrdlucmfwypvbgkjqxz") for _ in range(rng.randint(2, 9))) for _ in range(5000)]
size, n = 0, 0
while size < part:
    lines = []
    for _ in range(20000):
        lines.append(" ".join(rng.choice(words) for _ in range(rng.randint(4, 14))))
    data = ("\n".join(lines) + "\n").encode()
    with open(os.path.join(root, "text", "doc%03d.txt" % n), "wb") as f:
        f.write(data)
    size += len(data); n += 1
size, n = 0, 0
for dirpath, dirnames, filenames in sorted(os.walk("/usr/lib/x86_64-linux-gnu")):
    dirnames.sort()
    for name in sorted(filenames):
        path = os.path.join(dirpath, name)
        if size >= part or not os.path.isfile(path) or os.path.islink(path) or not (".so" in name):
            continue
        data = open(path, "rb").read()
        if len(data) > 64 * 1024 * 1024:
            continue
        with open(os.path.join(root, "code", "lib%04d.bin" % n), "wb") as f:
            f.write(data)
        size += len(data); n += 1
for n in range(part // (8 * 1024 * 1024)):
    with open(os.path.join(root, "random", "blob%02d.bin" % n), "wb") as f:
        f.write(rng.randbytes(8 * 1024 * 1024))
PY
  touch "$payload/.done-$mb"
fi
bytes=$(du -sb --exclude='.done-*' "$payload" | cut -f1)
files=$(find "$payload" -type f ! -name '.done-*' | wc -l)
echo "payload: $files files, $((bytes / 1024 / 1024)) MB in $payload"

results=$work/results.txt
: >"$results"
run() {  # NAME OUTPUT COMMAND...
  local name=$1 output=$2
  shift 2
  rm -rf "$output"
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
  end=$(date +%s.%N)
  local size
  size=$(du -sb "$output" | cut -f1)
  awk -v n="$name" -v t="$(awk "BEGIN { print $end - $start }")" -v s="$size" -v b="$bytes" \
    'BEGIN { printf "%-22s %8.1f s %12d bytes %6.1f%%\n", n, t, s, 100 * s / b }' | tee -a "$results"
}

for method in quorrel brenvik auto; do
  cat >"$work/$method.toml" <<TOML
[product]
id = "BENCH"
name = "Bench"
[install]
method = "$method"
[[files]]
source = "payload/text"
destination = '<INSTALLDIR>text\\'
[[files]]
source = "payload/code"
destination = '<INSTALLDIR>code\\'
[[files]]
source = "payload/random"
destination = '<INSTALLDIR>random\\'
TOML
  run "qvbuild-$method" "$work/qv-$method" "$qvbuild" build "$work/$method.toml" -o "$work/qv-$method"
done
for compressor in zlib "/SOLID lzma"; do
  tag=$(echo "$compressor" | tr -d '/ ' | tr 'A-Z' 'a-z')
  cat >"$work/$tag.nsi" <<NSI
SetCompressor $compressor
Name "Bench"
OutFile "$work/nsis-$tag.exe"
InstallDir "\$PROGRAMFILES\\Bench"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR\\text"
  File /r "$payload/text/*"
  SetOutPath "\$INSTDIR\\code"
  File /r "$payload/code/*"
  SetOutPath "\$INSTDIR\\random"
  File /r "$payload/random/*"
SectionEnd
NSI
  run "makensis-$tag" "$work/nsis-$tag.exe" makensis -V1 "$work/$tag.nsi"
done
echo "results in $results"
