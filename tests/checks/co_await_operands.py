#!/usr/bin/env python3
"""Fails on a co_await that may hold a temporary across its suspension.

g++ 12 miscompiles temporaries that live inside a co_await expression (it
destroys some twice) and co_await inside conditions. So every co_await has
one of these shapes (docs/architecture.md, "Async rules"):

    co_await task;                          a named task or awaitable
    co_await std::move(task);
    co_await repo.check(service, basedCmd); a call of a named function or of a
                                            member of a named object, whose
                                            arguments are plain names
    const QString status = co_await ...;    the same shapes, awaited into a
    status = co_await ...;                  named result

An argument is plain when it is a name (`value`, `record.field`,
`self->m_member`, `Stack::tamsoCore`, `*optional`), `std::move(name)`,
`&Class::member`, `this`, a number, `true`, `false` or `nullptr`. Anything
else (a literal text, a call, an operator, a braced list, a lambda) goes into
a named variable first. A co_await stands alone: as a statement, a
variable's initializer or an assignment's right side, never inside a
condition, an argument, an operator or co_return.

    usage: co_await_operands.py ROOT   (checks app/, tests/, testbed/, bench/,
                                        host/ and platform/ under ROOT)
"""

import re
import sys
from pathlib import Path

FOLDERS = ("app", "tests", "testbed", "bench", "host", "platform")
NAME = r"[A-Za-z_]\w*"
NAME_PATH = rf"{NAME}(?:\s*(?:::|\.|->)\s*{NAME})*"
PLAIN_ARGUMENT = re.compile(
    rf"^(?:\*?(?:this\s*->\s*)?{NAME_PATH}|std::move\(\s*{NAME}\s*\)|&\s*{NAME_PATH}|this"
    rf"|-?\d[\w.']*|true|false|nullptr)$")
CALLEE = re.compile(rf"\*?(?:this\s*->\s*)?{NAME_PATH}\s*")


def blank_comments_and_literals(text):
    """The text with comments and the insides of string and character literals
    blanked out; offsets and line breaks are kept."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            delimiter = re.match(r'R"([^(\s]*)\(', text[i:])
            closing = ")" + delimiter.group(1) + '"'
            end = text.find(closing, i)
            end = n if end < 0 else end + len(closing)
            blank(i + 2, end - 1)
            i = end
        elif text[i] in "\"'":
            if text[i] == "'" and i > 0 and text[i - 1].isalnum():
                i += 1  # a digit separator (1'000)
                continue
            quote, end = text[i], i + 1
            while end < n and text[end] != quote and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            blank(i + 1, end)
            i = end + 1
        else:
            i += 1
    return "".join(out)


def balanced_end(code, start):
    """The index after the bracket that closes the one at `start`."""
    depth = 0
    for k in range(start, len(code)):
        if code[k] in "([{":
            depth += 1
        elif code[k] in ")]}":
            depth -= 1
            if depth == 0:
                return k + 1
    return len(code)


def operand_end(code, start):
    """Where the operand of a co_await starting at `start` ends: names joined by
    `::`, `.` and `->`, with calls, subscripts and braced lists."""
    j, n = start, len(code)
    while j < n:
        c = code[j]
        if c.isalnum() or c == "_" or c == ".":
            j += 1
        elif code.startswith("::", j) or code.startswith("->", j):
            j += 2
        elif c == "*" and j == start:
            j += 1
        elif c in "([{":
            j = balanced_end(code, j)
        elif c == "<":
            # template arguments, only when a call or a scope follows them
            close = j
            depth = 0
            while close < n and code[close] not in ";{}":
                depth += {"<": 1, ">": -1}.get(code[close], 0)
                if depth == 0:
                    break
                close += 1
            rest = code[close + 1:].lstrip()
            if depth != 0 or not (rest.startswith("(") or rest.startswith("::")):
                break
            j = close + 1
        elif c.isspace():
            k = j
            while k < n and code[k].isspace():
                k += 1
            if k < n and (code[k] in "([." or code.startswith("->", k) or code.startswith("::", k)):
                j = k
            else:
                break
        else:
            break
    return j


def split_arguments(inside):
    arguments, depth, current = [], 0, ""
    for c in inside:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            arguments.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        arguments.append(current.strip())
    return arguments


def operand_problem(operand):
    if re.fullmatch(NAME, operand) or re.fullmatch(rf"std::move\(\s*{NAME}\s*\)", operand):
        return None
    callee = CALLEE.match(operand)
    if not callee or callee.end() == len(operand) or operand[callee.end()] != "(":
        return "awaits something other than a named task or a call of a named function"
    if balanced_end(operand, callee.end()) != len(operand):
        return "awaits a call on the result of another call"
    for argument in split_arguments(operand[callee.end() + 1:-1]):
        if not PLAIN_ARGUMENT.match(" ".join(argument.split())):
            return f"passes `{' '.join(argument.split())}`, which is not a plain name"
    return None


def place_problem(code, at, end):
    before = code[:at].rstrip()
    after = code[end:].lstrip()
    if not after.startswith(";"):
        return "is part of a larger expression"
    if not before or before[-1] in ";{})":
        return None  # a statement of its own (also the body of an if, for or while)
    if re.search(r"\belse$", before):
        return None
    if before[-1] == "=" and (len(before) < 2 or before[-2] not in "=!<>+-*/%&|^"):
        return None  # a variable's initializer, or an assignment
    if re.search(r"\bco_return$", before):
        return "is returned directly; await into a named result first"
    return "is not a statement, an initializer or an assignment of its own"


def problems_in(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    code = blank_comments_and_literals(text)
    lines = text.splitlines()
    for match in re.finditer(r"\bco_await\b", code):
        start = match.end()
        while start < len(code) and code[start].isspace():
            start += 1
        end = operand_end(code, start)
        operand = code[start:end].strip()
        problem = operand_problem(operand) or place_problem(code, match.start(), end)
        if problem:
            number = code.count("\n", 0, match.start()) + 1
            yield f"{number}: co_await {problem}: {lines[number - 1].strip()}"


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".cpp", ".h") and path.is_file():
                found.extend(f"{path.relative_to(root)}:{problem}" for problem in problems_in(path))
    if found:
        print("co_await expressions that may hold temporaries (see docs/architecture.md, Async rules):")
        print("\n".join(found))
        print(f"{len(found)} found")
        return 1
    print("every co_await awaits a named task or a call with plain arguments")
    return 0


if __name__ == "__main__":
    sys.exit(main())
