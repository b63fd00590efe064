#!/usr/bin/env python3
"""Writes the fuzz seed corpus: real-looking icon ID maps in Shift-JIS, byte-exact.

Run again after changing a seed; the files in corpus/ are what this script writes.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

HEADER = "旧ID,旧名称,新ID,新名称"

# (old ID, old name, new ID, new name): command icons as a real map lists them. Several names
# hold characters whose trail byte is 0x5C (表, ソ, 能, 十, 予), the case that breaks byte scans.
ROWS = [
    ("101", "円", "1234", "円弧"),
    ("102", "線", "23456", "直線"),
    ("103", "寸法", "1301", "寸法線"),
    ("104", "表示", "01402", "表示切替"),
    ("105", "ソフト", "1502", "ソフトウェア設定"),
    ("106", "機能", "16001", "機能一覧"),
    ("107", "十字", "1701", "十字カーソル"),
    ("108", "予備", "18002", "予備レイヤ"),
    ("109", "ハッチング", "1901", "ハッチ"),
    ("110", "文字", "2001", "文字記入"),
    ("111", "複写", "2101", "複写移動"),
    ("112", "削除", "22001", "部分消去"),
    ("113", "ＫＥＬＯⅡ", "2301", "ＫＥＬＯⅡ設定"),
    ("114", "ﾚｲﾔ", "2401", "ﾚｲﾔ一覧"),
]


def sjis(text):
    return text.encode("cp932")


def seeds():
    body = [HEADER] + [",".join(r) for r in ROWS]
    yield "full_crlf.csv", sjis("\r\n".join(body) + "\r\n")
    yield "full_lf.csv", sjis("\n".join(body) + "\n")
    yield "no_final_eol.csv", sjis("\r\n".join(body))
    yield "ctrl_z_after_end.csv", sjis("\r\n".join(body[:4]) + "\r\n") + b"\x1a"
    yield "ctrl_z_mid_row.csv", sjis("\r\n".join(body[:3]) + "\r\n104,表") + b"\x1a" + sjis("示,1402,表示切替\r\n")
    yield "header_only.csv", sjis(HEADER + "\r\n")
    yield "empty.csv", b""
    yield "blank_last_line.csv", sjis("\r\n".join(body[:3]) + "\r\n\r\n")
    yield "short_row_mid.csv", sjis("\r\n".join(body[:3] + ["104,表示,1402"] + body[3:6]) + "\r\n")
    yield "five_fields.csv", sjis(HEADER + ",備考\r\n101,円,1234,円弧,旧版のみ\r\n102,線,23456,直線,\r\n")
    yield "empty_fields.csv", sjis(HEADER + "\r\n,,,\r\n , , , \r\n")
    yield "spaced_fields.csv", sjis(HEADER + "\r\n 101 ,\t円 , 1234 , 円弧\t\r\n")
    yield "same_new_id.csv", sjis(HEADER + "\r\n101,円,1234,円弧\r\n102,線,1234,円弧\r\n")
    yield "quotes.csv", sjis(HEADER + '\r\n"101","円","1234","円弧"\r\n1"0"2,"表""ソ",23456,"能"\r\n')
    yield "trail_5c_ids.csv", sjis(HEADER + "\r\n表,表示,ソ,ソフト\r\n機能,機能,能,能力\r\n")
    yield "unsafe_backslash.csv", sjis(HEADER + "\r\n101,円,1234,円弧\r\n..\\..\\Windows\\x,悪,1234,円弧\r\n")
    yield "unsafe_slash.csv", sjis(HEADER + "\r\n101,円,../x,円弧\r\n")
    yield "unsafe_colon.csv", sjis(HEADER + "\r\nC:x,円,1234,円弧\r\n101,円,1234:ads,円弧\r\n")
    yield "device_ids.csv", sjis(HEADER + "\r\nNUL,a,2001,b\r\n1000,a,com1 .x,b\r\nCONOUT$,a,2002,b\r\nNULL,a,NUL1x,b\r\n")
    yield "nul_in_id.csv", sjis(HEADER + "\r\n101") + b"\x00" + sjis("x,円,1234,円弧\r\n")
    yield "nul_in_name.csv", sjis(HEADER + "\r\n101,円") + b"\x00" + sjis("弧,1234,円弧\r\n")
    yield "cr_only.csv", sjis("\r".join(body) + "\r")
    yield "dangling_lead.csv", sjis(HEADER + "\r\n101,円,1234,円") + b"\x81\r\n" + sjis("102,線,23456,直線") + b"\x95"
    yield "html_in_names.csv", sjis(HEADER + '\r\n101,<b>&"x",1234,<script>alert(1)</script>\r\n')
    yield "long_ids.csv", sjis(HEADER + "\r\n" + "9" * 300 + ",長い," + "2" * 300 + ",長い\r\n")
    yield "html_header_any.csv", sjis("どんな見出しでも\r\n101,円,1234,円弧\r\n")
    # Quoted fields as Excel and Calc write them: every text cell quoted, or only the cells that
    # hold a comma or a quote; a blank row either way; a name with an unquoted comma; no header.
    quoted = ['"%s"' % HEADER.replace(",", '","')] + ['"%s"' % '","'.join(r) for r in ROWS[:5]]
    yield "calc_quote_all.csv", sjis("\r\n".join(quoted + ['"","","",""'] + quoted[1:3]) + "\r\n")
    yield "calc_quote_some.csv", sjis(HEADER + '\r\n101,"円弧,中心",1234,"寸法""水平"""\r\n,,,\r\n102,線,23456,直線,,\r\n')
    yield "quote_errors.csv", sjis(HEADER + '\r\n101,"円,1234,円弧\r\n102,"線"分,23456,直線\r\n')
    yield "quoted_line_break.csv", sjis(HEADER + '\r\n101,"円\r\n弧",1234,円弧\r\n')
    yield "unquoted_comma.csv", sjis(HEADER + "\r\n101,円弧,中心,1234,円弧\r\n")
    yield "no_header.csv", sjis("\r\n".join(body[1:4]) + "\r\n")
    # The same kind of map as users' editors save it: Excel's "CSV UTF-8" (with BOM), Notepad's
    # UTF-8 (without), UTF-16 with a BOM either way; one holds an emoji that 932 cannot hold.
    text = "\r\n".join(body[:6]) + "\r\n"
    yield "utf8_bom.csv", b"\xef\xbb\xbf" + text.encode("utf-8")
    yield "utf8_plain.csv", text.encode("utf-8")
    yield "utf16le_bom.csv", b"\xff\xfe" + text.encode("utf-16-le")
    yield "utf16be_bom.csv", b"\xfe\xff" + text.encode("utf-16-be")
    yield "utf8_emoji.csv", b"\xef\xbb\xbf" + (HEADER + "\r\n101,円,1234,円弧\r\n102,\U0001F600,23456,直線\r\n").encode("utf-8")
    # Paths as the separator helpers meet them: drive roots, double-byte names ending in 0x5C.
    yield "path_drive_root.txt", sjis("C:\\\nC:\nD:\\App\\\nC:\\Tools\\\\\n\\\n")
    yield "path_trail_5c.txt", sjis("C:\\Prog\\表\nC:\\Prog\\機能\\\nD:\\ソ\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    wanted = dict(seeds())
    for name in os.listdir(OUT):
        if name not in wanted:
            os.remove(os.path.join(OUT, name))
    for name, data in wanted.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"{len(wanted)} seeds in {os.path.relpath(OUT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
