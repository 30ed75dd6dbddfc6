#!/usr/bin/env python3
"""Reads each node-definition family file with Python's own json module once its comments are
stripped: every file must be JSON on its own (no raw line breaks in strings), its root an
object, and no object may name a member twice."""
import json
import sys


def strip_comments(text):
    """Drops // line comments and /* */ block comments outside double-quoted strings."""
    out, i, in_string = [], 0, False
    while i < len(text):
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = len(text) if end < 0 else end
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise ValueError("unterminated block comment")
            i = end + 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def unique_members(pairs):
    names = [name for name, _ in pairs]
    repeated = sorted({name for name in names if names.count(name) > 1})
    if repeated:
        raise ValueError("member named twice: " + ", ".join(repeated))
    return dict(pairs)


def read_family_file(path):
    """The family file's root object; ValueError when it is not JSON of that shape."""
    with open(path, encoding="utf-8") as file:
        root = json.loads(strip_comments(file.read()), object_pairs_hook=unique_members)
    if not isinstance(root, dict):
        raise ValueError("the root is not an object")
    return root


def main(paths):
    problems = []
    for path in paths:
        try:
            read_family_file(path)
        except ValueError as error:
            problems.append(f"{path}: {error}")
    if not paths:
        problems.append("no family files given")
    if problems:
        sys.exit("\n".join(problems))
    print(f"{len(paths)} family files read")


if __name__ == "__main__":
    main(sys.argv[1:])
