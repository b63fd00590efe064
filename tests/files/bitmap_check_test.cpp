// The BMP headers an old look is checked by before it is copied.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files/bitmap_check.h"
#include "support/test_folder.h"

namespace tessival {
namespace {

using test::MakeBmp;

// The headers as writers other than ours lay them out: a core header, rows from the top, run-length
// pixels; and headers that do not agree with the file.
TEST(BitmapCheck, HeadersAgainstTheFile) {
    const auto patched = [](std::string b, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
        return b;
    };
    const std::string bmp = MakeBmp(7);       // 16 x 16, 1 bit, info header, 62 + 64 bytes
    std::string core(14 + 12 + 6 + 64, '\0'); // headers, a two-colour palette of 3 bytes each, pixels
    core[0] = 'B', core[1] = 'M';
    core = patched(core, 2, static_cast<std::uint32_t>(core.size()));
    core = patched(core, 10, 14 + 12 + 6);
    core = patched(core, 14, 12);
    core = patched(core, 18, 16 | 16 << 16); // width and height, 16 bits each
    core = patched(core, 22, 1 | 1 << 16);   // planes, bits
    const struct {
        const char* name;
        std::string bytes;
        BitmapProblem problem;
    } cases[] = {
        {"as ours", bmp, BitmapProblem::kNone},
        {"rows from the top", patched(bmp, 22, static_cast<std::uint32_t>(-16)), BitmapProblem::kNone},
        {"core header", core, BitmapProblem::kNone},
        {"bytes past the stated size", bmp + "tail", BitmapProblem::kNone},
        {"run-length, its length inside", patched(patched(bmp, 30, 1), 34, 64), BitmapProblem::kNone},
        {"run-length, its length past the end", patched(patched(bmp, 30, 1), 34, 65), BitmapProblem::kCutShort},
        {"file size past the end", patched(bmp, 2, static_cast<std::uint32_t>(bmp.size() + 1)),
         BitmapProblem::kCutShort},
        {"pixels cut short, file size 0", patched(bmp, 2, 0).substr(0, bmp.size() - 1), BitmapProblem::kCutShort},
        {"no width", patched(bmp, 18, 0), BitmapProblem::kCutShort},
        {"3 bits a pixel", patched(bmp, 28, 3), BitmapProblem::kCutShort},
        {"header size unknown", patched(bmp, 14, 20), BitmapProblem::kCutShort},
        {"header only", bmp.substr(0, 14), BitmapProblem::kNotBitmap},
        {"other signature", "MB" + bmp.substr(2), BitmapProblem::kNotBitmap},
        {"16 x 32", patched(bmp, 22, 32), BitmapProblem::kCutShort},
        {"16 x 32, whole", patched(patched(bmp, 22, 32), 2, 0) + std::string(64, '\0'), BitmapProblem::kWrongSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckOldLook(c.bytes, MakeBmp(8).substr(0, kBitmapHeadBytes)), c.problem);
        if (c.problem == BitmapProblem::kNone || c.problem == BitmapProblem::kWrongSize) {
            EXPECT_EQ(CheckOldLook(c.bytes, "no BMP"), BitmapProblem::kNone) << "an installed file of no BMP";
        }
    }
}

} // namespace
} // namespace tessival
