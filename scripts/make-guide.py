#!/usr/bin/env python3
"""Writes the users' guide of the package (README.txt) from README.ja.md.

The guide is plain text for Windows Notepad: UTF-8 with a byte order mark, which every Notepad
from Windows 7 to 11 recognises whatever the system's code page, and CR LF line ends. Markdown
marks are taken out; headings become 【...】. The line that links to the developers' README goes.
  python3 scripts/make-guide.py README.ja.md README.txt
"""
import re
import sys


def to_text(markdown: str) -> str:
    lines = []
    for line in markdown.splitlines():
        if "](README.md)" in line:
            continue
        heading = re.match(r"^(#+)\s+(.*)$", line)
        if heading:
            title = heading.group(2)
            line = title if len(heading.group(1)) == 1 else "【" + title + "】"
        line = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", line)
        line = line.replace("**", "").replace("`", "")
        lines.append(line.rstrip())
    # No blank line twice in a row, none at the end.
    text = re.sub(r"\n{3,}", "\n\n", "\n".join(lines)).strip("\n")
    return text + "\n"


def main() -> int:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = to_text(f.read())
    with open(target, "wb") as f:
        f.write(b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
