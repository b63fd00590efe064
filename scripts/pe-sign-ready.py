#!/usr/bin/env python3
"""Makes a stripped PE file ready for Authenticode: pads it with zeros to a multiple of 8 bytes and
writes its PE checksum.

Signing (osslsigncode sign) pads the file to 8 bytes before it appends the signature, and removing
the signature (osslsigncode remove-signature) keeps that padding and writes the checksum again. A
file that already has both comes back byte for byte when a signature is added and removed, so a
signed release can be checked against the unsigned one that the source builds.
  python3 scripts/pe-sign-ready.py FILE
"""
import struct
import sys


def pe_checksum(data: bytes, checksum_offset: int) -> int:
    """The checksum of the optional header as Windows' CheckSumMappedFile computes it."""
    body = bytearray(data)
    body[checksum_offset:checksum_offset + 4] = b"\0\0\0\0"
    if len(body) % 2:
        body += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", body):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main() -> int:
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:2] != b"MZ":
        print(f"pe-sign-ready: {path} is not a PE file", file=sys.stderr)
        return 1
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        print(f"pe-sign-ready: {path} has no PE header", file=sys.stderr)
        return 1
    # Signature, file header (20 bytes), then the optional header with the checksum at offset 64.
    checksum_offset = pe + 4 + 20 + 64
    data += b"\0" * (-len(data) % 8)
    struct.pack_into("<I", data, checksum_offset, pe_checksum(data, checksum_offset))
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
