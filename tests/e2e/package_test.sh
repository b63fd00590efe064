#!/usr/bin/env bash
# The package as users get it: scripts/package.sh builds it from this build tree, the zip must hold
# exactly the four files, named for the project version, and the unpacked Tessival.exe must start
# from a fresh folder in the prefix on a demo installation (test_package_start checks that).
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
[ "$entries" = "IconIDMap.csv README.txt SHA256SUMS Tessival.exe " ] || fail "the zip holds: $entries"

folder="$work/Tessival"
mkdir "$folder"
unzip -q "$zip" -d "$folder"
(cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS) || fail "a checksum in SHA256SUMS does not match"
[ "$(cut -d' ' -f3 "$folder/SHA256SUMS" | sort | tr '\n' ' ')" = "IconIDMap.csv README.txt Tessival.exe " ] ||
    fail "SHA256SUMS does not name the other three files"

python3 - "$folder" <<'PY' || fail "README.txt or IconIDMap.csv is not as users need it"
import sys
folder = sys.argv[1]
ok = True
def check(cond, what):
    global ok
    if not cond:
        print("package test:", what, file=sys.stderr)
        ok = False
csv = open(folder + "/IconIDMap.csv", "rb").read()
check(csv == "旧ID,旧名称,新ID,新名称\r\n".encode("cp932"), "IconIDMap.csv is not the Shift-JIS header line: %r" % csv)
guide = open(folder + "/README.txt", "rb").read()
check(guide.startswith(b"\xef\xbb\xbf"), "README.txt has no UTF-8 byte order mark")
check(guide.count(b"\n") > 20 and guide.count(b"\n") == guide.count(b"\r\n"), "README.txt has a line end other than CR LF")
try:
    text = guide[3:].decode("utf-8")
except UnicodeDecodeError as e:
    check(False, "README.txt is not UTF-8: %s" % e)
    text = ""
for needle in ["KELOⅡのアイコンをKELOライクにする", "KELOⅡのアイコンに戻す", "CSVファイルの読み込みに失敗しました。",
               "KELO2アイコンのバックアップに失敗しました。", "IconIDMap.csv"]:
    check(needle in text, "README.txt does not mention " + needle)
for mark in ["**", "`", "](", "\n#"]:
    check(mark not in text, "README.txt still holds the Markdown mark " + mark)
sys.exit(0 if ok else 1)
PY

start_unpacked "$src" "$folder" "$version" "$check"
echo "package test: Tessival-$version.zip, $(stat -c %s "$zip") bytes, checked"
