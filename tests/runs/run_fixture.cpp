// The run tests' installation and program folder.
#include "run_fixture.h"

#include <functional>

#include "map/icon_id_map.h"

namespace tessival::test {

namespace {
unsigned Seed(const std::string& id, int size, const char* look) {
    // The same id, size and look give the same seed within one program run, so tests recompute the
    // expected bytes instead of storing them. Id 101 at 16 pixels hashes "101/16old".
    return static_cast<unsigned>(std::hash<std::string>{}(id + "/" + std::to_string(size) + look));
}
} // namespace

CRunFixture::CRunFixture() {
    m_registry.Install(Drawing());
    for (int size : {16, 24}) {
        MakeDirs(OldLook(size));
        MakeDirs(Installed(size));
    }
}

std::string CRunFixture::OldLookBmp(const std::string& oldId, int size) {
    return MakeBmp(Seed(oldId, size, "old"), size);
}

std::string CRunFixture::NewLookBmp(const std::string& newId, int size) {
    // The seed uses the id as passed, so callers give the padded form: "01234", not "1234".
    return MakeBmp(Seed(newId, size, "new"), size);
}

void CRunFixture::AddRow(const std::string& oldId, const std::string& oldName, const std::string& newId,
                         const std::string& newName, CRowFiles files) {
    // Only kept in memory until WriteMap writes it out.
    m_rows.push_back(oldId + "," + oldName + "," + newId + "," + newName);
    const std::string padded = PadNewId(newId);
    const bool old[] = {files.old16, files.old24};
    const bool inst[] = {files.inst16, files.inst24};
    // Index 0 is 16 pixels and 1 is 24, matching both arrays above.
    for (int i = 0; i < 2; ++i) {
        const int size = i == 0 ? 16 : 24;
        if (old[i]) WriteBytes(OldLook(size) + "\\" + oldId + ".bmp", OldLookBmp(oldId, size));
        if (inst[i]) WriteBytes(Installed(size) + "\\" + padded + ".bmp", NewLookBmp(padded, size));
    }
}

void CRunFixture::WriteMap() const {
    std::string text = "旧ID,旧名称,新ID,新名称\r\n";
    // Fields are joined unquoted, so a comma in a name would split it into two fields.
    for (const auto& row : m_rows) text += row + "\r\n";
    WriteBytes(m_program / "IconIDMap.csv", text);
}

std::map<std::string, std::string> CRunFixture::Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    // An unreadable file stays in the map as "?", so a comparison shows it as different bytes, not
    // as a missing name.
    for (const auto& name : ListFiles(folder)) files[name] = ReadBytes(folder + "\\" + name).value_or("?");
    return files;
}

std::map<std::string, std::string> CRunFixture::BackupSnapshot(int size) const {
    auto files = Snapshot(Backup(size));
    // Erasing an absent key does nothing, so a backup without the list works too.
    files.erase(kBackupListFile);
    return files;
}

} // namespace tessival::test
