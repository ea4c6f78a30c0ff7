#!/usr/bin/env bash
# oxpack.exe under Wine, once through each area: version and usage, a pack
# made with every method and read back, a Shift-JIS name, a refused name, a
# damaged pack, and the raw codec commands.
set -euo pipefail
wine_run=$1
exe=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Wine turns the command line into UTF-16 by the locale.
export LC_ALL=C.UTF-8

ox() { "$wine_run" "$exe" "$@"; }
passed=0
failed=0
check() {  # check NAME COMMAND... : the command must succeed
  local name=$1
  shift
  if "$@" >/dev/null; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name" >&2; fi
}
exit_is() {  # exit_is CODE COMMAND...
  local want=$1 got=0
  shift
  "$@" >/dev/null 2>&1 || got=$?
  [ "$got" = "$want" ] || { echo "exit $got, expected $want: $*" >&2; return 1; }
}

check "--version" bash -c "'$wine_run' '$exe' --version | grep -q '^oxpack '"
check "unknown command exits 2" exit_is 2 ox frobnicate
check "missing pack exits 1" exit_is 1 ox list missing.pak

for i in $(seq 1 400); do echo "line $i of a text that repeats itself"; done > text.txt
head -c 3000 /dev/urandom > noise.bin
for method in store quorrel brenvik not brenvik-le brenvik-mini; do
  check "create -m $method" ox create "$method.pak" -m "$method" text.txt noise.bin
  check "verify $method" ox verify "$method.pak"
  rm -rf out
  check "extract $method" ox extract "$method.pak" -C out
  check "round trip $method" cmp -s out/text.txt text.txt
  check "round trip noise $method" cmp -s out/noise.bin noise.bin
done
# add and delete rename a finished copy over the pack, create over an old one.
check "add" ox add brenvik.pak "extra.txt=text.txt"
check "delete" ox delete brenvik.pak noise.bin
check "create over an old pack" ox create store.pak text.txt
check "list after add and delete" bash -c "'$wine_run' '$exe' list --json brenvik.pak | grep -c '\"deleted\": true' | grep -q '^1$'"
check "no temporary files left" bash -c "! ls | grep -q oxtmp"
check "list --json" bash -c "'$wine_run' '$exe' list --json quorrel.pak | grep -q '\"comp\": 1'"
check "cat" bash -c "'$wine_run' '$exe' cat brenvik.pak TEXT.TXT | cmp -s - text.txt"

# 表 ends in the byte 0x5C in Shift-JIS, a backslash to a careless reader.
check "create with a Japanese name" ox create j.pak "表.txt=text.txt"
rm -rf out
check "extract a Japanese name" ox extract j.pak -C out
check "Japanese name round trip" cmp -s "out/表.txt" text.txt

# A pack with one entry of the 4-byte name $1 (a printf format) and no CRCs:
# header, 16 data bytes, one record.
crafted_pack() {
  printf 'OxPack\x00\x03\x10\x00\x00\x00\x01\x00\x00\x00'
  printf 'payload!\x00\x00\x00\x00\x00\x00\x00\x00'
  printf "$1"; printf '\x00%.0s' $(seq 1 20)                # Name (21 bytes) and Ext (3)
  printf '\x00\x00\x00\x00\x08\x00\x00\x00\x08\x00\x00\x00'  # Offset, Size, DSize
  printf '\x00%.0s' $(seq 1 14)                              # Comp, IsCrc, Crc, Time, pack CRC
}
crafted_pack '..\\x' > crafted.pak
rm -rf out
check "a climbing name is refused" exit_is 1 ox extract crafted.pak -C out
check "nothing written for it" test ! -e x -a ! -e out/x
# Windows' converter makes "・" of a lead byte with no trail byte, where it
# could meet another entry's name.
crafted_pack 'lon\x81' > lone.pak
rm -rf out
check "a name that is not Shift-JIS is refused" exit_is 1 ox extract lone.pak -C out
check "nothing written for it" test -z "$(ls out)"

cp brenvik.pak damaged.pak
printf '\xff' | dd of=damaged.pak bs=1 seek=40 conv=notrunc 2>/dev/null
check "a damaged pack fails verify" exit_is 1 ox verify damaged.pak

check "compress" ox compress --codec 1 text.txt text.z
size=$(stat -c %s text.txt)
check "decompress" ox decompress --codec 3 --size "$size" text.z text.out
check "codec round trip" cmp -s text.out text.txt

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
