#!/usr/bin/python3
"""Reads the command lines README.md and the Markdown files under docs/ give (fenced and
indented code blocks) for waits by the clock.

    check_commands.py ROOT

A documented command never guesses how long a program takes: on a busy machine the simulator
took 1.4 to 1.7 s to start, and `dax-sim ... & sleep 1; kill $!` stopped it before it could save
its file. So no `sleep N` straight after a program is started in the background (`... & sleep
N`), and none straight before a `kill` (`sleep N; kill`, `sleep N && kill`, or a `sleep N` line
followed by a `kill` line). A sleep inside a loop that waits for something the program makes
is a wait for that, and is left alone when the loop is bounded (`for _ in $(seq 300); do [ -e
FILE ] && break; sleep 0.1; done`, or a loop run under `timeout`): an `until` or `while` loop
with a sleep in it and no `timeout` waits for ever for a program that never makes its file
(one that failed to start), and is a fault. Lines ending in a backslash are read with the next
one, as the shell reads them; text after `#` is a comment.

Prints one line per fault, "FILE:LINE: COMMAND: reason", and exits 1 when there is any, 0
otherwise (2 for a usage error).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_links  # noqa: E402

SLEEP = r"\bsleep\s+[0-9.]+[smhd]?"
AFTER_BACKGROUND = re.compile(r"(?<!&)&\s*" + SLEEP)
BEFORE_KILL = re.compile(SLEEP + r"\s*(?:;|&&)\s*kill\b")
ENDS_IN_SLEEP = re.compile(SLEEP + r"\s*;?\s*$")
STARTS_WITH_KILL = re.compile(r"^\s*kill\b")
WAIT_LOOP = re.compile(r"(?:^\s*|[;&|]\s*)(?:until|while)\s")
TIMEOUT = re.compile(r"\btimeout\s")
LOOP_END = re.compile(r"(?:^\s*|[;&|]\s*)done\b")


def code_lines(text):
    """(line number, line) of every line of a fenced or indented code block, a line ending in a
    backslash joined with the next under the first one's number, comments left out; the line is
    None for a line outside code (it parts two blocks)."""
    fence = None
    pending = None
    for number, line in enumerate(text.split("\n"), 1):
        match = check_links.FENCE.match(line)
        if fence is None and match:
            fence = match.group(1)
            continue
        if fence is not None and match and match.group(1)[0] == fence[0] \
                and len(match.group(1)) >= len(fence) and line.strip() == match.group(1):
            fence = None
            continue
        if fence is None and not (line.startswith("    ") or line.startswith("\t")):
            yield number, None
            continue
        code = re.sub(r"(^|\s)#.*$", "", line)
        if pending is not None:
            code = pending[1] + " " + code.strip()
            number = pending[0]
            pending = None
        if code.rstrip().endswith("\\"):
            pending = (number, code.rstrip()[:-1].rstrip())
            continue
        yield number, code


def check(root):
    problems = []
    for document in check_links.documents(root):
        shown = os.path.relpath(document, root)
        previous = None  # (number, line) of the code line before
        loop = None  # (number, line) of an until or while loop not yet ended, that has no bound
        for number, line in code_lines(check_links.read(document)):
            if line is None:
                previous = None
                loop = None
                continue
            command = line.strip()
            if WAIT_LOOP.search(line) and not TIMEOUT.search(line):
                loop = (number, command)
            if loop is not None and re.search(SLEEP, line):
                problems.append(f"{shown}:{loop[0]}: {loop[1]}: waits without a bound; give up after a "
                                "number of tries or under timeout")
                loop = None
            if loop is not None and LOOP_END.search(line):
                loop = None
            if AFTER_BACKGROUND.search(line):
                problems.append(f"{shown}:{number}: {command}: waits by the clock for a program started "
                                "in the background; wait for what it makes")
            elif BEFORE_KILL.search(line):
                problems.append(f"{shown}:{number}: {command}: waits by the clock before a kill; wait "
                                "for what the program makes")
            elif previous is not None and STARTS_WITH_KILL.match(line) and ENDS_IN_SLEEP.search(previous[1]):
                problems.append(f"{shown}:{previous[0]}: {previous[1].strip()}: waits by the clock before "
                                "a kill; wait for what the program makes")
            previous = (number, line)
    return problems


if __name__ == "__main__":
    sys.exit(check_links.run(check, "check_commands.py", sys.argv[1:]))
