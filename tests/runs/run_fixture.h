// A program folder with old-look bitmaps and a map, and an installation it points at through the
// registry, in real temporary folders.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "files/backup_list.h"
#include "support/layout.h"
#include "support/registry_fixture.h"
#include "support/test_folder.h"

namespace tessival::test {

// Which of a row's bitmaps exist: old look in ICON16/ICON24, installed in ICON16/ICON24.
struct CRowFiles {
    bool old16 = true, old24 = true, inst16 = true, inst24 = true;
};

class CRunFixture {
public:
    CRunFixture();

    std::string ProgramDir() const { return m_program.Dir(); }
    std::string Drawing() const { return m_install / "Drawing"; }
    std::string Installed(int size) const { return InstalledFolder(Drawing(), size); }
    std::string OldLook(int size) const { return OldLookFolder(m_program.Path(), size); }
    std::string Backup(int size) const { return BackupFolder(m_program.Path(), "5.0", size); }

    // A map row and the bitmaps it names. newId is written as given (unpadded ids are padded
    // by the reader, and the installed file is created under the padded name).
    void AddRow(const std::string& oldId, const std::string& oldName, const std::string& newId,
                const std::string& newName, CRowFiles files = {});
    void WriteMap() const;

    // Bytes of each plain file of a folder, by name.
    static std::map<std::string, std::string> Snapshot(const std::string& folder);
    // The same of a backup folder, without the list of its files that the backup keeps there.
    std::map<std::string, std::string> BackupSnapshot(int size) const;
    // The bitmap a fixture file holds.
    static std::string OldLookBmp(const std::string& oldId, int size);
    static std::string NewLookBmp(const std::string& newId, int size);

    CInstallRegistry m_registry;
    CTestFolder m_program{"prog"};
    CTestFolder m_install{"inst"};
    std::vector<std::string> m_rows;
};

} // namespace tessival::test
