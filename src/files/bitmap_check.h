// The look at an old-look bitmap before it goes over an installed one: a BMP file whole, of the
// installed bitmap's width and height.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessival {

struct CBitmapSize {
    long m_nWidth = 0;
    long m_nHeight = 0; // rows, whichever way they run
    bool operator==(const CBitmapSize&) const = default;
};

enum class BitmapProblem {
    kNone,
    kNotBitmap, // no BMP file header
    kCutShort,  // its headers ask for more bytes than the file holds, or do not agree with each other
    kWrongSize, // whole, but not the width and height of the bitmap it would replace
};

// The installed bitmap's first bytes that give its size; fewer when the file is shorter.
inline constexpr std::size_t kBitmapHeadBytes = 26;

// The size a BMP's headers state, from its first kBitmapHeadBytes bytes or more; false when they
// are no BMP's.
bool ReadBitmapSize(std::string_view head, CBitmapSize& size);

// Whether bytes are a whole BMP file: its headers are a BMP's, and every size they state fits in
// it. A file cut to 0 bytes, or to its headers, is not.
bool IsWholeBitmap(std::string_view bytes);

// Whether bytes, the whole old-look file, may replace the bitmap whose first bytes are
// installedHead. An installed file that is no BMP is not held against; *size gets the old look's
// size when its headers give one.
BitmapProblem CheckOldLook(std::string_view bytes, std::string_view installedHead, CBitmapSize* size = nullptr,
                           CBitmapSize* installedSize = nullptr);

// The log's line for a refused old look at path (a full path), as "path : why".
std::string RefusedLine(BitmapProblem problem, const std::string& path, const CBitmapSize& size,
                        const std::string& installedPath, const CBitmapSize& installedSize);

} // namespace tessival
