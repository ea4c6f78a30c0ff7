#!/usr/bin/env python3
"""Makes a benchmark payload: the same files for the same shape, size and
count on every machine with the same packages, in three kinds of content a
real product carries: program code, text, and media that no codec shrinks.

    payload.py SHAPE MEGABYTES FILES FOLDER

SHAPE is "large" (FILES large files), "small" (FILES small files, in
folders of at most 500), "flat" (the same small files, all in one folder)
or "app" (FILES files laid out like an application: a few large programs
and libraries, media that no codec shrinks, many small resources and
documents in nested folders). FOLDER must not exist yet.
"""
import os
import random
import sys

# Program code is cut from Wine's own Windows DLLs, and text is made by a
# chain of words learnt from the licence texts every Debian system carries:
# real machine code and real word statistics, the same bytes on every
# machine with the same packages.
CODE_FOLDER = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
TEXT_FOLDER = "/usr/share/common-licenses"


class Code:
    def __init__(self):
        self.files = [os.path.join(CODE_FOLDER, n) for n in sorted(os.listdir(CODE_FOLDER)) if n.endswith(".dll")]
        self.sizes = [os.path.getsize(f) for f in self.files]
        self.total = sum(self.sizes)

    def bytes(self, rng, size):
        """size bytes of the DLLs laid end to end, from a place rng chooses."""
        out, at = [], rng.randrange(self.total)
        while size > 0:
            for path, length in zip(self.files, self.sizes):
                if at >= length:
                    at -= length
                    continue
                with open(path, "rb") as f:
                    f.seek(at)
                    out.append(f.read(size))
                size -= len(out[-1])
                at = 0
                if size == 0:
                    break
        return b"".join(out)


class Text:
    def __init__(self):
        words = []
        for name in sorted(os.listdir(TEXT_FOLDER)):
            path = os.path.join(TEXT_FOLDER, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    words += f.read().split()
        # The words that followed each pair of words, in order, repeats kept.
        self.next = {}
        for a, b, c in zip(words, words[1:], words[2:]):
            self.next.setdefault((a, b), []).append(c)
        self.starts = sorted(self.next)

    def bytes(self, rng, size):
        pair = rng.choice(self.starts)
        lines, line, length = [], [], 0
        while length < size:
            following = self.next.get(pair)
            word = rng.choice(following) if following else rng.choice(self.starts)[0]
            pair = (pair[1], word)
            line.append(word)
            length += len(word) + 1
            if sum(map(len, line)) + len(line) > 72:
                lines.append(" ".join(line))
                line = []
        lines.append(" ".join(line))
        return "\r\n".join(lines).encode()[:size]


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
    code, text = Code(), Text()
    makers = {"text": text.bytes, "code": code.bytes, "random": random_bytes}
    os.makedirs(folder)
    for name, kind, size in planners[shape](rng, megabytes * 1024 * 1024, count):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(makers[kind](rng, size))


if __name__ == "__main__":
    main()
