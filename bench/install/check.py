#!/usr/bin/env python3
"""Checks an installed folder against the payload it was made from: every
file there with the same bytes, and nothing else but the extras named.

    check.py PAYLOAD INSTALLED [EXTRA ...]

Prints one line per fault (at most 20) and exits 1 when there is any.
"""
import filecmp
import os
import sys


def tree(folder):
    found = set()
    for dirpath, _, filenames in os.walk(folder):
        for name in filenames:
            found.add(os.path.relpath(os.path.join(dirpath, name), folder))
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    payload, installed, extras = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    want, got = tree(payload), tree(installed) if os.path.isdir(installed) else set()
    faults = ["missing: " + p for p in sorted(want - got)]
    faults += ["not in the payload: " + p for p in sorted(got - want - extras)]
    faults += ["different bytes: " + p for p in sorted(want & got)
               if not filecmp.cmp(os.path.join(payload, p), os.path.join(installed, p), shallow=False)]
    for fault in faults[:20]:
        print(fault)
    if len(faults) > 20:
        print("... %d faults in all" % len(faults))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
