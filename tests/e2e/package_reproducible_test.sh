#!/usr/bin/env bash
# One source gives one zip: scripts/package.sh builds the package in two clean copies of the tree
# at paths of different lengths, one at the real clock and one 400 days later (faketime), with
# different umasks, time zones and locales, and the two zips must be equal byte for byte. Both
# carry SOURCE_DATE_EPOCH as their entries' time and the program's PE time stamp, and no build
# path reaches a built program. The copies stay in OUT_DIR for test_package_signed.
#   package_reproducible_test.sh SOURCE_DIR OUT_DIR
set -euo pipefail
src=$1 out=$2
test_name="reproducible package test"
source "$(dirname "${BASH_SOURCE[0]}")/package_support.sh"
command -v faketime >/dev/null || fail "faketime is missing (scripts/setup.sh installs it)"

rm -rf "$out"
mkdir -p "$out"
echo "$SOURCE_DATE_EPOCH" >"$out/SOURCE_DATE_EPOCH"
copies=(one "second-copy-at-a-longer-path")
for copy in "${copies[@]}"; do
    mkdir -p "$out/$copy/src"
    tar -C "$src" --exclude=./build --exclude=./.git --exclude=./dist --exclude=./demo -cf - . |
        tar -C "$out/$copy/src" -xf -
done

one="$out/${copies[0]}" two="$out/${copies[1]}"
(umask 022 && LC_ALL=C TZ=UTC0 timeout 600 bash "$one/src/scripts/package.sh" --out "$one/dist") ||
    fail "the first package failed or ran longer than 600 s"
(umask 077 && LC_ALL=ja_JP.UTF-8 TZ=JST-9 timeout 600 faketime -f +400d bash "$two/src/scripts/package.sh" --out "$two/dist") ||
    fail "the second package (clock 400 days ahead) failed or ran longer than 600 s"

version=$(cat "$one/src/build/release/version.txt")
zip_one="$one/dist/Tessival-$version.zip" zip_two="$two/dist/Tessival-$version.zip"
for copy in "$one" "$two"; do
    mkdir "$copy/unpacked"
    unzip -q "$copy/dist/Tessival-$version.zip" -d "$copy/unpacked"
done
if ! cmp -s "$zip_one" "$zip_two"; then
    # Which entries differ, and where; with equal entries, where the zips' own fields differ.
    entries_differ=""
    for entry in $(unzip -Z1 "$zip_one"); do
        cmp "$one/unpacked/$entry" "$two/unpacked/$entry" >&2 && continue
        entries_differ=1
        cmp -l "$one/unpacked/$entry" "$two/unpacked/$entry" 2>/dev/null | head -5 >&2 || true
    done
    [ -n "$entries_differ" ] || { echo "the entries are equal; the zips differ at (offset, bytes in octal):"; cmp -l "$zip_one" "$zip_two" | head -5; } >&2
    fail "the two zips differ ($(sha256sum "$zip_one" "$zip_two" | cut -c1-16 | tr '\n' ' '))"
fi

for copy in "$one" "$two"; do
    for program in Tessival.exe Tessival.com; do
        if grep -qaF "$copy/src" "$copy/src/build/release/$program"; then
            fail "the built $program holds its build path $copy/src"
        fi
    done
done

python3 - "$zip_one" "$SOURCE_DATE_EPOCH" "$one/unpacked/Tessival.exe" "$one/unpacked/Tessival.com" <<'PY' || fail "a time in the package is not SOURCE_DATE_EPOCH"
import struct, sys, time, zipfile
zip_path, epoch, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
ok = True
# DOS times count in steps of 2 s; zip rounds an odd second up.
expected = time.gmtime((epoch + 1) & ~1)[:6]
for info in zipfile.ZipFile(zip_path).infolist():
    if info.date_time != expected:
        print("reproducible package test: %s is dated %s, not %s" % (info.filename, info.date_time, expected), file=sys.stderr)
        ok = False
for exe_path in programs:
    exe = open(exe_path, "rb").read()
    stamp = struct.unpack_from("<I", exe, struct.unpack_from("<I", exe, 0x3C)[0] + 8)[0]
    if stamp != epoch:
        print("reproducible package test: the PE time stamp of %s is %d, not %d" % (exe_path, stamp, epoch), file=sys.stderr)
        ok = False
sys.exit(0 if ok else 1)
PY
echo "$test_name: two builds, one zip: $(sha256sum "$zip_one" | cut -d' ' -f1)"
