// Generated installations: bitmaps, icon ID map and registry values.
#include "e2e/fixture.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "support/layout.h"
#include "support/test_folder.h"

namespace tessival::test {

namespace {

// Builds the installation the program is run on: bitmaps drawn from geometry, the icon ID map and
// the registry values. A pixel is inked when its distance to a glyph's strokes, scaled from unit
// coordinates to pixels, is within half the stroke width; the finished pixel grid is then
// serialised as a BMP. Drawing depends only on picture number, look and size, so a test can draw a
// picture again and compare bytes to learn which one a file holds. CInstallation's fields must be
// filled in before its write methods run, and files and registry are written by separate calls.
struct Rgb {
    std::uint8_t r, g, b;
};

// Distance from point p to the segment a-b, in unit coordinates.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // t is the position of the nearest point along a-b, 0 at a and 1 at b. A segment of zero
    // length would divide by zero, so it counts as the point a.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    // Without the clamp the distance would be to the endless line, and strokes would run on past
    // their ends.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double RingDistance(double px, double py, double cx, double cy, double r) {
    // The absolute value makes points just inside and just outside the circle equally near, so
    // only the outline is drawn, not a disc.
    return std::fabs(std::hypot(px - cx, py - cy) - r);
}

// Angles are in degrees and y grows downwards, so 180 to 360 is the upper half of the circle. The
// end angle may pass 360 to let a sweep cross the zero direction.
double ArcDistance(double px, double py, double cx, double cy, double r, double from, double to) {
    const double pi = 3.14159265358979323846;
    double a = std::atan2(py - cy, px - cx) * 180.0 / pi;
    // atan2 gives -180 to 180; one added turn brings the angle into the sweep's range. For a sweep
    // of 200 to 470, a point at 90 becomes 450 and lies on the arc, while one at 150 becomes 510
    // and does not.
    if (a < from) a += 360.0;
    if (a >= from && a <= to) return RingDistance(px, py, cx, cy, r);
    // Outside the sweep the nearest point of the arc is one of its two ends.
    const double d1 = std::hypot(px - (cx + r * std::cos(from * pi / 180)), py - (cy + r * std::sin(from * pi / 180)));
    const double d2 = std::hypot(px - (cx + r * std::cos(to * pi / 180)), py - (cy + r * std::sin(to * pi / 180)));
    return std::min(d1, d2);
}

// Measures to the four sides only, so a point in the middle of the box is far from it and the box
// stays hollow.
double BoxDistance(double px, double py, double x0, double y0, double x1, double y1) {
    return std::min({SegmentDistance(px, py, x0, y0, x1, y0), SegmentDistance(px, py, x1, y0, x1, y1),
                     SegmentDistance(px, py, x1, y1, x0, y1), SegmentDistance(px, py, x0, y1, x0, y0)});
}

// Must match the switch in GlyphDistance: cases 0 to 16 plus the default, which draws glyph 17. A
// case added there is not reached until this count grows too.
constexpr int kGlyphCount = 18;

// Distance from a unit-square point to glyph g: lines, circles and boxes after drafting commands.
double GlyphDistance(int g, double x, double y) {
    // The smallest distance to several strokes is the distance to all of them together, so
    // std::min joins strokes into one glyph.
    switch (g) {
    case 0:
        return SegmentDistance(x, y, 0.1, 0.9, 0.9, 0.1); // line
    case 1:
        return std::min({SegmentDistance(x, y, 0.1, 0.8, 0.35, 0.2), SegmentDistance(x, y, 0.35, 0.2, 0.65, 0.8),
                         SegmentDistance(x, y, 0.65, 0.8, 0.9, 0.2)}); // polyline
    case 2:
        return RingDistance(x, y, 0.5, 0.5, 0.38); // circle
    case 3:
        return ArcDistance(x, y, 0.5, 0.65, 0.38, 180, 360); // arc
    case 4: {                                                // ellipse
        const double ex = (x - 0.5) / 0.42, ey = (y - 0.5) / 0.26;
        // An approximation: the distance in units of the half axes, scaled by a value between the
        // two (0.26 and 0.42). At x = 1.0, y = 0.5 it gives about 0.057 where the true distance is
        // 0.08, so the stroke comes out a little thicker at the sides.
        return std::fabs(std::hypot(ex, ey) - 1.0) * 0.3;
    }
    case 5:
        return BoxDistance(x, y, 0.12, 0.25, 0.88, 0.75); // rectangle
    case 6:
        return std::min({SegmentDistance(x, y, 0.5, 0.1, 0.9, 0.85), SegmentDistance(x, y, 0.9, 0.85, 0.1, 0.85),
                         SegmentDistance(x, y, 0.1, 0.85, 0.5, 0.1)}); // polygon
    case 7:
        // Subtracting the radius makes the value negative inside the dot, which passes the ink
        // test and fills it.
        return std::min({std::hypot(x - 0.5, y - 0.5) - 0.06, SegmentDistance(x, y, 0.5, 0.15, 0.5, 0.85),
                         SegmentDistance(x, y, 0.15, 0.5, 0.85, 0.5)}); // point
    case 8:
        return std::min({SegmentDistance(x, y, 0.15, 0.9, 0.5, 0.1), SegmentDistance(x, y, 0.5, 0.1, 0.85, 0.9),
                         SegmentDistance(x, y, 0.3, 0.6, 0.7, 0.6)}); // text
    case 9:
        return std::min({SegmentDistance(x, y, 0.1, 0.5, 0.9, 0.5), SegmentDistance(x, y, 0.1, 0.25, 0.1, 0.75),
                         SegmentDistance(x, y, 0.9, 0.25, 0.9, 0.75), SegmentDistance(x, y, 0.1, 0.5, 0.3, 0.35),
                         SegmentDistance(x, y, 0.9, 0.5, 0.7, 0.35)}); // dimension
    case 10:
        return std::min({BoxDistance(x, y, 0.12, 0.12, 0.88, 0.88), SegmentDistance(x, y, 0.12, 0.5, 0.5, 0.12),
                         SegmentDistance(x, y, 0.12, 0.88, 0.88, 0.12),
                         SegmentDistance(x, y, 0.5, 0.88, 0.88, 0.5)}); // hatch
    case 11:
        // Zero everywhere inside inks the whole square; BoxDistance alone would leave it hollow.
        return (x > 0.2 && x < 0.8 && y > 0.2 && y < 0.8) ? 0.0 : BoxDistance(x, y, 0.2, 0.2, 0.8, 0.8); // fill
    case 12:
        return std::min({SegmentDistance(x, y, 0.5, 0.08, 0.5, 0.92), SegmentDistance(x, y, 0.08, 0.5, 0.92, 0.5),
                         SegmentDistance(x, y, 0.5, 0.08, 0.35, 0.25), SegmentDistance(x, y, 0.5, 0.08, 0.65, 0.25),
                         SegmentDistance(x, y, 0.92, 0.5, 0.75, 0.35),
                         SegmentDistance(x, y, 0.92, 0.5, 0.75, 0.65)}); // move
    case 13:
        return std::min(BoxDistance(x, y, 0.1, 0.1, 0.6, 0.6), BoxDistance(x, y, 0.4, 0.4, 0.9, 0.9)); // copy
    case 14:
        // The sweep of 270 degrees leaves a gap from 110 to 200, where the arrow head sits.
        return std::min({ArcDistance(x, y, 0.5, 0.5, 0.36, 200, 470), SegmentDistance(x, y, 0.16, 0.38, 0.1, 0.62),
                         SegmentDistance(x, y, 0.16, 0.38, 0.36, 0.52)}); // rotate
    case 15:
        return std::min({SegmentDistance(x, y, 0.5, 0.05, 0.5, 0.95), SegmentDistance(x, y, 0.4, 0.2, 0.1, 0.8),
                         SegmentDistance(x, y, 0.1, 0.8, 0.4, 0.8), SegmentDistance(x, y, 0.6, 0.2, 0.9, 0.8),
                         SegmentDistance(x, y, 0.9, 0.8, 0.6, 0.8)}); // mirror
    case 16:
        return std::min({BoxDistance(x, y, 0.1, 0.1, 0.9, 0.9), BoxDistance(x, y, 0.1, 0.5, 0.5, 0.9),
                         SegmentDistance(x, y, 0.5, 0.5, 0.85, 0.15)}); // scale
    default:
        return std::min(SegmentDistance(x, y, 0.15, 0.15, 0.85, 0.85),
                        SegmentDistance(x, y, 0.85, 0.15, 0.15, 0.85)); // erase
    }
}

// Saturated colours for the new look's tiles, the classic sixteen's dark ones for the old look.
constexpr Rgb kTileColours[] = {{32, 102, 214}, {214, 69, 65},  {36, 150, 96},
                                {230, 140, 20}, {128, 72, 196}, {0, 150, 170}};
// Both colour tables are indexed modulo 6, so each must keep six entries.
constexpr Rgb kOldInk[] = {{0, 0, 0}, {0, 0, 128}, {128, 0, 0}, {0, 128, 0}, {128, 0, 128}, {0, 128, 128}};

std::string BmpBytes(const std::vector<Rgb>& pixels, int size) {
    // BMP rows are padded to a multiple of four bytes. Sizes 16 and 24 need no padding (48 and 72
    // bytes); a size of 17 would go from 51 to 52.
    const int rowBytes = (size * 3 + 3) & ~3;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes * size);
    std::string out;
    // The numbers go out byte by byte, lowest first, as the format wants, with no struct whose
    // padding could slip in.
    auto put16 = [&](std::uint16_t v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    out += "BM";
    // The whole file's size: a 14-byte file header, a 40-byte info header and the pixels, which
    // makes 822 bytes for size 16.
    put32(14 + 40 + imageBytes);
    put32(0);
    // Where the pixels start; it holds only while nothing is written between the headers and the
    // rows.
    put32(14 + 40);
    put32(40);
    put32(static_cast<std::uint32_t>(size));
    // A positive height declares the rows bottom-up, so it must agree with the order of the loop
    // below.
    put32(static_cast<std::uint32_t>(size));
    put16(1);
    put16(24);
    put32(0);
    put32(imageBytes);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = size - 1; y >= 0; --y) { // bottom-up
        for (int x = 0; x < size; ++x) {
            const Rgb& c = pixels[y * size + x];
            // The format stores blue first, then green, then red.
            out += char(c.b);
            out += char(c.g);
            out += char(c.r);
        }
        out.append(rowBytes - size * 3, '\0');
    }
    return out;
}

// Spelled out rather than taken from the tool's headers, so the fixture checks those names too.
constexpr char kInstallKey[] = "SOFTWARE\\Morvane\\ORTHAVEN KELO2";

} // namespace

std::string MakeIconBitmap(int picture, IconLook look, int size) {
    // The glyph changes with each picture and the shade after every 18, so 108 pictures pass
    // before a pair repeats. Picture 20 is glyph 2 with shade 1, hence colour 3. The number must
    // not be negative, since it ends up as an array index.
    const int glyph = picture % kGlyphCount;
    const int shade = (picture / kGlyphCount) % 6;
    std::vector<Rgb> pixels(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb& p = pixels[y * size + x];
            if (look == IconLook::Old) {
                // Button face with a one-pixel bevel; the glyph sits inside it, one pixel wide.
                if (x == 0 || y == 0)
                    p = {255, 255, 255};
                else if (x == size - 1 || y == size - 1)
                    p = {64, 64, 64};
                else if (x == size - 2 || y == size - 2)
                    p = {128, 128, 128};
                else
                    p = {192, 192, 192};
                // The extra -1 puts the centres of the first and last glyph pixels exactly on 0
                // and 1: at size 16 the span is 10, and columns 2 to 12 map to 0.0 to 1.0.
                const double m = 2.5, span = size - 2 * m - 1;
                const double ux = (x + 0.5 - m) / span, uy = (y + 0.5 - m) / span;
                // The slack of 0.05 is less than one pixel's step at sizes 16 and 24 (0.1 and
                // about 0.056), so the glyph cannot reach the bevel.
                if (ux >= -0.05 && ux <= 1.05 && uy >= -0.05 && uy <= 1.05 &&
                    GlyphDistance(glyph, ux, uy) * span <= 0.55)
                    p = kOldInk[(glyph + shade) % 6];
            } else {
                // A flat tile with cut corners and a bold white glyph.
                const bool corner = (x == 0 || x == size - 1) && (y == 0 || y == size - 1);
                p = corner ? Rgb{255, 255, 255} : kTileColours[(glyph + shade) % 6];
                const double m = 2.0, span = size - 2 * m;
                const double ux = (x + 0.5 - m) / span, uy = (y + 0.5 - m) / span;
                // The limit is half the stroke width in pixels: strokes are about 2.5 pixels wide
                // from size 24 up and 1.9 below.
                if (!corner && GlyphDistance(glyph, ux, uy) * span <= (size >= 24 ? 1.25 : 0.95)) p = {255, 255, 255};
            }
        }
    }
    return BmpBytes(pixels, size);
}

std::string IconMapBytes(const std::vector<CMapRow>& rows) {
    std::string out = "旧ID,旧名称,新ID,新名称\r\n";
    // Fields are joined without quoting, so an ID or name holding a comma, a quote or a line break
    // would change the columns.
    for (const CMapRow& row : rows) out += row.oldId + "," + row.oldName + "," + row.newId + "," + row.newName + "\r\n";
    return out;
}

std::string PaddedId(const std::string& newId) {
    // "1001" becomes "01001" and "23456" stays; only one zero is added, so "12" becomes "012".
    return newId.size() < 5 ? "0" + newId : newId;
}

std::string CInstallation::OldLookFolder(int size) const {
    // The qualifier is needed because the member of the same name hides the free function.
    return test::OldLookFolder(programFolder, size);
}

std::string CInstallation::InstalledFolder(int size) const {
    return test::InstalledFolder(drawingFolder, size);
}

std::string CInstallation::BackupFolder(int size) const {
    return test::BackupFolder(programFolder, version, size);
}

void CInstallation::WriteFiles() const {
    for (int size : {16, 24}) {
        MakeDirs(OldLookFolder(size));
        MakeDirs(InstalledFolder(size));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int picture = static_cast<int>(i);
            // Only the old-look file is left out; the row keeps its installed bitmap and its line
            // in the map.
            if (std::find(missingOldIds.begin(), missingOldIds.end(), rows[i].oldId) == missingOldIds.end())
                WriteBytes(OldLookFolder(size) + "\\" + rows[i].oldId + ".bmp",
                           MakeIconBitmap(picture, IconLook::Old, size));
            WriteBytes(InstalledFolder(size) + "\\" + PaddedId(rows[i].newId) + ".bmp",
                       MakeIconBitmap(picture, IconLook::New, size));
        }
        // Extra bitmaps take the picture numbers after the rows', so with four rows the first is
        // picture 4. Their IDs are used as they stand, without padding.
        for (std::size_t i = 0; i < extraNewIds.size(); ++i)
            WriteBytes(InstalledFolder(size) + "\\" + extraNewIds[i] + ".bmp",
                       MakeIconBitmap(static_cast<int>(rows.size() + i), IconLook::New, size));
    }
    // Writes over a map already in the program folder; a caller that wants to keep its own must
    // write it back afterwards.
    WriteBytes(programFolder + "\\IconIDMap.csv", IconMapBytes(rows));
}

void CInstallation::WriteRegistry() const {
    // A null name sets the key's default value, as the Drawing key below needs.
    auto set = [](const std::string& key, const char* name, const std::string& value) {
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            throw std::runtime_error("cannot create key " + key);
        // The size of a REG_SZ value counts the terminating null, hence the + 1.
        const LONG status = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>(value.size() + 1));
        // Closed before the status is checked, so that the throw does not leak the handle.
        RegCloseKey(h);
        if (status != ERROR_SUCCESS) throw std::runtime_error("cannot set a value of " + key);
    };
    set(kInstallKey, "CurVer", version);
    set(std::string(kInstallKey) + "\\" + version + "\\Drawing", nullptr, drawingFolder);
}

// A row's position decides its picture: the first eighteen names follow the order of the glyphs,
// and the next eighteen reuse those glyphs in the next colour. Moving a row changes its icon.
std::vector<CMapRow> DemoRows() {
    // Drafting commands; 表 (95 5C) and ソ (83 5C) end in the byte of a backslash on purpose.
    static const char* const names[][2] = {
        {"線分", "線分"},
        {"連続線", "連続線"},
        {"円", "円"},
        {"円弧", "3点円弧"},
        {"楕円", "楕円"},
        {"矩形", "矩形"},
        {"多角形", "正多角形"},
        {"点", "点"},
        {"文字", "文字記入"},
        {"寸法", "長さ寸法"},
        {"ハッチ", "ハッチング"},
        {"塗潰", "ソリッド塗り"},
        {"移動", "移動"},
        {"複写", "複写"},
        {"回転", "回転"},
        {"鏡像", "鏡像"},
        {"尺度", "尺度変更"},
        {"消去", "削除"},
        {"平行線", "オフセット"},
        {"折れ線", "スプライン"},
        {"二重円", "同心円"},
        {"扇形", "扇形"},
        {"長円", "長円"},
        {"正方形", "正方形"},
        {"三角形", "三角形"},
        {"交点", "交点表示"},
        {"引出線", "引出線"},
        {"角度寸法", "角度寸法"},
        {"網掛", "網掛け"},
        {"全塗", "全体塗り"},
        {"伸縮", "ストレッチ"},
        {"配列", "配列複写"},
        {"傾斜", "ソフト回転"},
        {"反転", "反転表示"},
        {"倍率", "全体表示"},
        {"計測", "距離計測"},
    };
    std::vector<CMapRow> rows;
    int i = 0;
    for (const auto& name : names) {
        CMapRow row;
        row.oldId = std::to_string(101 + i);
        // Indexes 8, 17, 26 and 35 get 20800, 21700, 22600 and 23500; the others stay between 1001
        // and 1035, so no two new IDs collide.
        row.oldName = name[0];
        // Most new IDs have four digits and are padded; a few already have five.
        row.newId = i % 9 == 8 ? std::to_string(20000 + 100 * i) : std::to_string(1001 + i);
        row.newName = name[1];
        rows.push_back(row);
        ++i;
    }
    return rows;
}

} // namespace tessival::test
