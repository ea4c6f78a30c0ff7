#!/usr/bin/env python3
"""Prints the results of bench/install/run as one table per payload, with
each of our installers' install time beside every peer's and a plain
copy's, and its build time beside makensis of the same compression class;
then our silent installers against the goals.

    report.py RESULTS.csv               the tables, in Markdown
    report.py --plot-data RESULTS.csv   install times, a line per payload, for plot.gp
"""
import csv
import sys

PEERS = ["nsis-zlib", "nsis-bzip2", "nsis-lzma", "wixl-msi", "xcopy"]
# makensis of the same class: stored, LZ, block-sorting.
BUILD_PEER = {"qvbuild-store": "nsis-none", "qvbuild-quorrel": "nsis-zlib", "qvbuild-brenvik": "nsis-bzip2"}
# The goals: an install within 1.5x of NSIS with zlib for a stored or LZ
# payload and of NSIS with bzip2 for the block-sorting codec; a build within
# 1x of makensis of the same class.
INSTALL_GOAL = {"qvbuild-store": "nsis-zlib", "qvbuild-quorrel": "nsis-zlib", "qvbuild-brenvik": "nsis-bzip2"}
INSTALL_LIMIT, BUILD_LIMIT = 1.5, 1.0
# The pace (the rate of files over the last 40 % of an install beside the
# first) of fewer files than this tells nothing about a cost per file.
PACE_FILES = 100


def number(text):
    return float(text) if text else None


def ratio(ours, theirs):
    return "%.2fx" % (ours / theirs) if ours and theirs else "-"


def payloads(rows):
    order = []
    for row in rows:
        key = (row["shape"], row["files"], row["bytes"])
        if key not in order:
            order.append(key)
    return order


def label(key):
    shape, files, size = key
    return "%s: %s files, %.0f MB" % (shape, "{:,}".format(int(files)), int(size) / 1e6)


def of(rows, key):
    return [r for r in rows if (r["shape"], r["files"], r["bytes"]) == key]


def installs(mine):
    return {r["installer"]: number(r["install_s"]) for r in mine if r["check"] == "ok"}


def table(rows, key):
    mine = of(rows, key)
    install = installs(mine)
    build = {r["installer"]: number(r["build_s"]) for r in mine}
    loads = sorted(float(r["load"]) for r in mine)
    print("\n### %s (load %.1f to %.1f)\n" % (label(key), loads[0], loads[-1]))
    print("| installer | build | size | install | pace | " + " | ".join("x " + p for p in PEERS) +
          " | build x makensis |")
    print("|---|---:|---:|---:|---:|" + "---:|" * len(PEERS) + "---:|")
    for r in mine:
        name = r["installer"]
        took = install.get(name)
        shown = "%.1f s" % took if took else r["check"] + (" after %s s" % r["install_s"])
        size = int(r["size"])
        cells = [name, "%.1f s" % build[name] if build[name] else "-",
                 "{:,} ({:.0f} %)".format(size, 100 * size / int(r["bytes"])), shown,
                 (r.get("pace") or "-") if int(r["files"]) >= PACE_FILES else "-"]
        ours = name.startswith(("qvbuild-", "wizard-"))
        cells += [ratio(took, install.get(p)) if ours else "" for p in PEERS]
        peer = BUILD_PEER.get("qvbuild-" + name.split("-", 1)[1]) if ours else None
        cells.append(ratio(build[name], build.get(peer)) + " " + peer if peer else "")
        print("| " + " | ".join(cells) + " |")


def verdict(ours, theirs, peer, limit):
    if not ours or not theirs:
        return "- (no %s)" % peer if ours else "-"
    return "%.2fx %s: %s" % (ours / theirs, peer, "met" if ours <= limit * theirs else "missed")


def goals(rows):
    print("\n### Goals\n")
    print("| payload | ours | install x peer (goal <= %.1fx) | build x makensis (goal <= %.1fx) |"
          % (INSTALL_LIMIT, BUILD_LIMIT))
    print("|---|---|---|---|")
    for key in payloads(rows):
        mine = of(rows, key)
        install = installs(mine)
        build = {r["installer"]: number(r["build_s"]) for r in mine}
        for name in INSTALL_GOAL:
            if name not in build:
                continue
            peer, build_peer = INSTALL_GOAL[name], BUILD_PEER[name]
            print("| %s | %s | %s | %s |" % (label(key), name,
                                              verdict(install.get(name), install.get(peer), peer, INSTALL_LIMIT),
                                              verdict(build[name], build.get(build_peer), build_peer, BUILD_LIMIT)))


def plot_data(rows):
    names = []
    for r in rows:
        if r["installer"] not in names:
            names.append(r["installer"])
    print("payload " + " ".join(names))
    for key in payloads(rows):
        cells = []
        for name in names:
            found = [r for r in rows if (r["shape"], r["files"], r["bytes"]) == key and r["installer"] == name]
            good = found and found[0]["check"] == "ok"
            cells.append(found[0]["install_s"] if good else "NaN")
        print('"%s" %s' % (label(key), " ".join(cells)))


def main():
    args = sys.argv[1:]
    plot = args[:1] == ["--plot-data"]
    if plot:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__.strip())
    with open(args[0], newline="") as f:
        rows = list(csv.DictReader(f))
    if plot:
        plot_data(rows)
        return
    for key in payloads(rows):
        table(rows, key)
    goals(rows)


if __name__ == "__main__":
    main()
