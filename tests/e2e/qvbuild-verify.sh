#!/usr/bin/env bash
# qvbuild verify under Wine on the installers qvbuild built: all pass, the
# signed one too, whose signature osslsigncode verify accepts; a copy with
# one byte changed in an entry's data fails, naming the pack and the entry.
#   qvbuild-verify.sh WINE-RUN QVBUILD.exe OXPACK.exe FIXTURE-DIR WORK-DIR
set -euo pipefail
wine_run=$1 qvbuild=$2 oxpack=$3 fixture=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
fail() { echo "qvbuild-verify: $*" >&2; exit 1; }

"$wine_run" "$qvbuild" verify "$fixture/sfx/Setup.exe" || fail "the self-extracting installer does not verify"
"$wine_run" "$qvbuild" verify "$fixture/disks" || fail "the disks do not verify"
"$wine_run" "$qvbuild" verify "$fixture/sfx-signed/Setup.exe" >"$work/signed.log" ||
  fail "the signed self-extracting installer does not verify"
grep -F "signed: a certificate table of" "$work/signed.log" >/dev/null || fail "verify does not see the signature"
osslsigncode verify -CAfile "$fixture/signing/cert.pem" -in "$fixture/sfx-signed/Setup.exe" >"$work/ossl.log" 2>&1 ||
  { cat "$work/ossl.log" >&2; fail "osslsigncode verify rejects the signed installer"; }

# Flips the third byte of the first entry of the pack starting at OFFSET.
damage() {
  local file=$1 offset=$2
  local byte
  byte=$(od -An -tu1 -j $((offset + 18)) -N1 "$file" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$file" bs=1 seek=$((offset + 18)) conv=notrunc status=none
}
expect_failure() {
  local target=$1 pack=$2 entry=$3 log=$work/verify.log
  if "$wine_run" "$qvbuild" verify "$target" >"$log" 2>&1; then fail "a damaged $pack verifies"; fi
  grep -F "$pack: entry '$entry' is damaged" "$log" >/dev/null || { cat "$log" >&2; fail "$pack and $entry are not named"; }
}

# The data pack starts right after the image: at the last "OxPack" header.
cp "$fixture/sfx/Setup.exe" "$work/Setup.exe"
data=$(grep -abo 'OxPack' "$work/Setup.exe" | tail -1 | cut -d: -f1)
damage "$work/Setup.exe" "$data"
expect_failure "$work/Setup.exe" "the data pack appended to Setup.exe" "ゲーム.exe"

# Which entry comes first on disk 2 depends on how much of disk 1 the
# installer itself takes: ask the pack.
cp -r "$fixture/disks" "$work/disks"
first=$("$wine_run" "$oxpack" list --json "$work/disks/disk2/Data2.pak" | sed -n 's/.*"index": 0, "name": "\([^"]*\)".*/\1/p')
[ -n "$first" ] || fail "disk2/Data2.pak lists no first entry"
damage "$work/disks/disk2/Data2.pak" 0
expect_failure "$work/disks" "disk2/Data2.pak" "$first"
echo "qvbuild-verify: sound installers pass, damaged copies fail naming pack and entry"
