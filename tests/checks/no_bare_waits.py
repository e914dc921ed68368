#!/usr/bin/env python3
"""Fails when a test waits a fixed time without saying why it must.

A test that sleeps or spins the event loop for a set time (QTest::qWait,
QTest::qSleep, QThread::msleep/usleep/sleep, std::this_thread::sleep_for,
sleep/usleep) passes on a fast machine without testing anything on a slow
one. Tests wait on a signal or a state instead (QTest::qWaitFor), or prove the
event loop went past the point (tests/support/EventLoopMarkers.h). The rare
wait that is the point of the test carries its reason on the same line or
the line above:

    // UNAVOIDABLE: the kill must land at different points of the child's work

    usage: no_bare_waits.py ROOT   (checks ROOT/tests, the Windows tests included)
"""

import re
import sys
from pathlib import Path

WAIT = re.compile(r"\b(qWait|qSleep|msleep|usleep|sleep_for|sleep_until|sleep|Sleep)\s*\(")
REASON = re.compile(r"//\s*UNAVOIDABLE:\s*\S")
SOURCES = ("*.cpp", "*.h", "*.c")


def code_of(line):
    """The line without its // comment and string contents (good enough for this check)."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def bare_waits(path):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        if not WAIT.search(code_of(line)):
            continue
        previous = lines[number - 2] if number > 1 else ""
        if REASON.search(line) or REASON.search(previous):
            continue
        yield number, line.strip()


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = []
    for pattern in SOURCES:
        for path in sorted((root / "tests").rglob(pattern)):
            found.extend(f"{path.relative_to(root)}:{number}: {line}" for number, line in bare_waits(path))
    if found:
        print("Waits on a fixed time in the tests; wait on a signal or a state, or give the reason "
              "as '// UNAVOIDABLE: ...':")
        print("\n".join(found))
        return 1
    print("no bare waits in tests/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
