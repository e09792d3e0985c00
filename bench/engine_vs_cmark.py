#!/usr/bin/env python3
"""Renders the same inputs with our `qolm` command and with cmark-gfm (table, strikethrough,
autolink and tasklist extensions, footnotes on as ours always are: bench/cmark_footnotes.c, built
here against the installed library, whose command-line tool has no switch for them) and prints the
median throughputs, our throughput as a ratio to cmark-gfm's, and each tool's peak memory as a
multiple of the input size.

Inputs (written to bench/out/, generated reproducibly):
  spec   - the CommonMark reference text (spec.txt of commonmark-spec) repeated to 10 MB
  prose  - 10 MB of generated prose with headings, lists, tables, links and emphasis
  tables - 10 MB of tables with inline formatting in their cells

Usage: python3 bench/engine_vs_cmark.py [--runs N] [--qolm PATH]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "out")
SPEC = os.path.join(ROOT, "ui", "node_modules", "commonmark-spec", "spec.txt")
SIZE = 10 * 1024 * 1024
SEED = 20261214

WORDS = ("the of and to in is that for it as with was on be by this are from at or an have not "
         "they which one you were all we when there can been has more if will would about what so "
         "time people into only other new some could these two may first then do any like my now "
         "over such our man me even most made after also did many before must through back years "
         "where much your way well down should because each just those how too little state good "
         "markdown renderer document heading paragraph table column editor preview window folder").split()


def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(6, 18))]
    # Distinct words: marking one twice ("~~~~word~~~~") would open a code fence at a line start.
    for i in rng.sample(range(len(words)), rng.randint(0, 2)):
        kind = rng.randrange(6)
        if kind == 0:
            words[i] = f"*{words[i]}*"
        elif kind == 1:
            words[i] = f"**{words[i]}**"
        elif kind == 2:
            words[i] = f"`{words[i]}()`"
        elif kind == 3:
            words[i] = f"[{words[i]}](https://example.com/{words[i]}/{rng.randint(1, 999)})"
        elif kind == 4:
            words[i] = f"https://www.example.org/{words[i]}"
        else:
            words[i] = f"~~{words[i]}~~"
    return " ".join(words).capitalize() + "."


def table(rng, columns, rows):
    lines = ["| " + " | ".join(f"Column {c}" for c in range(columns)) + " |",
             "|" + "|".join(rng.choice([":---", "---:", ":---:", "----"]) for _ in range(columns)) + "|"]
    for _ in range(rows):
        cells = []
        for _ in range(columns):
            kind = rng.randrange(4)
            word = rng.choice(WORDS)
            cells.append([word, f"**{word}**", f"`{word}`", str(rng.randint(0, 99999))][kind])
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def prose_block(rng):
    kind = rng.randrange(10)
    if kind == 0:
        return "#" * rng.randint(1, 4) + " " + sentence(rng).rstrip(".") + "\n"
    if kind in (1, 2):
        marker = rng.choice(["-", "*", "1."])
        return "".join(f"{marker} {sentence(rng)}\n" for _ in range(rng.randint(2, 6)))
    if kind == 3:
        return table(rng, rng.randint(2, 5), rng.randint(2, 8))
    if kind == 4:
        return "> " + " ".join(sentence(rng) for _ in range(rng.randint(1, 3))) + "\n"
    return "\n".join(" ".join(sentence(rng) for _ in range(rng.randint(2, 4))) for _ in range(rng.randint(1, 3))) + "\n"


def repeat_to_size(make_piece):
    parts, size = [], 0
    while size < SIZE:
        piece = make_piece()
        parts.append(piece)
        size += len(piece.encode("utf-8"))
    return "".join(parts)


def make_inputs():
    os.makedirs(OUT, exist_ok=True)
    with open(SPEC, encoding="utf-8") as f:
        spec = f.read() + "\n"
    rng = random.Random(SEED)
    inputs = {
        "spec": repeat_to_size(lambda: spec),
        "prose": repeat_to_size(lambda: prose_block(rng) + "\n"),
        "tables": repeat_to_size(lambda: table(rng, rng.randint(3, 8), rng.randint(5, 40)) + "\n"),
    }
    paths = {}
    for name, text in inputs.items():
        paths[name] = os.path.join(OUT, f"{name}.md")
        with open(paths[name], "w", encoding="utf-8") as f:
            f.write(text)
    return paths


def run(command, path):
    """Seconds and peak resident kilobytes of one run with stdout discarded. The peak comes
    from /usr/bin/time: a child forked from this process would count our own pages too."""
    with open(path, "rb") as stdin, open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=stdin, stdout=devnull,
                                stderr=subprocess.PIPE, text=True)
        elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed on {path} (status {result.returncode}): {result.stderr}")
    return elapsed, int(result.stderr.split()[-1])


def median_of(command, path, runs):
    results = [run(command, path) for _ in range(runs)]
    return statistics.median(r[0] for r in results), max(r[1] for r in results)


def footnote_peer():
    """The peer's command, built once into bench/out/."""
    library = "/usr/lib/x86_64-linux-gnu"
    found = {name: next((f for f in os.listdir(library) if f.startswith(name + ".so.")), None)
             for name in ("libcmark-gfm", "libcmark-gfm-extensions")}
    if None in found.values():
        sys.exit("cmark-gfm's libraries are not installed (apt install cmark-gfm)")
    binary = os.path.join(OUT, "cmark_footnotes")
    subprocess.run(["cc", "-O2", "-o", binary, os.path.join(ROOT, "bench", "cmark_footnotes.c")]
                   + [os.path.join(library, found[name]) for name in ("libcmark-gfm-extensions", "libcmark-gfm")],
                   check=True)
    return [binary]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--qolm", default=os.path.join(ROOT, "build", "src", "qolm"))
    args = parser.parse_args()
    paths = make_inputs()
    cmark = footnote_peer()
    print(f"{'input':8} {'MB':>6} {'qolm MB/s':>10} {'cmark MB/s':>11} {'ratio':>6} {'qolm mem':>9} {'cmark mem':>10}")
    for name, path in paths.items():
        megabytes = os.path.getsize(path) / 1e6
        ours, our_kb = median_of([args.qolm], path, args.runs)
        theirs, their_kb = median_of(cmark, path, args.runs)
        print(f"{name:8} {megabytes:6.1f} {megabytes / ours:10.1f} {megabytes / theirs:11.1f} {theirs / ours:6.2f}"
              f" {our_kb * 1024 / os.path.getsize(path):8.2f}x {their_kb * 1024 / os.path.getsize(path):9.2f}x")


if __name__ == "__main__":
    main()
