#!/usr/bin/env python3
"""Writes the users' guide of the package (README.txt) from its source, docs/guide.ja.md.

The guide is plain text for Windows Notepad: UTF-8 with a byte order mark, which every Notepad
from Windows 7 to 11 recognises whatever the system's code page, and CR LF line ends. The source
uses only the Markdown that reads as plain text once its marks are gone: the title (#) stays a
plain line, sections (##) become 【...】 and subsections (###) ■ ..., list marks (-) become ・,
links keep their text, and ** and ` go. A table row (a line that starts with |) has no plain form
and stops the conversion.
  python3 scripts/make-guide.py docs/guide.ja.md README.txt
"""
import re
import sys


def to_text(markdown: str) -> str:
    lines = []
    for number, line in enumerate(markdown.splitlines(), 1):
        if line.lstrip().startswith("|"):
            raise ValueError("line %d is a table row, which Notepad shows as it is: %s" % (number, line))
        heading = re.match(r"^(#+)\s+(.*)$", line)
        if heading:
            level, title = len(heading.group(1)), heading.group(2)
            line = title if level == 1 else "【" + title + "】" if level == 2 else "■" + title
        line = re.sub(r"^(\s*)- ", r"\1・", line)
        line = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", line)
        line = line.replace("**", "").replace("`", "")
        lines.append(line.rstrip())
    # No blank line twice in a row, none at the end.
    text = re.sub(r"\n{3,}", "\n\n", "\n".join(lines)).strip("\n")
    return text + "\n"


def main() -> int:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        try:
            text = to_text(f.read())
        except ValueError as e:
            print("make-guide: %s: %s" % (source, e), file=sys.stderr)
            return 1
    with open(target, "wb") as f:
        f.write(b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
