#!/usr/bin/env bash
# The package signed with an administrator's certificate: a throwaway CA and a code-signing leaf
# made here, scripts/package.sh --sign on a copy that test_package_reproducible built. The signed
# program must verify against that CA and not against another, SHA256SUMS must name the signed
# bytes, removing the signature must give back the other copy's reproducible program byte for byte,
# and the signed program must start on a demo installation. A password that does not open the
# certificate must stop the package.
#   package_signed_test.sh REPRODUCIBLE_DIR START_CHECK_EXE      (WINEPREFIX names the prefix)
set -euo pipefail
repro=$1 check=$2
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
test_name="signed package test"
source "$(dirname "${BASH_SOURCE[0]}")/package_support.sh"
SOURCE_DATE_EPOCH=$(cat "$repro/SOURCE_DATE_EPOCH") || fail "test_package_reproducible left no copies in $repro"
one="$repro/one" two="$repro/second-copy-at-a-longer-path"
src="$two/src"
version=$(cat "$src/build/release/version.txt")

work=$(mktemp -d "$WINEPREFIX/drive_c/package-signed-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
keys="$work/keys"
mkdir "$keys"
make_ca() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/$1.key" -out "$keys/$1.pem" -days 2 -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_ca ca "Tessival Test CA" || fail "openssl could not make the CA"
make_ca other-ca "Tessival Other Test CA" || fail "openssl could not make the second CA"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$keys/leaf.ext"
printf 'a test password\n' >"$keys/password"
printf 'not the password\n' >"$keys/wrong-password"
{
    openssl req -newkey rsa:2048 -nodes -keyout "$keys/leaf.key" -out "$keys/leaf.csr" -subj "/CN=Tessival Test Signer" &&
        openssl x509 -req -in "$keys/leaf.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial -days 2 \
            -extfile "$keys/leaf.ext" -out "$keys/leaf.pem" &&
        openssl pkcs12 -export -inkey "$keys/leaf.key" -in "$keys/leaf.pem" -certfile "$keys/ca.pem" \
            -passout "file:$keys/password" -out "$keys/signer.pfx"
} 2>/dev/null || fail "openssl could not make the code-signing certificate"

package() { timeout 300 bash "$src/scripts/package.sh" --out "$work/$1" --sign "$keys/signer.pfx" --password-file "$keys/$2"; }
if package wrong wrong-password >"$work/wrong.log" 2>&1; then
    fail "a password that does not open the certificate still gave a package: $(ls "$work/wrong")"
fi
[ ! -e "$work/wrong/Tessival-$version.zip" ] || fail "a failed signature left a zip"
package dist password || fail "scripts/package.sh --sign failed or ran longer than 300 s"

folder="$work/Tessival"
mkdir "$folder"
unzip -q "$work/dist/Tessival-$version.zip" -d "$folder"
(cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not name the signed files"
mkdir "$work/reproducible"
unzip -q "$one/dist/Tessival-$version.zip" Tessival.exe Tessival.com -d "$work/reproducible"
for program in Tessival.exe Tessival.com; do
    exe="$folder/$program"
    osslsigncode verify -CAfile "$keys/ca.pem" -in "$exe" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log" >&2; fail "the signed $program does not verify against its CA"; }
    grep -qE "^Message digest algorithm *: SHA256" "$work/verify.log" ||
        { cat "$work/verify.log" >&2; fail "the signature's digest of $program is not SHA-256"; }
    if osslsigncode verify -CAfile "$keys/other-ca.pem" -in "$exe" >"$work/other.log" 2>&1; then
        fail "the signed $program also verifies against a CA that did not sign it"
    fi

    osslsigncode remove-signature -in "$exe" -out "$work/unsigned.$program" >/dev/null ||
        fail "the signature of $program could not be removed"
    cmp "$work/unsigned.$program" "$work/reproducible/$program" >&2 ||
        fail "without its signature $program is not the reproducible one"
done

start_unpacked "$src" "$folder" "$version" "$check"
echo "$test_name: Tessival-$version.zip signed, verified, unsigned back to the reproducible programs, started"
