// The single-file copy: an existing target is overwritten in place, a new one is created.
//
// Why in place: CopyFileA truncates an existing target before it writes. Under Wine the truncation
// runs inside the single-threaded wineserver and waits for the disk, about two thirds of a copy;
// opening the target as it is and writing over it costs a third of CopyFileA. On NTFS a
// truncation costs less, and the in-place copy still saves the freeing and allocating of the
// file's clusters. A new file is created through handles too: six server requests where
// CopyFileA makes nine, and a handle to flush.
#include "win/file_copy.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "win/file_system.h"
#include "win/handles.h"
#include "win/text_file.h"

namespace tessival {

namespace {

// The share modes CopyFileA opens with, so that a file held by another program (KELOⅡ) gives
// the same result as before: a holder that denies write sharing makes the copy fail.
constexpr DWORD kSourceShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kTargetShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A target read before it is written is shared with readers only, until its write has ended.
constexpr DWORD kReadTargetShare = FILE_SHARE_READ;
constexpr DWORD kProtecting = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// The attributes a copy carries over from its source, as CopyFileA creates its target with them.
constexpr DWORD kCarried = kProtecting | FILE_ATTRIBUTE_ARCHIVE;
// Bitmaps are a few kilobytes: one read each.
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

CUniqueFile OpenTarget(const std::string& to, DWORD access) {
    const DWORD share = access & GENERIC_READ ? kReadTargetShare : kTargetShare;
    return CUniqueFile(CreateFileA(to.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A read-only target refuses to be opened for writing; its attributes are reset where they stop
// the copy, as today's copy does, and the copy then gives it the source's. A target whose
// attributes cannot be read either (its folder is missing, say) is not there. reset gets the
// attributes that were reset, 0 when none were.
OpenEnd OpenExistingTarget(const std::string& to, DWORD access, CUniqueFile& target, DWORD& reset,
                           CCopyFailure* failure) {
    reset = 0;
    target = OpenTarget(to, access);
    if (target) return OpenEnd::kOpened;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return OpenEnd::kMissing;
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return OpenEnd::kMissing;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return Note(failure, error, to), OpenEnd::kFailed;
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    reset = attributes;
    target = OpenTarget(to, access);
    if (!target) return Note(failure, GetLastError(), to), OpenEnd::kFailed;
    return OpenEnd::kOpened;
}

// The whole source, read before the target is touched, so that a check sees every byte first.
bool ReadSource(HANDLE source, std::string& bytes) {
    bytes.clear();
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        DWORD read = 0;
        if (!ReadFile(source, bytes.data() + had, kChunk, &read, nullptr)) return false;
        bytes.resize(had + read);
        if (!read) return true;
    }
}

// The target's first bytes (all of them for kWholeTarget), read through the handle that writes
// it; the write then starts at 0.
bool ReadHead(HANDLE target, std::size_t count, std::string& head) {
    if (count == kWholeTarget) {
        if (!ReadSource(target, head)) return false;
    } else {
        head.resize(count);
        DWORD read = 0;
        if (!ReadFile(target, head.data(), static_cast<DWORD>(count), &read, nullptr)) return false;
        head.resize(read);
    }
    LARGE_INTEGER start{};
    return SetFilePointerEx(target, start, nullptr, FILE_BEGIN) != FALSE;
}

FILETIME LastWriteOf(const FILE_BASIC_INFO& info) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart);
    time.dwHighDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart >> 32);
    return time;
}

// The target's last-write time and, where they differ from what it has, the source's attributes.
bool FinishTarget(HANDLE target, const FILE_BASIC_INFO& sourceInfo, DWORD targetAttributes) {
    const FILETIME lastWrite = LastWriteOf(sourceInfo);
    if (!SetFileTime(target, nullptr, nullptr, &lastWrite)) return false;
    // A hidden or system target (or a source that is one) ends with the source's attributes, as
    // CopyFileA's new file does. Rare, so asked for only when they differ.
    if ((sourceInfo.FileAttributes ^ targetAttributes) & kProtecting) {
        FILE_BASIC_INFO attributes{};
        attributes.FileAttributes = sourceInfo.FileAttributes & kCarried;
        if (!attributes.FileAttributes) attributes.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(target, FileBasicInfo, &attributes, sizeof attributes)) return false;
    }
    return true;
}

// Writes the source's bytes over the open target from its start, its end set to their size. A kill in the middle leaves a mixed file, as a CopyFileA cut off does; the backup it is
// restored from is untouched.
bool Overwrite(const std::string& bytes, const FILE_BASIC_INFO& sourceInfo, HANDLE target, const std::string& to,
               bool flush, CCopyFailure* failure) {
    // One call for the last-write time and the attributes (what GetFileTime reads); not
    // GetFileInformationByHandle, which asks Wine's server for the volume, half a millisecond.
    FILE_BASIC_INFO targetInfo{};
    LARGE_INTEGER oldSize{};
    if (!GetFileInformationByHandleEx(target, FileBasicInfo, &targetInfo, sizeof targetInfo) ||
        !GetFileSizeEx(target, &oldSize))
        return Note(failure, GetLastError(), to);
    // A source of another size moves the end first, before any byte changes: a file that another
    // program holds mapped (KELOⅡ) refuses that with ERROR_USER_MAPPED_FILE, and is left whole
    // instead of with the new bytes over the old tail. An unchanged size is not set: that still
    // costs about a tenth of the copy under Wine.
    if (static_cast<LONGLONG>(bytes.size()) != oldSize.QuadPart) {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes.size());
        if (!SetFileInformationByHandle(target, FileEndOfFileInfo, &end, sizeof end))
            return Note(failure, GetLastError(), to);
    }
    if (!WriteAll(target, bytes.data(), static_cast<DWORD>(bytes.size()))) return Note(failure, GetLastError(), to);
    if (!FinishTarget(target, sourceInfo, targetInfo.FileAttributes)) return Note(failure, GetLastError(), to);
    if (flush && !FlushFileBuffers(target)) return Note(failure, GetLastError(), to);
    return true;
}

CUniqueFile CreateTarget(const std::string& to, DWORD attributes) {
    return CUniqueFile(
        CreateFileA(to.c_str(), GENERIC_WRITE, kTargetShare, nullptr, CREATE_ALWAYS, attributes, nullptr));
}

// A new target with the source's bytes, time and attributes, as CopyFileA creates it. CopyFileA
// refuses to replace a hidden or system file, and so does this create: such a target's attributes
// are reset only where they stopped it. A copy that fails after the create leaves no file behind,
// as CopyFileA leaves none.
bool CreateCopy(const std::string& bytes, const FILE_BASIC_INFO& sourceInfo, const std::string& from,
                const std::string& to, bool flush, CCopyFailure* failure) {
    // Created writable: a read-only source's attribute is given last, through the handle.
    DWORD created = sourceInfo.FileAttributes & kCarried & ~FILE_ATTRIBUTE_READONLY;
    if (!created) created = FILE_ATTRIBUTE_NORMAL;
    CUniqueFile target = CreateTarget(to, created);
    if (!target) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(to.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & kProtecting))
            return Note(failure, error, PathExists(from) ? to : from);
        SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        target = CreateTarget(to, created);
        if (!target) return Note(failure, GetLastError(), to);
    }
    const bool written = WriteAll(target.get(), bytes.data(), static_cast<DWORD>(bytes.size())) &&
                         FinishTarget(target.get(), sourceInfo, created) && (!flush || FlushFileBuffers(target.get()));
    if (written) return true;
    Note(failure, GetLastError(), to);
    target.reset();
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(to.c_str());
    return false;
}

// The copy buffers, kept between copies so that a copy of a few kilobytes allocates nothing: a
// pool the copying threads share, lent out one to a copy, so that a copy made inside another's
// check gets one of its own. Not thread_local: mingw-w64 frees a thread's thread_local storage as
// the thread ends in no set order with the destructors of what it holds, and a thread_local string
// was destroyed in freed memory when a run's worker ended after its last box.
class CBufferPool {
public:
    std::string Take() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.empty()) return {};
        std::string buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }
    void Give(std::string&& buffer) noexcept {
        try {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(std::move(buffer));
        } catch (...) {
            // No room to keep it: the next copy allocates its own.
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_free;
};

CBufferPool& Buffers() {
    // Never destroyed, so that a thread still copying while the process ends finds it whole.
    static CBufferPool& pool = *new CBufferPool;
    return pool;
}

struct CLentBuffer {
    CLentBuffer() : m_str(Buffers().Take()) {}
    ~CLentBuffer() { Buffers().Give(std::move(m_str)); }
    CLentBuffer(const CLentBuffer&) = delete;
    CLentBuffer& operator=(const CLentBuffer&) = delete;
    mutable std::string m_str;
};

// The open's own error tells a missing file; any other refusal is looked at once more, so that a
// name the open rejects for another reason is named as missing exactly when it is not there.
bool OpenFoundNothing(const std::string& path) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || !PathExists(path);
}

CopyEnd CopyOnce(const std::string& from, const std::string& to, CopyTarget target, CCopyFailure* failure,
                 const CCopyOptions& options) {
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
    FILE_BASIC_INFO sourceInfo{};
    if (!GetFileInformationByHandleEx(source.get(), FileBasicInfo, &sourceInfo, sizeof sourceInfo))
        return Note(failure, GetLastError(), from), CopyEnd::kFailed;
    // A buffer from the pool, lent out for the copy: a check that copies a file itself gets its own.
    const CLentBuffer lentBytes;
    std::string& bytes = lentBytes.m_str;
    if (!ReadSource(source.get(), bytes)) return Note(failure, GetLastError(), from), CopyEnd::kFailed;
    if (options.m_check && !options.m_check(bytes)) return CopyEnd::kRefused;
    const auto created = [&] {
        return CreateCopy(bytes, sourceInfo, from, to, options.m_bFlush, failure) ? CopyEnd::kCopied : CopyEnd::kFailed;
    };
    if (target == CopyTarget::kNew) return created();
    const bool readsHead = options.m_checkTarget && options.m_nTargetHead > 0;
    CUniqueFile written;
    DWORD reset = 0;
    switch (OpenExistingTarget(to, readsHead ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE, written, reset, failure)) {
    case OpenEnd::kOpened:
        if (options.m_checkTarget) {
            const CLentBuffer lentHead;
            std::string& head = lentHead.m_str;
            if (readsHead && !ReadHead(written.get(), options.m_nTargetHead, head))
                return Note(failure, GetLastError(), to), CopyEnd::kFailed;
            if (!options.m_checkTarget(bytes, head)) {
                // Left as it was: a read-only target gets its attribute back.
                written.reset();
                if (reset) SetFileAttributesA(to.c_str(), reset);
                return CopyEnd::kRefused;
            }
        }
        return Overwrite(bytes, sourceInfo, written.get(), to, options.m_bFlush, failure) ? CopyEnd::kCopied
                                                                                          : CopyEnd::kFailed;
    case OpenEnd::kMissing:
        return mustExist ? CopyEnd::kTargetMissing : created();
    case OpenEnd::kFailed:
        break;
    }
    return CopyEnd::kFailed;
}

} // namespace

CopyEnd CopyFileTo(const std::string& from, const std::string& to, CopyTarget target, CCopyFailure* failure,
                   const CCopyOptions& options) {
    // A copy refused by a hold starts over, from the source's open: what it wrote before the
    // refusal is written again from the start.
    CHoldWaits waits(options.m_pHolds);
    for (;;) {
        CCopyFailure why;
        const CopyEnd end = CopyOnce(from, to, target, &why, options);
        if (end != CopyEnd::kFailed || !waits.Retry(why.m_nError, why.m_strPath)) {
            if (end == CopyEnd::kFailed && failure) *failure = std::move(why);
            return end;
        }
    }
}

} // namespace tessival
