#!/usr/bin/python3
"""The command check finds each kind of wait by the clock, and each wait without a bound, in a
document made for it, and nothing else: docs/commands.md of the fixture holds, besides the
faults listed below, waits in a loop for a file bounded by a count and by timeout, a sleep after
`&&`, a sleep in a comment and in prose, a sleep and a kill parted by prose."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_commands  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")

BACKGROUND = "waits by the clock for a program started in the background; wait for what it makes"
KILL = "waits by the clock before a kill; wait for what the program makes"
UNBOUNDED = "waits without a bound; give up after a number of tries or under timeout"

EXPECTED = [
    f"docs/commands.md:5: build/prog --serve & sleep 1; kill $!; wait: {BACKGROUND}",
    f"docs/commands.md:7: sleep 2; kill %1: {KILL}",
    f"docs/commands.md:8: sleep 0.5 && kill -TERM \"$PID\": {KILL}",
    f"docs/commands.md:9: sleep 1: {KILL}",
    f"docs/commands.md:11: until [ -e \"$T/ready\" ]; do sleep 0.1; done: {UNBOUNDED}",
    f"docs/commands.md:18: build/prog --first --second & sleep 1: {BACKGROUND}",
    f"docs/commands.md:32: while ! grep -q ready \"$T/log\": {UNBOUNDED}",
]


def main():
    return check_commands.check_links.verdict(check_commands.check(FIXTURE), EXPECTED)


if __name__ == "__main__":
    sys.exit(main())
