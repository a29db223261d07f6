#!/usr/bin/env python3
"""Sums a CPU log of scripts/cpu-launcher.sh: the build's CPU seconds, by kind
of step and by target, and the slowest translation units.

  scripts/cpu-summary.py <cpu log> [--top N]

A step that ran more than once (an interrupted build started again) counts
with its last run."""
import argparse
import collections
import re


def kind_of(target, output):
    if not output.endswith(".o"):
        return "links"
    if target.startswith("lib_fuzz") or target == "fuzz_targets":
        return "fuzz bodies and entries"
    if target.startswith("lib_testing"):
        return "test rigs"
    if target.endswith("_gxx_check"):
        return "g++ checks"
    if "_tests" in target or target.endswith("_determinism"):
        return "tests"
    if target.startswith("lib_tools"):
        return "tools"
    if target.startswith("lib_"):
        return "layers"
    return "executables and generators"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--top", type=int, default=20)
    args = parser.parse_args()
    steps = {}
    with open(args.log) as f:
        for line in f:
            parts = line.split(None, 2)
            if len(parts) == 3:
                steps[parts[2].strip()] = (float(parts[0]), float(parts[1]))
    kinds = collections.Counter()
    targets = collections.Counter()
    for output, (cpu, _) in steps.items():
        m = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        target = m.group(1) if m else output.rsplit("/", 1)[-1]
        kinds[kind_of(target, output)] += cpu
        targets[target] += cpu
    total = sum(cpu for cpu, _ in steps.values())
    print(f"{total:9.0f} CPU-s in {len(steps)} steps")
    for kind, cpu in kinds.most_common():
        print(f"{cpu:9.0f}  {kind}")
    print(f"\nslowest {args.top} steps (CPU-s, wall s):")
    for output, (cpu, wall) in sorted(steps.items(), key=lambda kv: -kv[1][0])[: args.top]:
        print(f"{cpu:9.1f} {wall:7.1f}  {output}")
    print(f"\ntargets (CPU-s):")
    for target, cpu in targets.most_common(args.top):
        print(f"{cpu:9.1f}  {target}")


if __name__ == "__main__":
    main()
