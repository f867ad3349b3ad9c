#!/usr/bin/env python3
"""Writes a benchmark tree of duplicate and near-duplicate files.

  make-tree.py DIR [--files N] [--gib G] [--seed S]

About N files holding G GiB: most files unique, about a tenth exact copies of
another file, and a share of near twins (same size as another file, one byte
different at the start or at the end), same-size strangers and empty files.
The same seed always writes the same tree.
"""
import argparse
import os
import random


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--files", type=int, default=200000)
    parser.add_argument("--gib", type=float, default=4.0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    mean = args.gib * (1 << 30) / args.files
    written = []  # (size, content) of files that later files may copy
    folders = [os.path.join(args.dir, "d%03d" % i, "s%02d" % j) for i in range(200) for j in range(10)]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)

    for n in range(args.files):
        path = os.path.join(rng.choice(folders), "f%06d.bin" % n)
        roll = rng.random()
        if written and roll < 0.10:
            content = rng.choice(written)  # exact copy
        elif written and roll < 0.13:
            twin = bytearray(rng.choice(written))
            if twin:
                where = 0 if rng.random() < 0.5 else len(twin) - 1
                twin[where] ^= 0xFF
            content = bytes(twin)  # near twin: same size, one byte differs
        elif written and roll < 0.16:
            content = rng.randbytes(len(rng.choice(written)))  # same size, other bytes
        elif roll < 0.17:
            content = b""
        else:
            size = min(int(rng.expovariate(1.0 / mean)), 64 << 20)
            content = rng.randbytes(size)
        with open(path, "wb") as out:
            out.write(content)
        if rng.random() < 0.02 and len(content) < (8 << 20):
            written.append(content)


if __name__ == "__main__":
    main()
