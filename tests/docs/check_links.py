#!/usr/bin/python3
"""Follows every relative link of README.md and the Markdown files under docs/.

    check_links.py ROOT

A link to a file must reach a file or folder that exists; a link with an anchor ("#part", alone
or after a Markdown file) must name a heading of its target, by the anchors GitHub makes of
headings: the heading's text without its Markdown marks, in lower case, every blank a hyphen,
every character that is not a letter, digit, mark, hyphen or underscore dropped (Cyrillic kept),
and a repeated anchor numbered "-1", "-2" in its file. Links inside code (fenced blocks, code
spans) are not links. Addresses with a scheme (https:, mailto:) are left alone.

Prints one line per broken link, "FILE:LINE: TARGET: reason", and exits 1 when there is any,
0 otherwise (2 for a usage error).
"""

import os
import re
import sys
import unicodedata
import urllib.parse

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) or [text](target "title"), images included; the text may hold code spans.
INLINE_LINK = re.compile(r"\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
HTML_ANCHOR = re.compile(r"<a\s+(?:name|id)=\"([^\"]+)\"", re.IGNORECASE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def slug(heading):
    """GitHub's anchor of a heading's text."""
    text = CODE_SPAN.sub(lambda m: m.group(2), heading)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # links and images: their text
    text = re.sub(r"<[^>]+>", "", text)  # inline HTML tags
    out = []
    for c in text.lower():
        if c == " ":
            out.append("-")
        elif c in "-_" or unicodedata.category(c)[0] in "LNM":
            out.append(c)
    return "".join(out)


def lines_outside_code(text):
    """(line number, line) of every line outside fenced code blocks."""
    fence = None
    for number, line in enumerate(text.split("\n"), 1):
        match = FENCE.match(line)
        if fence is None:
            if match:
                fence = match.group(1)
                continue
            yield number, line
        elif match and match.group(1)[0] == fence[0] and len(match.group(1)) >= len(fence) \
                and line.strip() == match.group(1):
            fence = None


def anchors_of(text):
    seen = {}
    anchors = set()
    for _, line in lines_outside_code(text):
        for name in HTML_ANCHOR.findall(line):
            anchors.add(name)
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        anchors.add(base if count == 0 else f"{base}-{count}")
    return anchors


def links_of(text):
    for number, line in lines_outside_code(text):
        if line.startswith("    ") or line.startswith("\t"):
            continue  # an indented code block (the documents indent no paragraph this far)
        plain = CODE_SPAN.sub("", line)
        for target in INLINE_LINK.findall(plain):
            yield number, target
        match = REFERENCE.match(plain)
        if match:
            yield number, match.group(1)


def documents(root):
    found = []
    readme = os.path.join(root, "README.md")
    if os.path.isfile(readme):
        found.append(readme)
    for folder, subfolders, files in os.walk(os.path.join(root, "docs")):
        subfolders.sort()
        found.extend(os.path.join(folder, name) for name in sorted(files) if name.endswith(".md"))
    return found


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def check(root):
    problems = []
    anchor_cache = {}

    def anchors(path):
        if path not in anchor_cache:
            anchor_cache[path] = anchors_of(read(path))
        return anchor_cache[path]

    for document in documents(root):
        shown = os.path.relpath(document, root)
        for number, target in links_of(read(document)):
            if not target or SCHEME.match(target):
                continue
            path_part, _, anchor = target.partition("#")
            path_part = urllib.parse.unquote(path_part)
            anchor = urllib.parse.unquote(anchor)
            if path_part:
                if path_part.startswith("/"):
                    problems.append(f"{shown}:{number}: {target}: an absolute path, not a relative link")
                    continue
                resolved = os.path.normpath(os.path.join(os.path.dirname(document), path_part))
                if not os.path.exists(resolved):
                    problems.append(f"{shown}:{number}: {target}: no file {os.path.relpath(resolved, root)}")
                    continue
            else:
                resolved = document
            if not anchor:
                continue
            if not resolved.endswith(".md") or not os.path.isfile(resolved):
                problems.append(f"{shown}:{number}: {target}: an anchor in a file that is not Markdown")
            elif anchor not in anchors(resolved):
                problems.append(f"{shown}:{number}: {target}: no heading #{anchor} in "
                                f"{os.path.relpath(resolved, root)}")
    return problems


def run(check_root, name, arguments):
    """The command line of a check of the documents under ROOT: each problem printed on a line of
    its own, exit status 1 when there is any, 0 otherwise, 2 for a usage error."""
    if len(arguments) != 1:
        print(f"usage: {name} ROOT", file=sys.stderr)
        return 2
    problems = check_root(arguments[0])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def verdict(found, expected, failures=()):
    """A check's own test: the lines it found against those it should have, each difference (and
    any failure given) printed; exit status 1 when there is any."""
    failures = list(failures)
    failures += [f"reported without cause: {line}" for line in found if line not in expected]
    failures += [f"not reported: {line}" for line in expected if line not in found]
    for failure in failures:
        print(failure)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run(check, "check_links.py", sys.argv[1:]))
