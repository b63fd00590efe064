# Sourced by the demo and the DPI test: the prefix settings that the dialogs' layout depends on.
# Needs WINEPREFIX and the scripts folder in $here.

# The Windows fonts the templates name are not here: the IPA fonts of the same kind stand in,
# proportional for the P fonts, so the dialogs are laid out as on Windows.
dpi_fonts() {
    local font
    for font in 'ＭＳ Ｐゴシック:IPAPGothic' 'MS PGothic:IPAPGothic' 'MS UI Gothic:IPAPGothic' 'ＭＳ ゴシック:IPAGothic' 'MS Gothic:IPAGothic'; do
        bash "$here/wine-run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${font%%:*}" /d "${font#*:}" /f >/dev/null
    done
}

# The system DPI of every program started in the prefix from now on (96 is 100 %, 144 is 150 %,
# 192 is 200 %). Wine reads the user's value and falls back to the machine's.
dpi_set() {
    bash "$here/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
    bash "$here/wine-run.sh" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
}
