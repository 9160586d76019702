#!/usr/bin/env python3
"""Books at the loader's bounds, one per kind of character.

  books.py --demo DEMO_FOLDER --out DIR [--kinds KIND ...] [--shape long|many]

Each book goes into a folder of its own under DIR, beside the demo edition's
other files (hard links), so the real program or bench_reader can be started
there. The kinds: letters, digits, emoji (surrogate pairs), combining (a
letter under a stack of marks), cjk (ideographs, many of them distinct),
cjk-unbroken (the same without blanks: one word per paragraph), mixed (all of
them in turn), and demo (the demo edition's own book).

Shapes: long (the default) fills 4 MiB with paragraphs of 32,766 units and
their CR LF, the longest the loader takes; many fills it with 49,999
paragraphs of about 40 units.

Also importable: book_bytes(kind, shape) gives the file's bytes (the
damaged-edition corpus and bench/books.sh use it).
"""

import argparse
import os
import random

MAX_BOOK_BYTES = 4 * 1024 * 1024
MAX_LINE_UNITS = 32768            # a line's units, its CR included
MAX_PARAGRAPHS = 50000
BOM = b"\xff\xfe"

KINDS = ["letters", "digits", "emoji", "combining", "cjk", "cjk-unbroken", "mixed"]


def _letters(rng):
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(3, 9)))


def _digits(rng):
    return "".join(rng.choice("0123456789") for _ in range(rng.randint(3, 9)))


def _emoji(rng):
    return "".join(chr(rng.randint(0x1F300, 0x1F6FF)) for _ in range(rng.randint(1, 4)))


def _combining(rng):
    clusters = []
    for _ in range(rng.randint(1, 3)):
        clusters.append(rng.choice("aeiouxyz") + "".join(chr(rng.randint(0x300, 0x36F))
                                                          for _ in range(rng.randint(2, 6))))
    return "".join(clusters)


def _cjk(rng):
    return "".join(chr(rng.randint(0x4E00, 0x9FFF)) for _ in range(rng.randint(2, 8)))


WORDS = {"letters": [_letters], "digits": [_digits], "emoji": [_emoji], "combining": [_combining],
         "cjk": [_cjk], "mixed": [_letters, _digits, _emoji, _combining, _cjk]}


def _units(text):
    return len(text.encode("utf-16-le")) // 2


def _paragraph(kind, rng, units):
    """A paragraph of exactly `units` units (its CR not counted)."""
    if kind == "cjk-unbroken":
        return "".join(chr(rng.randint(0x4E00, 0x9FFF)) for _ in range(units))
    makers = WORDS[kind]
    words, used, i = [], 0, 0
    while True:
        word = makers[i % len(makers)](rng)
        i += 1
        need = _units(word) + (1 if words else 0)
        if used + need > units:
            break
        words.append(word)
        used += need
    text = " ".join(words)
    # Pad with letters of the kind's first maker, whole characters only.
    while used < units:
        filler = "a" if kind != "digits" else "7"
        text += filler
        used += 1
    return text


def book_bytes(kind, shape="long", seed=36):
    rng = random.Random(seed)
    if shape == "long":
        line_units = MAX_LINE_UNITS - 2          # CR LF after each
        count = (MAX_BOOK_BYTES // 2 - 1) // MAX_LINE_UNITS
    else:
        count = MAX_PARAGRAPHS - 1
        line_units = (MAX_BOOK_BYTES // 2 - 1) // count - 2
    lines = [_paragraph(kind, rng, line_units) for _ in range(count)]
    data = BOM + "\r\n".join(lines).encode("utf-16-le", "surrogatepass") + b"\r\n"
    assert len(data) <= MAX_BOOK_BYTES, (kind, len(data))
    return data


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--demo", required=True, help="the demo edition's folder")
    p.add_argument("--out", required=True)
    p.add_argument("--kinds", nargs="*", default=KINDS + ["demo"])
    p.add_argument("--shape", choices=("long", "many"), default="long")
    args = p.parse_args()
    for kind in args.kinds:
        folder = os.path.join(args.out, kind)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(args.demo):
            source, target = os.path.join(args.demo, name), os.path.join(folder, name)
            if not os.path.isfile(source) or name == "book.txt" and kind != "demo":
                continue
            if os.path.lexists(target):
                os.unlink(target)
            os.link(source, target)
        if kind != "demo":
            target = os.path.join(folder, "book.txt")
            if os.path.lexists(target):
                os.unlink(target)
            with open(target, "wb") as f:
                f.write(book_bytes(kind, args.shape))
        print(folder)


if __name__ == "__main__":
    main()
