#!/usr/bin/env python3
"""Parses every example of cmark-gfm's spec.txt and extensions.txt, and of our
own definition_lists.txt, twice through md2html: whole, and in slices as
small as the slicing allows (a cut at every top-level block, table row and
list item). A long README is parsed in slices; where they are cut must change
nothing, so the two must give the same HTML. Footnotes are left out: one
defined in another slice than its reference is knowingly lost."""

import argparse
import os
import subprocess
import sys
import warnings


def run(program, extra, batch):
    done = subprocess.run([program, "--nul-separated"] + extra, input=batch,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)
    if done.returncode != 0:
        raise RuntimeError("md2html %s failed (exit %d): %s"
                           % (" ".join(extra), done.returncode, done.stderr.decode("utf-8", "replace")))
    return done.stdout.decode("utf-8").split("\0")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="md2html")
    parser.add_argument("--cmark-tests", required=True, help="cmark-gfm's test directory")
    args = parser.parse_args()

    sys.dont_write_bytecode = True
    sys.path.insert(0, args.cmark_tests)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from spec_tests import get_tests

    examples = []
    own = os.path.dirname(os.path.abspath(__file__))
    for name, folder in (("spec.txt", args.cmark_tests), ("extensions.txt", args.cmark_tests),
                         ("definition_lists.txt", own)):
        for test in get_tests("%s/%s" % (folder, name)):
            if "[^" not in test["markdown"]:
                examples.append(("%s example %d" % (name, test["example"]), test["markdown"]))
    # The examples again, run together into one text: blocks of different
    # examples then meet at the cuts.
    examples.append(("all examples as one text", "\n\n".join(md for _, md in examples)))

    batch = "".join(md + "\0" for _, md in examples).encode("utf-8")
    whole = run(args.program, [], batch)
    sliced = run(args.program, ["--slices", "1"], batch)
    failures = [(label, md, w, s) for (label, md), w, s in zip(examples, whole, sliced) if w != s]
    for label, md, w, s in failures[:20]:
        print("%s differs when sliced\n--- markdown\n%s--- whole\n%s--- sliced\n%s" % (label, md, w, s))
    print("%d examples parsed whole and in slices, %d differ" % (len(examples), len(failures)))
    return 1 if failures or len(whole) != len(examples) + 1 else 0


if __name__ == "__main__":
    sys.exit(main())
