"""What the Python scripts' command lines share with the programs' and the other scripts'
(command-line.sh): --help and -h print the usage on standard output with exit status 0;
--version and -V print the script's name and the project's version, the one the programs print
(the top CMakeLists.txt's project version); a mistake is named on standard error with the
synopsis and exit status 2, before any work starts."""
import argparse
import os
import re
import shutil
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def project_version():
    """The version of the project() line of the top CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as lists:
        found = re.search(r"^project\(\w+ VERSION ([0-9.]+)", lists.read(), re.MULTILINE)
    return found.group(1) if found else ""


class Parser(argparse.ArgumentParser):
    """argparse with the programs' answers: options are never abbreviated, an unknown option and
    an operand too many are named as the programs name them."""

    def __init__(self, name, **kwargs):
        super().__init__(prog=name, allow_abbrev=False, **kwargs)
        self.add_argument("-V", "--version", action="version", version=f"{name} {project_version()}")

    def error(self, message):
        # argparse's words for an option without its value, as the programs say it.
        missing = re.fullmatch(r"argument (?:\S+/)?(\S+): expected one argument", message)
        if missing:
            message = f"{missing.group(1)} needs a value"
        # A number() refused: its words after the option's name.
        refused = re.fullmatch(r"argument (?:\S+/)?(\S+): (expected a number .*)", message)
        if refused:
            message = f"{refused.group(1)}: {refused.group(2)}"
        sys.stderr.write(f"{self.prog}: {message}\n{self.format_usage()}")
        sys.exit(2)

    def expect_folder(self, name, value):
        """A value given that names no folder is the mistake '<name>: expected a folder, got
        "<value>"', as the programs say it (a value not given, None, is left to its default)."""
        if value is not None and not os.path.isdir(value):
            self.error(f'{name}: expected a folder, got "{value}"')

    def expect_file(self, name, value):
        """The same for a file to read: a regular file that is there, or a link to one."""
        if value is not None and not os.path.isfile(value):
            self.error(f'{name}: expected a file, got "{value}"')

    def expect_program(self, name, value):
        """The same for a program to run: one that is there and may be run (a bare name is looked
        for on PATH)."""
        if value is not None and shutil.which(value) is None:
            self.error(f'{name}: expected a program, got "{value}"')

    def parse_args(self, args=None, namespace=None):
        args = sys.argv[1:] if args is None else list(args)
        # An empty argument is none: an option's value "" is refused as a missing one, an
        # operand "" (a file of no name) as such.
        valued = {name for action in self._actions if action.nargs != 0 for name in action.option_strings}
        for at, argument in enumerate(args):
            if argument == "--":
                break
            name, equals, value = argument.partition("=")
            if equals and not value and name in valued:
                self.error(f"{name} needs a value")
            if argument == "":
                previous = args[at - 1] if at > 0 else None
                self.error(f"{previous} needs a value" if previous in valued else "an empty argument")
        for argument in args[args.index("--") + 1:] if "--" in args else []:
            if argument == "":
                self.error("an empty argument")
        known, rest = self.parse_known_args(args, namespace)
        for argument in rest:
            if argument.startswith("-") and len(argument) > 1 and not re.match(r"-[0-9.]", argument):
                self.error(f'unknown option "{argument}"')
            self.error(f'unexpected argument "{argument}"')
        return known


def number(low, high, whole=True):
    """An option's type: a number from LOW to HIGH written as the programs read one (digits, for
    a fraction a point and more digits; no sign, exponent or locale's comma), refused in their
    words."""

    def read(text):
        pattern = r"[0-9]{1,9}" if whole else r"[0-9]{1,9}(\.[0-9]{1,9})?"
        if re.fullmatch(pattern, text) and low <= float(text) <= high:
            return int(text) if whole else float(text)
        raise argparse.ArgumentTypeError(f'expected a number from {low:g} to {high:g}, got "{text}"')

    return read
