#!/usr/bin/env python3
"""Instructions the parser spends on each pathological input at two sizes ten times apart, counted
by callgrind inside markdown_parse alone: unlike time, the counts do not move with the machine's
load. A ratio near 10 means linear; near 100, quadratic.

Run after scripts/build.sh: python3 bench/parser_pathology_instructions.py [--small N] [NAME...]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "build", "bench", "parser_pathology_bench")


def instructions(name, repetitions):
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--toggle-collect=markdown_parse",
         BENCH, "--parse", name, str(repetitions)],
        capture_output=True, text=True, check=True)
    match = re.search(r"Collected : (\d+)", result.stderr)
    if not match:
        sys.exit(f"no instruction count for {name}:\n{result.stderr}")
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--small", type=int, default=50000, help="repetitions of the small size")
    parser.add_argument("names", nargs="*", help="inputs to count (default: all)")
    args = parser.parse_args()
    names = args.names or subprocess.run([BENCH, "--list"], capture_output=True, text=True, check=True).stdout.split()
    sizes = [(name, n) for name in names for n in (args.small, args.small * 10)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        counts = dict(zip(sizes, pool.map(lambda size: instructions(*size), sizes)))
    print(f"{'input':26} {'small':>15} {'large':>15} {'ratio':>7}")
    for name in names:
        small, large = counts[(name, args.small)], counts[(name, args.small * 10)]
        print(f"{name:26} {small:15,} {large:15,} {large / small:7.1f}")


if __name__ == "__main__":
    main()
