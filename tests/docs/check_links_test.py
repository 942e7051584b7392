#!/usr/bin/python3
"""The link check finds each kind of broken link in a tree made for it, and nothing else: the
fixture's README and docs hold, besides the broken links listed below, links of every kind the
check must accept (files, folders, headings with Cyrillic, punctuation, code marks, dashes,
underscores, repeats, HTML anchors, references) and links inside code that are no links."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_links  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")

EXPECTED = [
    "README.md:28: docs/missing.md: no file docs/missing.md",
    "README.md:29: docs/guide.md#no-such-heading: no heading #no-such-heading in docs/guide.md",
    "README.md:30: docs/guide.md#not-a-heading-either: no heading #not-a-heading-either in docs/guide.md",
    "README.md:31: docs/guide.md#examples-2: no heading #examples-2 in docs/guide.md",
    "README.md:32: docs/tools/shot.png#top: an anchor in a file that is not Markdown",
    "README.md:33: /etc/passwd: an absolute path, not a relative link",
    "README.md:34: #nowhere: no heading #nowhere in README.md",
    "docs/tools/tool.md:5: ../guide.md#disconnect: no heading #disconnect in docs/guide.md",
]

SLUGS = [
    ("Quick start", "quick-start"),
    ("PDF export (developer tool)", "pdf-export-developer-tool"),
    ("Параметры отчета", "параметры-отчета"),
    ("`rptool design`: the window", "rptool-design-the-window"),
    ("Tests — labels", "tests--labels"),
    ("dax_add_test and PATHS", "dax_add_test-and-paths"),
    ("Read, write and \"Считать параметры\"", "read-write-and-считать-параметры"),
    ("The [preview](x.md) window", "the-preview-window"),
    ("Spreadsheet export (.xlsx)", "spreadsheet-export-xlsx"),
]


def main():
    failures = []
    for heading, anchor in SLUGS:
        if check_links.slug(heading) != anchor:
            failures.append(f"slug({heading!r}) = {check_links.slug(heading)!r}, expected {anchor!r}")
    return check_links.verdict(check_links.check(FIXTURE), EXPECTED, failures)


if __name__ == "__main__":
    sys.exit(main())
