// The BMP file's headers, read as Windows writes them: a 14-byte file header, then a core header
// (12 bytes, 16-bit sizes) or an info header of 40 bytes or more (32-bit sizes, a negative height
// for rows stored from the top).
#include "files/bitmap_check.h"

#include <cstdint>
#include <cstdlib>

namespace tessival {

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

std::uint32_t U16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

std::uint32_t U32(std::string_view b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

bool HasFileHeader(std::string_view b) {
    return b.size() >= kFileHeader + 4 && b[0] == 'B' && b[1] == 'M';
}

bool IsBitCount(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A whole file: every size its headers state fits in it.
bool Whole(std::string_view b) {
    const std::uint64_t length = b.size();
    const std::uint32_t headerSize = U32(b, 14);
    const std::uint32_t pixelsAt = U32(b, 10);
    // A file that says it is longer than it is was cut short. One that says less, or 0 as some
    // writers do, only carries bytes no reader looks at.
    if (U32(b, 2) > length) return false;
    if (headerSize != kCoreHeader && headerSize < kInfoHeader) return false;
    if (kFileHeader + headerSize > length || pixelsAt < kFileHeader + headerSize || pixelsAt > length) return false;
    std::uint64_t width = 0, rows = 0, planes = 0, bits = 0, compression = kRgb, imageBytes = 0;
    if (headerSize == kCoreHeader) {
        width = U16(b, 18);
        rows = U16(b, 20);
        planes = U16(b, 22);
        bits = U16(b, 24);
    } else {
        const auto height = static_cast<std::int32_t>(U32(b, 22));
        width = U32(b, 18);
        rows = static_cast<std::uint64_t>(std::llabs(height));
        planes = U16(b, 26);
        bits = U16(b, 28);
        compression = U32(b, 30);
        imageBytes = U32(b, 34);
        if (static_cast<std::int32_t>(width) <= 0) return false;
    }
    if (width == 0 || rows == 0 || planes != 1) return false;
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        if (!IsBitCount(static_cast<std::uint32_t>(bits))) return false;
        const std::uint64_t stride = (width * bits + 31) / 32 * 4;
        return pixelsAt + stride * rows <= length;
    }
    // Compressed pixels state their own length.
    return imageBytes > 0 && pixelsAt + imageBytes <= length;
}

std::string SizeText(const CBitmapSize& size) {
    return std::to_string(size.m_nWidth) + "×" + std::to_string(size.m_nHeight);
}

} // namespace

bool ReadBitmapSize(std::string_view head, CBitmapSize& size) {
    if (!HasFileHeader(head)) return false;
    const std::uint32_t headerSize = U32(head, 14);
    if (headerSize == kCoreHeader) {
        if (head.size() < kFileHeader + 8) return false;
        size = {static_cast<long>(U16(head, 18)), static_cast<long>(U16(head, 20))};
        return true;
    }
    if (headerSize < kInfoHeader || head.size() < kFileHeader + 12) return false;
    const auto height = static_cast<std::int32_t>(U32(head, 22));
    size = {static_cast<long>(static_cast<std::int32_t>(U32(head, 18))), std::labs(static_cast<long>(height))};
    return true;
}

bool IsWholeBitmap(std::string_view bytes) {
    CBitmapSize size;
    return HasFileHeader(bytes) && ReadBitmapSize(bytes, size) && Whole(bytes);
}

BitmapProblem CheckOldLook(std::string_view bytes, std::string_view installedHead, CBitmapSize* size,
                           CBitmapSize* installedSize) {
    CBitmapSize own;
    if (!HasFileHeader(bytes)) return BitmapProblem::kNotBitmap;
    if (!ReadBitmapSize(bytes, own) || !Whole(bytes)) return BitmapProblem::kCutShort;
    if (size) *size = own;
    CBitmapSize installed;
    // An installed bitmap that is no BMP says nothing of the size it should have.
    if (!ReadBitmapSize(installedHead, installed)) return BitmapProblem::kNone;
    if (installedSize) *installedSize = installed;
    return own == installed ? BitmapProblem::kNone : BitmapProblem::kWrongSize;
}

std::string RefusedLine(BitmapProblem problem, const std::string& path, const CBitmapSize& size,
                        const std::string& installedPath, const CBitmapSize& installedSize) {
    switch (problem) {
    case BitmapProblem::kNone:
        break;
    case BitmapProblem::kNotBitmap:
        return path + " : BMP形式のビットマップではないため、コピーしませんでした。";
    case BitmapProblem::kCutShort:
        return path + " : ビットマップが途中で切れているか壊れているため、コピーしませんでした。";
    case BitmapProblem::kWrongSize:
        return path + " : " + SizeText(size) + "ピクセルのビットマップのため、コピーしませんでした。置き換える " +
               installedPath + " は " + SizeText(installedSize) + "ピクセルです。";
    }
    return {};
}

} // namespace tessival
