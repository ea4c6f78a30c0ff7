#!/usr/bin/env bash
# The Windows qvbuild under Wine and the Linux qvbuild build the same bytes
# from one project, in different folders, given the same SOURCE_DATE_EPOCH.
#   qvbuild-same-bytes.sh WINE-RUN QVBUILD.exe LINUX-QVBUILD PROJECT.toml WORK-DIR
set -euo pipefail
wine_run=$1 windows=$2 linux=$3 project=$4 work=$5
rm -rf "$work" && mkdir -p "$work/windows" "$work/linux"
export SOURCE_DATE_EPOCH=1700000000
(cd "$work/windows" && "$wine_run" "$windows" build "$project" -o out >/dev/null)
(cd "$work/linux" && "$linux" build "$project" -o out >/dev/null)
cmp "$work/windows/out/Setup.exe" "$work/linux/out/Setup.exe"
echo "qvbuild-same-bytes: Windows and Linux builds of $project are identical"
