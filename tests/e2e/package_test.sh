#!/usr/bin/env bash
# The package as users get it: scripts/package.sh builds it from this build tree, the zip must hold
# exactly the six files, named for the project version, and the unpacked Tessival.exe must start
# from a fresh folder in the prefix on a demo installation, and the unpacked Tessival.com must run
# it from a console (test_package_start checks both).
#   package_test.sh SOURCE_DIR BUILD_DIR START_CHECK_EXE      (WINEPREFIX names the prefix)
set -euo pipefail
src=$1 build=$2 check=$3
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
test_name="package test"
source "$(dirname "${BASH_SOURCE[0]}")/package_support.sh"

work=$(mktemp -d "$WINEPREFIX/drive_c/package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
timeout 600 bash "$src/scripts/package.sh" --build-dir "$build" --out "$work/dist" ||
    fail "scripts/package.sh failed or ran longer than 600 s"

version=$(cat "$build/version.txt")
zip="$work/dist/Tessival-$version.zip"
[ -f "$zip" ] || fail "no Tessival-$version.zip in the output: $(ls "$work/dist")"
entries=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$entries" = "ADMIN.txt IconIDMap.csv README.txt SHA256SUMS Tessival.com Tessival.exe " ] || fail "the zip holds: $entries"

folder="$work/Tessival"
mkdir "$folder"
unzip -q "$zip" -d "$folder"
(cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS) || fail "a checksum in SHA256SUMS does not match"
[ "$(cut -d' ' -f3 "$folder/SHA256SUMS" | sort | tr '\n' ' ')" = "ADMIN.txt IconIDMap.csv README.txt Tessival.com Tessival.exe " ] ||
    fail "SHA256SUMS does not name the other five files"

python3 - "$folder" "$src" <<'PY' || fail "README.txt, ADMIN.txt or IconIDMap.csv is not as users need it"
import re
import sys
folder, src = sys.argv[1], sys.argv[2]
ok = True
def check(cond, what):
    global ok
    if not cond:
        print("package test:", what, file=sys.stderr)
        ok = False
csv = open(folder + "/IconIDMap.csv", "rb").read()
check(csv == "旧ID,旧名称,新ID,新名称\r\n".encode("cp932"), "IconIDMap.csv is not the Shift-JIS header line: %r" % csv)
def plain_text(name):
    """A page of the zip as Notepad shows it: UTF-8 with a byte order mark, CR LF line ends."""
    page = open(folder + "/" + name, "rb").read()
    check(page.startswith(b"\xef\xbb\xbf"), name + " has no UTF-8 byte order mark")
    check(page.count(b"\n") > 20 and page.count(b"\n") == page.count(b"\r\n"), name + " has a line end other than CR LF")
    try:
        return page[3:].decode("utf-8").replace("\r\n", "\n")
    except UnicodeDecodeError as e:
        check(False, "%s is not UTF-8: %s" % (name, e))
        return ""
text = plain_text("README.txt")
lines = text.split("\n")

# Plain text for Notepad: no Markdown, no table, nothing for developers. The record's key is named,
# for a user who removes the tool.
for mark in ["|", "**", "`", "](", "---", "32ビット", "scripts/", "bash ", "cmake", "README.md"]:
    check(mark not in text, "README.txt holds %r, which is Markdown or not for users" % mark)
for number, line in enumerate(lines, 1):
    check(not line.startswith("#"), "README.txt line %d is a Markdown heading: %s" % (number, line))

# No message is named by its number: no string table ID stands alone in the text (16 in ICON16,
# 1001 in 01001.bmp and 5.0 are parts of longer words; an exit code, which may equal an ID, is
# written after 終了コード).
ids = set(re.findall(r"^#define IDS_\w+ (\d+)\s*$", open(src + "/res/resource.h", encoding="utf-8").read(), re.M))
check(len(ids) > 10, "res/resource.h gave only %d string IDs" % len(ids))
for number, line in enumerate(lines, 1):
    for found in re.findall(r"(?<![0-9A-Za-z.\\])[0-9]+(?![0-9A-Za-z])", re.sub(r"終了コード\s*[0-9]+", "", line)):
        check(found not in ids, "README.txt line %d names message %s by its number: %s" % (number, found, line))

# The seven numbered steps, in order.
steps = [int(m.group(1)) for m in (re.match(r"^([0-9]+)\. \S", line) for line in lines) if m]
check(steps == list(range(1, 8)), "README.txt has the numbered steps %s, not 1 to 7" % steps)

# Every box a run ends with is quoted as the program shows it: the first line of its text and, for
# the map's reasons, their first sentence with ○ for the line number.
texts = {}
for m in re.finditer(r'^\s*(IDS_\w+)\s+"((?:[^"\\]|\\.|"")*)"', open(src + "/res/strings.rc", encoding="utf-8").read(), re.M):
    texts[m.group(1)] = m.group(2).replace("\\n", "\n").replace("\\\\", "\\").replace('""', '"')
boxes = ["IDS_SWITCH_DONE_ASK_TABLE", "IDS_RESTORE_DONE", "IDS_BACKUP_FAILED", "IDS_SWITCH_FAILED",
         "IDS_RESTORE_FAILED", "IDS_MAP_READ_FAILED", "IDS_ORIGINALS_NOT_FOUND", "IDS_ANOTHER_RUN"]
# Stop boxes whose first line they share: their second line is quoted, to its first sentence.
second_lines = ["IDS_NO_OLD_LOOK_IDS", "IDS_NO_USABLE_OLD_LOOK"]
for name in second_lines:
    check(name in texts, "res/strings.rc has no " + name)
    if name in texts:
        quoted = "「" + texts[name].split("\n")[1].split("。")[0] + "。」"
        check(quoted in text, "README.txt does not quote %s as %s" % (name, quoted))
reasons = ["IDS_MAP_CANNOT_OPEN", "IDS_MAP_FEW_FIELDS", "IDS_MAP_PATH_IN_ID", "IDS_MAP_DEVICE_ID",
           "IDS_MAP_NOT_SHIFT_JIS", "IDS_MAP_UNCLOSED_QUOTE", "IDS_MAP_TEXT_AFTER_QUOTE",
           "IDS_MAP_NO_HEADER"]
for name in boxes + reasons:
    check(name in texts, "res/strings.rc has no " + name)
    if name not in texts:
        continue
    quoted = texts[name].split("\n")[0] if name in boxes else texts[name].split("。")[0] + "。"
    quoted = "「" + quoted.replace("%1", "○")
    check(quoted in text, "README.txt does not quote %s as %s」" % (name, quoted))
for needle in ["KELOⅡのアイコンをKELOライクにする", "KELOⅡのアイコンに戻す", "IconIDMap.csv", "旧ID,旧名称,新ID,新名称",
               "ICON16", "ICON24", "Drawing", "Tessival.log", "変更履歴"]:
    check(needle in text, "README.txt does not mention " + needle)

# The administrators' page: plain text for Notepad like the guide (its examples may hold a "|"),
# with every option, the ways to wait for the program, the elevation prompt, and every exit code
# that src/runs/exit_codes.h defines (a stop with the bits it always carries, as the tables give it).
admin = plain_text("ADMIN.txt")
# The one script it may name is the one that signs a zip built from the source.
for mark in ["**", "`", "](", "---", "scripts/", "README.md"]:
    check(mark not in admin.replace("scripts/package.sh --sign", ""),
          "ADMIN.txt holds %r, which is Markdown or not for administrators" % mark)
for number, line in enumerate(admin.split("\n"), 1):
    check(not line.startswith("#"), "ADMIN.txt line %d is a Markdown heading: %s" % (number, line))
for needle in ["/switch", "/restore", "/status", "/verify", "/catalog", "/?", "start /wait", "Start-Process",
               "-Wait", "-RedirectStandardOutput", "ユーザーアカウント制御", "Tessival.com", "Shift-JIS", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessival",
               "SHA256SUMS", "certutil -hashfile", "Get-FileHash", "scripts/package.sh --sign", "signtool sign"]:
    check(needle in admin, "ADMIN.txt does not mention " + needle)
listed = set(int(n) for n in re.findall(r"^ {4}([0-9]+) ", admin, re.M))
codes = {}
for m in re.finditer(r"^inline constexpr DWORD (k(?:Exit|Status|Verify)\w+) = (0x[0-9A-Fa-f]+|[0-9]+);",
                     open(src + "/src/runs/exit_codes.h", encoding="utf-8").read(), re.M):
    codes[m.group(1)] = int(m.group(2), 0)
check(len(codes) > 20, "src/runs/exit_codes.h gave only %d exit codes" % len(codes))
# A stop code stands in the tables with the bits it always comes with: nothing written (2), and
# for a switch that found no bitmap, bitmaps missing (1).
always = {"kExitNoInstallation": [16, 18, 19], "kExitMapFailed": [34], "kExitBackupFailed": [58],
          "kExitSwitchFailed": [72], "kExitNoBackup": [80, 82], "kExitRestoreFailed": [104],
          "kExitOriginalsNotFound": [114], "kExitBadUsage": [130], "kExitNoRows": [178],
          "kExitNothingSwitched": [195], "kExitCodePage": [210],
          "kExitAnotherRun": [162], "kExitNotStarted": [226]}
for name, value in codes.items():
    if name in ("kExitStopMask", "kStatusNoInstallation"):
        continue
    shown = always.get(name, [value])
    check(any(v in listed for v in shown), "ADMIN.txt lists no exit code for %s (%s)" % (name, shown))
sys.exit(0 if ok else 1)
PY

start_unpacked "$src" "$folder" "$version" "$check"
echo "package test: Tessival-$version.zip, $(stat -c %s "$zip") bytes, checked"
