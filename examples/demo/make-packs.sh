#!/usr/bin/env bash
# Makes the demo's packs with oxpack, and its uninstallers with uninstcarry:
#
#   make-packs.sh OXPACK UNINSTCARRY DEMOAPP.exe UNINST.exe OUT-DIR
#
# OUT-DIR/sfx/Setup.pak and OUT-DIR/sfx/Data.pak: the main pack and the data
# pack of the self-extracting installer; OUT-DIR/disks/Setup.pak,
# Data1.pak and Data2.pak: the two-disk installer. The install script
# "Setup.dat" is written here in Shift-JIS with CR LF line ends; each main
# pack's Uninst.exe (also OUT-DIR/LAYOUT/Uninst.exe) carries its script.
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: make-packs.sh OXPACK UNINSTCARRY DEMOAPP.exe UNINST.exe OUT-DIR" >&2
  exit 2
fi
oxpack=$1
uninstcarry=$2
demoapp=$3
uninst=$4
out=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The product's files: entry name, source, destination below the install
# folder. Disk 1 of the two-disk installer takes the first three.
files=(
  "DemoApp.exe|$demoapp|DemoApp.exe"
  "Readme.txt|$here/Readme.txt|Readme.txt"
  "License.txt|$here/License.txt|License.txt"
  "Start.txt|$here/product/Manual/Guide/Start.txt|Manual\\Guide\\Start.txt"
  "Level1.dat|$here/product/Data/Levels/Level1.dat|Data\\Levels\\Level1.dat"
  "Level2.dat|$here/product/Data/Levels/Level2.dat|Data\\Levels\\Level2.dat"
)
# Folder records, each before the files of its folder.
folder_before() {
  case "$1" in
    Start.txt) printf '%s\n' 'D:<INSTALLDIR>Manual\' 'D:<INSTALLDIR>Manual\Guide\' ;;
    Level1.dat) printf '%s\n' 'D:<INSTALLDIR>Data\' 'D:<INSTALLDIR>Data\Levels\' ;;
  esac
}

records=$(mktemp)
trap 'rm -f "$records"' EXIT
total=0
echo 'D:<INSTALLDIR>' >"$records"
for f in "${files[@]}"; do
  IFS='|' read -r name source dest <<<"$f"
  size=$(stat -c %s "$source")
  total=$((total + size))
  folder_before "$name" >>"$records"
  printf 'F:%s=<INSTALLDIR>%s:%s\n' "$name" "$dest" "$size" >>"$records"
done

# Setup.dat for one layout (1: self-extracting, 0: numbered disks).
write_script() {
  local self_extract=$1 target=$2
  {
    cat <<HEADER
ZOVETRIA_DEMO
$total
$self_extract
ZOVETRIA デモ
Zovetria\\Demo
ZOVETRIA プロジェクト
1
0
<PROGRAMFILES>ZOVETRIA Demo
<PROGRAMS>ZOVETRIA デモ\\ZOVETRIA デモ
<INSTALLDIR>DemoApp.exe
<DESKTOP>ZOVETRIA デモ
<INSTALLDIR>DemoApp.exe
<PROGRAMS>ZOVETRIA デモ\\お読みください
<INSTALLDIR>Readme.txt










0
Settings
Language
0
ja
DataFolder
1
<INSTALLDIR>Data\\






<INSTALLDIR>DemoApp.exe
1
ZOVETRIA デモを起動する
HEADER
    cat "$records"
  } | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$target"
}

pack() { "$oxpack" create "$@" >/dev/null; }

# The uninstaller of one layout, carrying the script just written.
carry() {
  local layout=$1
  pack "$out/$layout/Script.pak" "Setup.dat=$out/Setup.dat"
  "$uninstcarry" "$uninst" "$out/$layout/Script.pak" "$out/$layout/Uninst.exe"
}

mkdir -p "$out/sfx" "$out/disks"
cp "$here/Readme.txt" "$here/License.txt" "$here/Picture.jpg" "$out/"

entries=()
for f in "${files[@]}"; do
  IFS='|' read -r name source dest <<<"$f"
  entries+=("$name=$source")
done

write_script 1 "$out/Setup.dat"
carry sfx
pack "$out/sfx/Setup.pak" "Setup.dat=$out/Setup.dat" "Readme.txt=$out/Readme.txt" "License.txt=$out/License.txt" \
  "Picture.jpg=$out/Picture.jpg" "Uninst.exe=$out/sfx/Uninst.exe"
pack "$out/sfx/Data.pak" "${entries[@]}"

write_script 0 "$out/Setup.dat"
carry disks
pack "$out/disks/Setup.pak" "Setup.dat=$out/Setup.dat" "Readme.txt=$out/Readme.txt" "License.txt=$out/License.txt" \
  "Picture.jpg=$out/Picture.jpg" "Uninst.exe=$out/disks/Uninst.exe"
pack "$out/disks/Data1.pak" "${entries[@]:0:3}"
pack "$out/disks/Data2.pak" "${entries[@]:3}"
