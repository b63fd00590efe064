// The single-file copy: an existing target is overwritten in place, a new one is created.
//
// Why in place: CopyFileA truncates an existing target before it writes. Under Wine the truncation
// runs inside the single-threaded wineserver and waits for the disk, about two thirds of a copy;
// opening the target as it is and writing over it costs a third of CopyFileA. On NTFS a
// truncation costs less, and the in-place copy still saves the freeing and allocating of the
// file's clusters.
#include "win/file_copy.h"

#include <windows.h>

#include "win/file_system.h"
#include "win/handles.h"
#include "win/text_file.h"

namespace tessival {

namespace {

// The share modes CopyFileA opens with, so that a file held by another program (KELOⅡ) gives
// the same result as before: a holder that denies write sharing makes the copy fail.
constexpr DWORD kSourceShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kTargetShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kProtecting = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// The attributes a copy carries over from its source, as CopyFileA creates its target with them.
constexpr DWORD kCarried = kProtecting | FILE_ATTRIBUTE_ARCHIVE;
// Bitmaps are a few kilobytes: one read and one write each.
constexpr DWORD kChunk = 64 * 1024;

enum class OpenEnd { kOpened, kMissing, kFailed };

// Keeps why a copy failed for a caller that asked; always false, for the failing return.
bool Note(CCopyFailure* failure, DWORD error, const std::string& path) {
    if (failure) {
        failure->m_nError = error;
        failure->m_strPath = path;
    }
    return false;
}

CUniqueFile OpenTarget(const std::string& to) {
    return CUniqueFile(
        CreateFileA(to.c_str(), GENERIC_WRITE, kTargetShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A read-only target refuses to be opened for writing; its attributes are reset where they stop
// the copy, as today's copy does, and the copy then gives it the source's. A target whose
// attributes cannot be read either (its folder is missing, say) is not there.
OpenEnd OpenExistingTarget(const std::string& to, CUniqueFile& target, CCopyFailure* failure) {
    target = OpenTarget(to);
    if (target) return OpenEnd::kOpened;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return OpenEnd::kMissing;
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return OpenEnd::kMissing;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return Note(failure, error, to), OpenEnd::kFailed;
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    target = OpenTarget(to);
    if (!target) return Note(failure, GetLastError(), to), OpenEnd::kFailed;
    return OpenEnd::kOpened;
}

// Writes the source's bytes over the open target from its start, cuts off what is left behind
// them, and gives the target the source's last-write time. A kill in the middle leaves a mixed
// file, as a CopyFileA cut off does; the backup it is restored from is untouched.
bool Overwrite(HANDLE source, HANDLE target, const std::string& from, const std::string& to, CCopyFailure* failure) {
    // One call for the last-write time and the attributes (what GetFileTime reads); not
    // GetFileInformationByHandle, which asks Wine's server for the volume, half a millisecond.
    FILE_BASIC_INFO sourceInfo{}, targetInfo{};
    LARGE_INTEGER oldSize{};
    if (!GetFileInformationByHandleEx(source, FileBasicInfo, &sourceInfo, sizeof sourceInfo))
        return Note(failure, GetLastError(), from);
    if (!GetFileInformationByHandleEx(target, FileBasicInfo, &targetInfo, sizeof targetInfo) ||
        !GetFileSizeEx(target, &oldSize))
        return Note(failure, GetLastError(), to);
    static thread_local char buffer[kChunk];
    LONGLONG size = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source, buffer, kChunk, &read, nullptr)) return Note(failure, GetLastError(), from);
        if (!read) break;
        if (!WriteAll(target, buffer, read)) return Note(failure, GetLastError(), to);
        size += read;
    }
    // Only a shorter source needs the end moved: setting it at an unchanged size still costs
    // about a tenth of the copy under Wine.
    if (size < oldSize.QuadPart && !SetEndOfFile(target)) return Note(failure, GetLastError(), to);
    FILETIME lastWrite;
    lastWrite.dwLowDateTime = static_cast<DWORD>(sourceInfo.LastWriteTime.QuadPart);
    lastWrite.dwHighDateTime = static_cast<DWORD>(sourceInfo.LastWriteTime.QuadPart >> 32);
    if (!SetFileTime(target, nullptr, nullptr, &lastWrite)) return Note(failure, GetLastError(), to);
    // A hidden or system target (or a source that is one) ends with the source's attributes, as
    // CopyFileA's new file does. Rare, so asked for only when they differ.
    if ((sourceInfo.FileAttributes ^ targetInfo.FileAttributes) & kProtecting) {
        FILE_BASIC_INFO attributes{};
        attributes.FileAttributes = sourceInfo.FileAttributes & kCarried;
        if (!attributes.FileAttributes) attributes.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(target, FileBasicInfo, &attributes, sizeof attributes))
            return Note(failure, GetLastError(), to);
    }
    return true;
}

// CopyFileA refuses to replace a read-only, hidden or system target, and gives the target the
// source's attributes when it copies. So the attributes are reset only where they stopped it.
// CopyFileA does not say which side refused it: a source that cannot be opened as the copy opens
// it is named with its own error, or else the target. Asked only after a failure.
bool NoteCreateFailure(CCopyFailure* failure, DWORD error, const std::string& from, const std::string& to) {
    if (!failure) return false;
    const CUniqueFile source(
        CreateFileA(from.c_str(), GENERIC_READ, kSourceShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!source) return Note(failure, GetLastError(), from);
    return Note(failure, error, to);
}

bool CreateCopy(const std::string& from, const std::string& to, CCopyFailure* failure) {
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
    DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kProtecting)) {
        SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
        error = GetLastError();
    }
    return NoteCreateFailure(failure, error, from, to);
}

// The open's own error tells a missing file; any other refusal is looked at once more, so that a
// name the open rejects for another reason is named as missing exactly when it is not there.
bool OpenFoundNothing(const std::string& path) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || !PathExists(path);
}

} // namespace

CopyEnd CopyFileTo(const std::string& from, const std::string& to, CopyTarget target, CCopyFailure* failure) {
    if (target == CopyTarget::kNew) return CreateCopy(from, to, failure) ? CopyEnd::kCopied : CopyEnd::kFailed;
    const bool mustExist = target == CopyTarget::kExisting;
    const CUniqueFile source(CreateFileA(from.c_str(), GENERIC_READ, kSourceShare, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source) {
        const DWORD error = GetLastError();
        Note(failure, error, from);
        if (!mustExist) return CopyEnd::kFailed;
        SetLastError(error);
        if (OpenFoundNothing(from)) return CopyEnd::kSourceMissing;
        // A source that is there but cannot be read: a missing target is still named first.
        return PathExists(to) ? CopyEnd::kFailed : CopyEnd::kTargetMissing;
    }
    CUniqueFile written;
    switch (OpenExistingTarget(to, written, failure)) {
    case OpenEnd::kOpened:
        return Overwrite(source.get(), written.get(), from, to, failure) ? CopyEnd::kCopied : CopyEnd::kFailed;
    case OpenEnd::kMissing:
        if (mustExist) return CopyEnd::kTargetMissing;
        return CreateCopy(from, to, failure) ? CopyEnd::kCopied : CopyEnd::kFailed;
    case OpenEnd::kFailed:
        break;
    }
    return CopyEnd::kFailed;
}

} // namespace tessival
