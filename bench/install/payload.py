#!/usr/bin/env python3
"""Makes a benchmark payload: the same files for the same shape, size and
count on every machine, in three kinds of content a real product carries.

    payload.py SHAPE MEGABYTES FILES FOLDER

SHAPE is "large" (FILES large files), "small" (FILES small files, in
folders of at most 500), "flat" (the same small files, all in one folder) or "app" (FILES files laid out like an application:
a few large programs and libraries, media that no codec shrinks, many small
resources and documents in nested folders). FOLDER must not exist yet.
"""
import os
import random
import sys

# Bytes of made-up program code: skewed byte values, and pieces of earlier
# code repeated with small changes, as in a real executable.
CODE_TABLE = bytes(
    [0x00] * 64 + [0xFF] * 16 + [0x48, 0x89, 0x8B, 0xE8, 0x0F, 0x83, 0x85, 0xC3] * 8 + list(range(256))[::2] + [0x24] * 16
)[:256]


def text_bytes(rng, words, size):
    if size > 1 << 20:
        return _long(rng, size, lambda r, s: text_bytes(r, words, s))
    out, length = [], 0
    while length < size:
        line = " ".join(rng.choices(words, k=rng.randint(4, 14)))
        out.append(line)
        length += len(line) + 2
    return "\r\n".join(out).encode()[:size]


def code_bytes(rng, size):
    if size > 1 << 20:
        return _long(rng, size, code_bytes)
    out, length = [], 0
    while length < size:
        if out and rng.random() < 0.75:
            piece = out[rng.randrange(len(out))]
            start = rng.randrange(len(piece))
            piece = piece[start : start + rng.randint(16, 512)]
        else:
            piece = rng.randbytes(rng.randint(16, 256)).translate(CODE_TABLE)
        out.append(piece)
        length += len(piece)
        if len(out) > 4096:
            del out[: len(out) // 2]
    return b"".join(out)[:size]


def _long(rng, size, make):
    # Made a megabyte at a time, so memory stays small for any file.
    parts, left = [], size
    while left > 0:
        parts.append(make(rng, min(left, 1 << 20)))
        left -= len(parts[-1])
    return b"".join(parts)


def random_bytes(rng, size):
    return rng.randbytes(size)


def split_sizes(rng, total, count, low, high):
    """count sizes between low and high (relative weights), summing to total."""
    weights = [rng.uniform(low, high) for _ in range(count)]
    scale = total / sum(weights)
    sizes = [max(1, int(w * scale)) for w in weights]
    sizes[-1] += total - sum(sizes)
    return sizes


def plan_large(rng, total, count):
    kinds = ["code", "text", "random"]
    sizes = split_sizes(rng, total, count, 0.5, 1.5)
    return [("big%02d.%s" % (i, {"code": "dll", "text": "txt", "random": "dat"}[kinds[i % 3]]), kinds[i % 3], s)
            for i, s in enumerate(sizes)]


def plan_small(rng, total, count, per_folder=500):
    kinds = ["text", "code", "text", "random"]
    sizes = split_sizes(rng, total, count, 0.05, 2.0)
    plan = []
    for i, s in enumerate(sizes):
        kind = kinds[i % 4]
        ext = {"code": "bin", "text": "txt", "random": "png"}[kind]
        plan.append(("f%03d/file%05d.%s" % (i // per_folder, i, ext), kind, s))
    return plan


def plan_flat(rng, total, count):
    return [(name.split("/")[1], kind, size) for name, kind, size in plan_small(rng, total, count, count)]


def plan_app(rng, total, count):
    # By bytes: 40 % programs and libraries, 30 % media, 30 % resources and documents.
    big = max(2, count // 200)
    media = max(1, count // 10)
    small = max(1, count - big - media)
    plan = []
    for i, s in enumerate(split_sizes(rng, total * 4 // 10, big, 0.2, 1.8)):
        name = "App.exe" if i == 0 else "bin/lib%03d.dll" % i
        plan.append((name, "code", s))
    for i, s in enumerate(split_sizes(rng, total * 3 // 10, media, 0.1, 1.9)):
        plan.append(("media/%s/clip%04d.%s" % (["music", "movies", "pictures"][i % 3], i, ["ogg", "avi", "jpg"][i % 3]),
                     "random", s))
    sections = ["ui", "ui/dialogs", "ui/icons", "locale/ja", "locale/en", "help", "help/topics", "config", "scripts"]
    sized = split_sizes(rng, total - sum(p[2] for p in plan), small, 0.05, 2.0)
    for i, s in enumerate(sized):
        section = sections[i % len(sections)]
        kind = "code" if section in ("ui/icons", "scripts") else "text"
        plan.append(("res/%s/item%05d.%s" % (section, i, "bin" if kind == "code" else "xml"), kind, s))
    return plan


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip())
    shape, megabytes, count, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    planners = {"large": plan_large, "small": plan_small, "flat": plan_flat, "app": plan_app}
    if shape not in planners or megabytes < 1 or count < 1:
        sys.exit("payload.py: shape is large, small, flat or app; size and count at least 1")
    rng = random.Random("%s %d %d" % (shape, megabytes, count))
    words = ["".join(rng.choices("etaoinshrdlucmfwypvbgkjqxz", k=rng.randint(2, 9))) for _ in range(5000)]
    makers = {
        "text": lambda r, s: text_bytes(r, words, s),
        "code": code_bytes,
        "random": random_bytes,
    }
    os.makedirs(folder)
    for name, kind, size in planners[shape](rng, megabytes * 1024 * 1024, count):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(makers[kind](rng, size))


if __name__ == "__main__":
    main()
