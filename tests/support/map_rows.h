// Map records as plain rows, so that a test compares and prints them whole.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "map/icon_id_map.h"

namespace tessival::test {

struct Row {
    std::string oldId, oldName, newId, newName;
    bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "(" << r.oldId << "|" << r.oldName << "|" << r.newId << "|" << r.newName << ")";
}

// The records as rows; a freshly loaded record is never flagged missing.
inline std::vector<Row> Rows(const CRecordList& records) {
    std::vector<Row> rows;
    for (const auto& r : records) {
        EXPECT_FALSE(r->m_bMissing);
        rows.push_back({r->m_strOldId, r->m_strOldName, r->m_strNewId, r->m_strNewName});
    }
    return rows;
}

} // namespace tessival::test
