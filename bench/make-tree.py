#!/usr/bin/env python3
"""Writes a benchmark tree of duplicate and near-duplicate files.

  make-tree.py DIR [--shape X|Y|Z|W|E] [--files N] [--gib G] [--large K]
               [--large-mib LO-HI] [--cap-mib C] [--max-bytes B] [--one-size B]
               [--empty] [--copies F] [--seed S]

Shapes (each flag given afterwards overrides the shape's value):
  X  200,000 files, 4.4 GiB, four files of 50-200 MiB, 15% in groups of
     2-30 copies, near twins (one byte different at the start or the end)
  Y  60,000 files, 1.7 GiB, no file over 32 MiB
  Z  1,000,000 files of 1-100 bytes, 10% duplicated
  W  100,000 distinct files of 8 bytes (one size)
  E  200,000 empty files
Without --shape: X. The same arguments always write the same tree.
"""
import argparse
import os
import random

SHAPES = {
    "X": dict(files=200000, gib=4.4, large=4, large_mib="50-200", cap_mib=32, copies=0.15, twins=0.03),
    "Y": dict(files=60000, gib=1.7, large=0, large_mib="50-200", cap_mib=32, copies=0.15, twins=0.03),
    "Z": dict(files=1000000, gib=0, max_bytes=100, copies=0.10, twins=0.0),
    "W": dict(files=100000, gib=0, one_size=8, copies=0.0, twins=0.0),
    "E": dict(files=200000, gib=0, empty=True, copies=0.0, twins=0.0),
}


class Pool:
    """Random bytes to cut files from: slices at different offsets differ."""

    def __init__(self, rng, size):
        self.data = rng.randbytes(size)
        self.rng = rng

    def take(self, size):
        if size <= len(self.data):
            start = self.rng.randrange(0, len(self.data) - size + 1)
            return self.data[start:start + size]
        parts = []
        while size > 0:
            part = self.take(min(size, len(self.data) // 2))
            parts.append(part)
            size -= len(part)
        return b"".join(parts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--shape", choices=sorted(SHAPES), default="X")
    parser.add_argument("--files", type=int)
    parser.add_argument("--gib", type=float, help="total size of the ordinary files")
    parser.add_argument("--large", type=int, help="number of large files")
    parser.add_argument("--large-mib", help="size range of the large files, LO-HI")
    parser.add_argument("--cap-mib", type=float, help="largest ordinary file")
    parser.add_argument("--max-bytes", type=int, help="sizes 1..B bytes instead of --gib")
    parser.add_argument("--one-size", type=int, help="every file this many bytes, all distinct")
    parser.add_argument("--empty", action="store_true", help="every file empty")
    parser.add_argument("--copies", type=float, help="share of files that are exact copies")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    shape = dict(large=0, large_mib="50-200", cap_mib=32, max_bytes=None, one_size=None, empty=False, twins=0.0)
    shape.update(SHAPES[args.shape])
    for key in ("files", "gib", "large", "large_mib", "cap_mib", "max_bytes", "one_size", "copies"):
        value = getattr(args, key)
        if value is not None:
            shape[key] = value
    if args.empty:
        shape["empty"] = True

    rng = random.Random(args.seed)
    files = shape["files"]
    folder_count = max(1, min(2000, files // 100))
    folders = [os.path.join(args.dir, "d%03d" % (i // 10), "s%02d" % (i % 10)) for i in range(folder_count)]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    pool = Pool(rng, 64 << 20) if not shape["empty"] else None

    def write(n, content):
        with open(os.path.join(rng.choice(folders), "f%07d.bin" % n), "wb") as out:
            out.write(content)

    n = 0
    lo, hi = (int(x) for x in shape["large_mib"].split("-"))
    for _ in range(shape["large"]):
        content = pool.take(rng.randint(lo, hi) << 20)
        write(n, content)
        n += 1
        if rng.random() < 0.5:  # a copy of a large file
            write(n, content)
            n += 1

    if shape["empty"]:
        for i in range(n, files):
            write(i, b"")
        return
    if shape["one_size"] is not None:
        size = shape["one_size"]
        seen = set()
        for i in range(n, files):
            while True:
                content = rng.randbytes(size)
                if content not in seen:
                    break
            seen.add(content)
            write(i, content)
        return

    cap = int(shape["cap_mib"] * (1 << 20))
    mean = shape["gib"] * (1 << 30) / max(1, files) if shape["gib"] else 0
    sources = []  # contents that later files copy
    copies_left = 0
    current = None
    for i in range(n, files):
        roll = rng.random()
        if copies_left > 0:
            content = current
            copies_left -= 1
        elif sources and roll < shape["twins"]:
            twin = bytearray(rng.choice(sources))
            if twin:
                twin[0 if rng.random() < 0.5 else len(twin) - 1] ^= 0xFF
            content = bytes(twin)
        else:
            if shape["max_bytes"]:
                content = pool.take(rng.randint(1, shape["max_bytes"]))
            else:
                content = pool.take(min(int(rng.expovariate(1.0 / mean)), cap))
            # A group of 2-30 files starts here for the given share of files.
            if rng.random() < shape["copies"] / (15.5 * (1 - shape["copies"])):
                current = content
                copies_left = rng.randint(1, 29)
                if len(content) < (8 << 20):
                    sources.append(content)
        write(i, content)


if __name__ == "__main__":
    main()
