#!/usr/bin/env python3
"""Runs the examples of cmark-gfm's spec.txt and extensions.txt, and of our
own definition_lists.txt beside this script, through md2html (our parser,
then the model printed as HTML) and compares with the expected HTML after
cmark's own normalisation. Fails if any example that applies to us fails;
prints the counts either way."""

import argparse
import os
import subprocess
import sys
import warnings
from html.parser import HTMLParser

# Examples that need something we leave off on purpose.
SKIPPED_TAGS = {
    "autolink": "bare URLs are not turned into links",
    "tagfilter": "raw HTML is kept as written, never filtered",
}

# extensions.txt runs every example with all of cmark's extensions on, so the
# ones that need the two we leave off carry no tag: they are named here, with
# the heading they sit under so that a renumbering cannot go unnoticed.
SKIPPED_EXAMPLES = {
    ("extensions.txt", 19): ("Autolinks", SKIPPED_TAGS["autolink"]),
    ("extensions.txt", 22): ("HTML tag filter", SKIPPED_TAGS["tagfilter"]),
    ("extensions.txt", 26): ("Interop", SKIPPED_TAGS["autolink"]),
    ("extensions.txt", 27): ("Interop", SKIPPED_TAGS["autolink"]),
}

# The model keeps each stretch of text with the set of styles it wears, not
# the tree of tags it came from: emphasis written inside emphasis is just
# emphasis, and two styles that begin and end on the same text have no order.
# These examples differ only there, so they are compared with every run of
# text paired with the set of inline tags around it; the comparison still
# catches any text that gains or loses a style, a link or a character.
FLATTENED_EXAMPLES = {
    ("spec.txt", n) for n in (378, 382, 416, 417, 418, 427, 428, 441, 470, 472)
}

INLINE_TAGS = {"em", "strong", "del", "a"}


class Flattener(HTMLParser):
    """Normalised HTML as a list of items: block tags and void tags as they
    are, each piece of text as (text, the sorted inline tags around it)."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack = []
        self.items = []

    def _text(self, text):
        key = tuple(sorted(set(self.stack)))
        if self.items and isinstance(self.items[-1], tuple) and self.items[-1][1] == key:
            self.items[-1] = (self.items[-1][0] + text, key)
        else:
            self.items.append((text, key))

    def handle_starttag(self, tag, attrs):
        if tag in INLINE_TAGS:
            self.stack.append((tag, tuple(sorted((k, v or "") for k, v in attrs))))
        else:
            self.items.append(self.get_starttag_text())

    def handle_startendtag(self, tag, attrs):
        self.items.append(self.get_starttag_text())

    def handle_endtag(self, tag):
        if tag in INLINE_TAGS:
            for i in range(len(self.stack) - 1, -1, -1):
                if self.stack[i][0] == tag:
                    del self.stack[i]
                    break
        else:
            self.items.append("</%s>" % tag)

    def handle_data(self, data):
        self._text(data)

    def handle_entityref(self, name):
        self._text("&%s;" % name)

    def handle_charref(self, name):
        self._text("&#%s;" % name)


def flatten(html):
    f = Flattener()
    f.feed(html)
    f.close()
    return f.items


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="md2html")
    parser.add_argument("--cmark-tests", required=True, help="cmark-gfm's test directory")
    parser.add_argument("--verbose", action="store_true", help="name every example run")
    args = parser.parse_args()

    # cmark's helpers, used as they are; nothing written beside them.
    sys.dont_write_bytecode = True
    sys.path.insert(0, args.cmark_tests)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from spec_tests import get_tests
        from normalize import normalize_html

    counts = {"exact": 0, "flattened": 0, "failed": 0, "skipped": 0}
    skip_reasons = {}
    failures = []
    seen = set()
    to_run = []
    own = os.path.dirname(os.path.abspath(__file__))
    for name, folder in (("spec.txt", args.cmark_tests), ("extensions.txt", args.cmark_tests),
                         ("definition_lists.txt", own)):
        path = "%s/%s" % (folder, name)
        # cmark's reader leaves out the examples its authors disabled; they
        # still count as skipped here.
        with open(path, encoding="utf-8") as f:
            disabled = sum(1 for line in f
                           if line.startswith("`" * 32 + " example") and "disabled" in line.split())
        counts["skipped"] += disabled
        skip_reasons["disabled by cmark's authors"] = skip_reasons.get("disabled by cmark's authors", 0) + disabled
        for test in get_tests(path):
            key = (name, test["example"])
            tagged = [SKIPPED_TAGS[t] for t in test["extensions"] if t in SKIPPED_TAGS]
            if tagged:
                counts["skipped"] += 1
                skip_reasons[tagged[0]] = skip_reasons.get(tagged[0], 0) + 1
            elif key in SKIPPED_EXAMPLES:
                seen.add(key)
                heading, reason = SKIPPED_EXAMPLES[key]
                skip_reasons[reason] = skip_reasons.get(reason, 0) + 1
                if test["section"] != heading:
                    failures.append("%s example %d: listed as skipped under %r, found under %r"
                                    % (name, test["example"], heading, test["section"]))
                counts["skipped"] += 1
            else:
                to_run.append((key, test))

    # One process for every example: each document ends with a NUL byte, in
    # and out.
    batch = "".join(test["markdown"] + "\0" for _, test in to_run).encode("utf-8")
    run = subprocess.run([args.program, "--nul-separated"], input=batch,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)
    outputs = run.stdout.decode("utf-8").split("\0")
    if run.returncode != 0 or len(outputs) != len(to_run) + 1:
        print("md2html failed (exit %d, %d outputs for %d examples): %s"
              % (run.returncode, len(outputs) - 1, len(to_run), run.stderr.decode("utf-8", "replace")))
        return 1

    for (key, test), actual in zip(to_run, outputs):
        name = key[0]
        expected = test["html"]
        if expected.strip() == "<IGNORE>" or normalize_html(actual) == normalize_html(expected):
            verdict = "exact"
        elif key in FLATTENED_EXAMPLES and \
                flatten(normalize_html(actual)) == flatten(normalize_html(expected)):
            verdict = "flattened"
        else:
            verdict = "differs"

        if key in FLATTENED_EXAMPLES:
            seen.add(key)
            if verdict == "exact":
                failures.append("%s example %d is listed as differing only in tag nesting but "
                                "now matches exactly: take it off the list" % key)
                continue
        if args.verbose:
            print("%s example %d: %s" % (name, test["example"], verdict))
        if verdict in counts:
            counts[verdict] += 1
            continue
        counts["failed"] += 1
        failures.append("%s example %d (%s, lines %d-%d) differs\n--- markdown\n%s--- expected\n%s"
                        "--- actual\n%s" % (name, test["example"], test["section"], test["start_line"],
                                             test["end_line"], test["markdown"], expected, actual))

    for key in sorted(set(SKIPPED_EXAMPLES) | set(FLATTENED_EXAMPLES)):
        if key not in seen:
            failures.append("%s example %d is listed but was not found" % key)

    for f in failures:
        print(f)
        print()
    for reason, n in sorted(skip_reasons.items()):
        print("skipped %d: %s" % (n, reason))
    print("%d passed (%d exactly, %d with inline tags flattened), %d failed, %d skipped"
          % (counts["exact"] + counts["flattened"], counts["exact"], counts["flattened"],
             counts["failed"], counts["skipped"]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
