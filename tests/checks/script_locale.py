#!/usr/bin/env python3
"""Fails when the README's commands would depend on the caller's locale.

What the scripts start (Wine above all) reads and writes non-ASCII file names,
which fails under the POSIX locale that a shell without LANG has. So:

- scripts/utf8-locale.sh, sourced from a shell started with an empty
  environment (`env -i`) or under LC_ALL=C, leaves a UTF-8 locale in force,
  and keeps a UTF-8 locale the caller already has;
- every script that builds, tests or runs the program sources it before it
  starts anything.

    usage: script_locale.py ROOT
"""

import re
import subprocess
import sys
from pathlib import Path

# The scripts that start programs, and the README's two commands among them.
ENTRY_SCRIPTS = (
    "scripts/test.sh",
    "scripts/run.sh",
    "scripts/test-windows.sh",
    "scripts/wine-run.sh",
    "scripts/journey.sh",
    "scripts/fuzz.sh",
    "bench/run.sh",
    "tests/e2e/run_journey.sh",
)
SOURCES_THE_LOCALE = re.compile(r'^\s*\.\s+".*utf8-locale\.sh"\s*$')
# A line that runs something: anything but comments, blank lines, `set`,
# assignments of plain words and the path lines before the locale.
STARTS_SOMETHING = re.compile(r"^\s*(?!#|set\b|[A-Za-z_]+=\"?\$\(cd\b|[A-Za-z_]+=\"?\$\{?\w)\S")


def charmap_after_sourcing(root, environment):
    script = f'. "{root}/scripts/utf8-locale.sh"; locale charmap'
    result = subprocess.run(
        ["env", "-i", "PATH=/usr/bin:/bin", *environment, "bash", "-c", script],
        capture_output=True,
        text=True,
        check=False,
    )
    return result.stdout.strip()


def locale_problems(root):
    for environment in ([], ["LC_ALL=C"], ["LANG=C", "LC_ALL=POSIX"]):
        charmap = charmap_after_sourcing(root, environment)
        if charmap != "UTF-8":
            yield f"utf8-locale.sh under env -i {' '.join(environment)}: charmap {charmap or 'none'}"
    kept = subprocess.run(
        ["env", "-i", "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "bash", "-c",
         f'. "{root}/scripts/utf8-locale.sh"; echo "${{LC_ALL:-unset}}"'],
        capture_output=True, text=True, check=False).stdout.strip()
    if kept != "unset":
        yield f"utf8-locale.sh replaced a UTF-8 locale the caller had (LC_ALL={kept})"


def sources_the_locale_first(path):
    """The line number that sources the locale, or a problem text."""
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if SOURCES_THE_LOCALE.match(line):
            return None
        if number > 1 and STARTS_SOMETHING.match(line):
            return f"{path}:{number}: starts something before it sources utf8-locale.sh: {line.strip()}"
    return f"{path}: never sources utf8-locale.sh"


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = list(locale_problems(root))
    for name in ENTRY_SCRIPTS:
        problem = sources_the_locale_first(root / name)
        if problem:
            problems.append(problem)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
