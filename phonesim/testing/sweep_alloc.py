#!/usr/bin/env python3
"""The failure sweep of a scenario.

Runs the scenario once as it is, then once for every allocation it makes with that allocation failing: `fail alloc
N` stands in place of a line "# allocations fail from here" (else before the first line), and the `expect` and
`never` lines are left out. Every failing run must end without a `fault` or a `leak` line, with the deliverable's image freed, and
with every file of its disks holding the bytes it had before the scenario or the bytes the scenario gives it:
nothing half-written, nothing written from half-read data.

Usage: sweep_alloc.py PHONESIM ELF_DIR SCRIPT NAME [--disk0 DIR] [--disk4 DIR|-] [-- more phonesim arguments]
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

MARK = re.compile(r"^# allocations fail from here.*$", re.M)


def disks(args, into):
    os.makedirs(os.path.join(into, "disk0"))
    if args.disk0:
        shutil.copytree(args.disk0, os.path.join(into, "disk0"), dirs_exist_ok=True)
    if args.disk4:
        os.makedirs(os.path.join(into, "disk4"))
        if args.disk4 != "-":
            shutil.copytree(args.disk4, os.path.join(into, "disk4"), dirs_exist_ok=True)


def files(folder):
    """Every file under the disks of `folder`: relative path -> digest of its bytes."""
    found = {}
    for disk in ("disk0", "disk4"):
        for root, _, names in os.walk(os.path.join(folder, disk)):
            for name in names:
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = hashlib.sha1(f.read()).hexdigest()
    return found


def run(args, folder, script_text):
    script = os.path.join(folder, "script.phs")
    with open(script, "w", encoding="utf-8") as f:
        f.write(script_text)
    command = [args.phonesim, "--elf", args.elf, "--disk0", os.path.join(folder, "disk0"), "--shots", folder]
    if args.disk4:
        command += ["--disk4", os.path.join(folder, "disk4")]
    done = subprocess.run(command + args.more + [script], cwd=folder, capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    parser = argparse.ArgumentParser()
    for name in ("phonesim", "elf", "script", "name"):
        parser.add_argument(name)
    parser.add_argument("--disk0")
    parser.add_argument("--disk4")
    argv = sys.argv[1:]
    more = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[:len(argv) - len(more) - (1 if "--" in argv else 0)])
    args.more = more
    args.phonesim, args.elf = os.path.abspath(args.phonesim), os.path.abspath(args.elf)
    with open(args.script, encoding="utf-8") as f:
        text = f.read()
    plain = "".join(line for line in text.splitlines(True) if not re.match(r"\s*(expect|never) ", line))

    with tempfile.TemporaryDirectory() as work:
        before, after = os.path.join(work, "before"), os.path.join(work, "after")
        disks(args, before)
        disks(args, after)
        status, log = run(args, after, text)
        if status != 0:
            sys.exit(f"sweep_alloc: the scenario itself ends with status {status}\n{log}")
        old, new = files(before), files(after)

        wrong = 0
        n = 1
        while True:
            folder = os.path.join(work, f"run{n}")
            disks(args, folder)
            failing = MARK.sub(f"fail alloc {n}", plain, count=1)
            if failing == plain:
                failing = f"fail alloc {n}\n" + plain
            status, log = run(args, folder, failing)
            refused = re.search(r"^\d+ nomem .*$", log, re.M)
            if not refused:
                break
            problems = []
            if status != 0:
                problems.append(f"status {status}")
            problems += re.findall(r"^\d+ (?:fault|leak) .*$", log, re.M)
            if not re.search(rf"^\d+ free {re.escape(args.name)}$", log, re.M):
                problems.append(f"{args.name} not freed")
            got = files(folder)
            for path in sorted(set(old) | set(new) | set(got)):
                if got.get(path) != old.get(path) and got.get(path) != new.get(path):
                    problems.append(f"{path} neither as it was nor as the scenario makes it")
            if problems:
                wrong += 1
                print(f"allocation {n} ({refused.group(0)}):", *problems, sep="\n  ", file=sys.stderr)
            shutil.rmtree(folder)
            n += 1
    print(f"{args.name}: {n - 1} allocations, each failed once; {wrong} runs went wrong")
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
