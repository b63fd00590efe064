// The catalogue's image URLs: every path becomes an ASCII file URL whose percent-encoded bytes are
// the path's UTF-8, so that a browser loads it whatever the page's charset.
#include <gtest/gtest.h>

#include <string>

#include "files/catalog_page.h"

namespace tessival {
namespace {

TEST(CatalogPage, FileUrlIsThePathInPercentEncodedUtf8) {
    const struct {
        const char* path; // CP932 bytes, as the tool holds paths
        const char* url;
    } cases[] = {
        {"C:\\a\\b.bmp", "file:///C:/a/b.bmp"},
        {"C:\\Tools_1\\x-y~z.BMP", "file:///C:/Tools_1/x-y~z.BMP"},
        // Trail bytes 5C (ソ, 表) are part of their characters, not separators.
        {"C:\\ツール\\表 1#%&.bmp", "file:///C:/%E3%83%84%E3%83%BC%E3%83%AB/%E8%A1%A8%201%23%25%26.bmp"},
        {"D:\\ソフト\\KELOⅡ\\01000.bmp", "file:///D:/%E3%82%BD%E3%83%95%E3%83%88/KELO%E2%85%A1/01000.bmp"},
        {"C:\\ｱｲｺﾝ\\\"<>?'.bmp", "file:///C:/%EF%BD%B1%EF%BD%B2%EF%BD%BA%EF%BE%9D/%22%3C%3E%3F%27.bmp"},
        {"\\\\server\\share\\a b.bmp", "file://server/share/a%20b.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUrl(c.path), c.url) << c.path;
}

} // namespace
} // namespace tessival
