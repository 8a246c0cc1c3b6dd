#!/usr/bin/env python3
"""Doxygen input filter: the headers' plain comments become documentation.

The headers explain themselves in ordinary line comments. For the reference
documentation this filter shows them to Doxygen as documentation comments:

- the comment that opens a file describes the file;
- a comment directly above a declaration documents it;
- a comment after a member, an enumerator or a parameter ("x;  // text")
  documents that member.

Characters Doxygen would read as commands or markup in plain text are
escaped (outside `code spans`). Line numbers do not change.
"""

import re
import sys

LINE_COMMENT = re.compile(r"^(\s*)//(?!/)\s?(.*)$")
TOOL_NOTE = re.compile(r"^(NOLINT|clang-format|namespace\b)")


def escape(text):
    """Escapes Doxygen's command and markup characters outside `code`."""
    parts = text.split("`")
    for i in range(0, len(parts), 2):
        part = parts[i]
        part = re.sub(r"([\\@<>&%$#])", r"\\\1", part)
        parts[i] = part
    if len(parts) % 2 == 0:  # an unmatched backtick: keep it literal
        parts[-2] = parts[-2] + "\\`" + parts.pop()
    return "`".join(parts)


def trailing_comment_start(line):
    """Index of a "//" that follows code on the line, or -1."""
    quote = None
    i = 0
    while i < len(line) - 1:
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", i):
            return i if line[:i].strip() else -1
        i += 1
    return -1


def filter_lines(lines):
    out = []
    index = 0
    while index < len(lines):
        # A block of line comments ...
        end = index
        while end < len(lines):
            match = LINE_COMMENT.match(lines[end])
            if not match or TOOL_NOTE.match(match.group(2)):
                break
            end += 1
        if end > index:
            block = [LINE_COMMENT.match(line).groups() for line in lines[index:end]]
            following = lines[end].strip() if end < len(lines) else ""
            if index == 0:  # ... that opens the file,
                out.append(f"/// {escape(block[0][1])} \\file\n")
                out.extend(f"/// {escape(text)}\n" for _, text in block[1:])
            elif following:  # ... directly above a declaration,
                out.extend(f"{indent}/// {escape(text)}\n" for indent, text in block)
            else:  # ... or standing on its own.
                out.extend(lines[index:end])
            index = end
            continue
        line = lines[index]
        start = trailing_comment_start(line)
        if start >= 0:
            code = line[:start].rstrip()
            text = line[start + 2 :].strip()
            if code.endswith((";", ",")) and not TOOL_NOTE.match(text):
                line = f"{line[:start]}///< {escape(text)}\n"
        out.append(line)
        index += 1
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        lines = source.readlines()
    sys.stdout.write("".join(filter_lines(lines)))


if __name__ == "__main__":
    main()
