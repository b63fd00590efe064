// Which IDs the map loader refuses because the file name they make would leave the icon folder or
// name a device, compared as whole Shift-JIS characters.
#include <gtest/gtest.h>

#include <string>

#include "files/icon_map.h"

namespace tessival {
namespace {

struct CIdCase {
    std::string oldId;
    std::string newId; // as written in the map, before padding
    bool taken;
};

TEST(IdCheck, RefusesIdsThatLeaveTheFolderOrNameADevice) {
    const CIdCase cases[] = {
        {"101", "1234", true},
        // Trail byte 0x5C: 表 95 5C and ソ 83 5C are characters, not separators.
        {"表", "ソ", true},
        {"..\\x", "1234", false},
        {"101", "a/b", false},
        {"C:x", "1234", false},
        {"101", "12345:s", false},
        // Devices, whatever the case, with an extension or spaces before it.
        {"NUL", "1234", false},
        {"con", "1234", false},
        {"Aux", "1234", false},
        {"COM1", "1234", false},
        {"LPT9", "1234", false},
        {"CONOUT$", "1234", false},
        {"101", "NUL.a", false},
        {"101", "com1 .x", false},
        {"prn  .bmp", "1234", false},
        // Not devices: longer names, a padded new ID (NUL becomes 0NUL), full-width letters.
        {"NULL", "1234", true},
        {"CONSOLE", "1234", true},
        {"COM10", "1234", true},
        {"101", "NUL", true},
        {"ＣＯＮ", "1234", true},
        {"NUL表", "1234", true},
    };
    for (const CIdCase& c : cases) {
        CRecordList records;
        const std::string map = "header\r\n" + c.oldId + ",a," + c.newId + ",b\r\n";
        EXPECT_EQ(ParseIconMap(map, records, Cp932LeadBytes()), c.taken) << c.oldId << " / " << c.newId;
        EXPECT_EQ(records.size(), c.taken ? 1u : 0u) << c.oldId << " / " << c.newId;
    }
}

} // namespace
} // namespace tessival
