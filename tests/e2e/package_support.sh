# Sourced by the package tests: the test's failure line, the time the packages carry, and the start
# of an unpacked Tessival.exe on a demo installation.
fail() { echo "$test_name: $*" >&2; exit 1; }

# The commit's time when the test command knows it (it reads git outside the tree it tests), else
# a fixed one: these tests check how a time reaches the zip, not which time it is.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1700000000}
export TESSIVAL_SKIP_SETUP=1

# start_unpacked SOURCE_DIR FOLDER VERSION START_CHECK_EXE: FOLDER is below the prefix's drive C.
start_unpacked() {
    : "${WINEPREFIX:?WINEPREFIX must name the prefix}"
    local windows_folder="C:\\${2#"$WINEPREFIX/drive_c/"}"
    windows_folder=${windows_folder//\//\\}
    TESSIVAL_PACKAGE_FOLDER="$windows_folder" TESSIVAL_PACKAGE_VERSION="$3" \
        timeout 300 bash "$1/scripts/wine-run.sh" "$4" || fail "the unpacked tool did not start as it should (see above)"
}
