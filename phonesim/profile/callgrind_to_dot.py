#!/usr/bin/env python3
"""A call graph in graphviz's dot language from a profile in callgrind's format (phonesim --profile): a box for
each function whose inclusive cost reaches the threshold, its share of the whole and of its own instructions, an
arrow for each call with its count, thicker and darker the more it cost, and a dashed one to code inlined into a
function (phonesim names it "NAME [inlined into FUNCTION]"), whose cost the function's includes.

Usage: callgrind_to_dot.py PROFILE [--threshold PERCENT] [--object NAME] > graph.dot
       dot -Tsvg graph.dot > graph.svg
"""
import argparse
import re
import sys
from collections import defaultdict


def read_profile(path):
    """Self costs and calls, by (object, function): name compression "(id) name" undone."""
    names = defaultdict(dict)  # kind -> id -> name
    self_cost = defaultdict(int)
    calls = defaultdict(lambda: [0, 0])  # (caller, callee) -> [count, inclusive]
    obj = fn = cob = cfn = None
    pending_call = None

    def name(kind, text):
        match = re.match(r"\((\d+)\)\s*(.*)", text)
        if not match:
            return text
        ident, given = match.groups()
        if given:
            names[kind][ident] = given
        return names[kind].get(ident, text)

    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                obj = name("ob", value)
            elif key == "fn":
                fn = (obj, name("fn", value))
            elif key == "cob":
                cob = name("ob", value)
            elif key == "cfn":
                cfn = (cob or obj, name("fn", value))
            elif key in ("fl", "fi", "fe", "cfl", "cfi"):
                name("fl", value)
            elif line.startswith("calls="):
                pending_call = int(line[len("calls="):].split()[0])
            elif line[0] in "0123456789+-*" and fn:
                cost = int(line.split()[-1])
                if pending_call is not None:
                    entry = calls[(fn, cfn)]
                    entry[0] += pending_call
                    entry[1] += cost
                    pending_call, cob = None, None
                else:
                    self_cost[fn] += cost
    return self_cost, calls


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("profile")
    parser.add_argument("--threshold", type=float, default=1.0, help="percent of the whole a function must reach")
    parser.add_argument("--object", help="only this image")
    args = parser.parse_args()

    self_cost, calls = read_profile(args.profile)
    functions = set(self_cost) | {caller for caller, _ in calls} | {callee for _, callee in calls}
    if args.object:
        functions = {f for f in functions if f[0] == args.object}
    inclusive = {f: self_cost.get(f, 0) for f in functions}
    for (caller, callee), (_, cost) in calls.items():
        if caller in inclusive and caller != callee:
            inclusive[caller] += cost
    inlined = {}  # inlined code -> the function it was compiled into
    for f in functions:
        match = re.match(r"(.*) \[inlined into (.*)\]$", f[1])
        if match:
            inlined[f] = (f[0], match.group(2))
    for f, host in inlined.items():
        inclusive[host] = inclusive.get(host, self_cost.get(host, 0)) + inclusive[f]
        functions.add(host)
    total = sum(self_cost.get(f, 0) for f in functions) or 1
    shown = {f for f in functions if 100.0 * inclusive[f] / total >= args.threshold}

    def short(function):
        # The name without its parameter list, which may hold parentheses of its own.
        text = re.sub(r" \[inlined into .*\]$", "", function[1])
        text = re.sub(r" \[clone [^]]*\]$", "", text).replace("(anonymous namespace)::", "")
        if not text.endswith(")"):
            return text
        depth = 0
        for at in range(len(text) - 1, -1, -1):
            depth += {")": 1, "(": -1}.get(text[at], 0)
            if depth == 0:
                return text[:at]
        return text

    def shade(share):
        # From pale to deep red with the share of the whole.
        level = int(255 - 200 * min(share, 1.0))
        return "#ff%02x%02x" % (level, level)

    out = sys.stdout
    out.write("digraph profile {\n  graph [rankdir=TB, fontname=Helvetica];\n")
    out.write('  node [shape=box, style="rounded,filled", fontname=Helvetica, fontsize=10];\n')
    out.write("  edge [fontname=Helvetica, fontsize=9];\n")
    ids = {f: "f%d" % i for i, f in enumerate(sorted(shown))}
    for f in sorted(shown):
        share = inclusive[f] / total
        label = "%s\\n%s\\n%.1f %% (self %.1f %%)" % (short(f).replace('"', '\\"'), f[0], 100 * share,
                                                     100.0 * self_cost.get(f, 0) / total)
        out.write('  %s [label="%s", fillcolor="%s"];\n' % (ids[f], label, shade(share)))
    for (caller, callee), (count, cost) in sorted(calls.items(), key=lambda c: -c[1][1]):
        if caller in shown and callee in shown and 100.0 * cost / total >= args.threshold:
            share = cost / total
            out.write('  %s -> %s [label="%d x\\n%.1f %%", penwidth=%.1f, color="%s"];\n'
                      % (ids[caller], ids[callee], count, 100 * share, 1 + 5 * share, shade(share)))
    for f, host in sorted(inlined.items()):
        if f in shown and host in shown:
            out.write('  %s -> %s [label="inlined", style=dashed, color="#888888"];\n' % (ids[host], ids[f]))
    out.write("}\n")


if __name__ == "__main__":
    main()
