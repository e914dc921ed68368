#!/usr/bin/env python3
"""Fails when the sources break the layer rules of docs/architecture.md.

- No hidden global: the program-wide objects reach their users through
  constructors, from the one composition root (app/module_entry.cpp) or a
  test's own objects; `AppBindings::instance`, `AppBindings::install` and the
  former shared runner `ProcessRunner::shell` appear nowhere.
- app/common is the bottom layer: nothing in it includes from the layers
  above it (home/, bindings/, startup/).
- Screens only show and ask: nothing in app/home/presentation includes from
  home/data/ or bindings/, includes the secure store, or names AppBindings.
  What a screen may do below it comes from home/logic (ScreenFlows).

    usage: layer_rules.py ROOT   (checks the C++ sources under ROOT)
"""

import re
import sys
from pathlib import Path

FOLDERS = ("app", "tests", "bench", "host", "testbed", "platform")
SOURCES = ("*.cpp", "*.h", "*.c")
INSTALLED_BINDINGS = re.compile(r"\bAppBindings\s*::\s*(instance|install)\b|\bProcessRunner\s*::\s*shell\b")
UPWARD_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](home|bindings|startup)/')
BELOW_THE_LOGIC = re.compile(r'^\s*#\s*include\s*[<"](home/data/|bindings/|common/SecureStorage\.h)')
NAMED_BINDINGS = re.compile(r"\bAppBindings\b")


def installed_bindings(path):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        # Comments count too: a mention is how such a use starts again.
        if INSTALLED_BINDINGS.search(line):
            yield number, line.strip()


def upward_includes(path):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        if UPWARD_INCLUDE.search(line):
            yield number, line.strip()


def reaches_below_the_logic(path):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        if BELOW_THE_LOGIC.search(line) or NAMED_BINDINGS.search(line):
            yield number, line.strip()


def sources(root, folder):
    for pattern in SOURCES:
        yield from sorted((root / folder).rglob(pattern))


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    failed = False

    found = []
    for folder in FOLDERS:
        for path in sources(root, folder):
            found.extend(f"{path.relative_to(root)}:{number}: {line}" for number, line in installed_bindings(path))
    if found:
        print("AppBindings::instance/install and ProcessRunner::shell must not come back; hand the bindings in:")
        print("\n".join(found))
        failed = True

    found = []
    for path in sources(root, "app/common"):
        found.extend(f"{path.relative_to(root)}:{number}: {line}" for number, line in upward_includes(path))
    if found:
        print("app/common must not include from home/, bindings/ or startup/:")
        print("\n".join(found))
        failed = True

    found = []
    for path in sources(root, "app/home/presentation"):
        found.extend(f"{path.relative_to(root)}:{number}: {line}"
                     for number, line in reaches_below_the_logic(path))
    if found:
        print("app/home/presentation must reach the layers below through home/logic "
              "(no home/data/, bindings/, secure store or AppBindings):")
        print("\n".join(found))
        failed = True

    if failed:
        return 1
    print("layer rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
