#!/usr/bin/env bash
# Exports the spreadsheet map (map.fods) with LibreOffice Calc, as users save a map: in Shift-JIS,
# UTF-8 and UTF-16, with Calc's "quote all text cells" on and off, one CSV per case in OUT
# (<encoding>-<quoting>.csv). The program reads them in test_calc_maps.
#   bash tests/reliability/calc/export.sh OUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:?usage: export.sh OUT}
mkdir -p "$out"
command -v soffice >/dev/null || { echo "calc export: soffice is missing (scripts/setup.sh installs libreoffice-calc-nogui)"; exit 1; }
# A profile of its own, so that neither the user's settings nor a running Calc take part.
profile="file://$out/profile"
# Calc's text encodings by number: 64 Shift-JIS, 76 UTF-8, 65535 UTF-16 (little-endian, with a BOM).
for enc in sjis:64 utf8:76 utf16:65535; do
    for quote in quoted:true plain:false; do
        name="${enc%%:*}-${quote%%:*}"
        rm -rf "$out/$name.tmp"
        # Field separator 44 (,), text delimiter 34 ("), the encoding, from line 1, no column
        # formats, the system's language, quote all text cells, no special numbers, contents as shown.
        timeout 120 soffice --headless --norestore "-env:UserInstallation=$profile" \
            --convert-to "csv:Text - txt - csv (StarCalc):44,34,${enc#*:},1,,0,${quote#*:},false,true" \
            --outdir "$out/$name.tmp" "$here/map.fods" >"$out/$name.log" 2>&1 || {
            cat "$out/$name.log"
            echo "calc export: soffice failed for $name"
            exit 1
        }
        mv "$out/$name.tmp/map.csv" "$out/$name.csv"
        rmdir "$out/$name.tmp"
    done
done
echo "calc export: $(ls "$out"/*.csv | wc -l) maps in $out, $(soffice --version | head -1)"
