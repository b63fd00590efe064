// Move-only owners for Win32 handles, and a scope-exit helper.
#pragma once

#include <windows.h>

#include <utility>

namespace tessival {

// Owns a handle and closes it once; Invalid is the value that means "no handle".
template <typename T, auto Close, T Invalid>
class CUniqueAny {
public:
    CUniqueAny() = default;
    // Takes ownership: from here on nothing else may close value. Passing Invalid gives an empty
    // owner.
    explicit CUniqueAny(T value) : m_value(value) {}
    CUniqueAny(CUniqueAny&& other) noexcept : m_value(other.release()) {}
    CUniqueAny& operator=(CUniqueAny&& other) noexcept {
        // The argument is evaluated first, so other is already empty when reset closes the handle
        // held here; the handle never has two owners.
        if (this != &other) reset(other.release());
        return *this;
    }
    CUniqueAny(const CUniqueAny&) = delete;
    CUniqueAny& operator=(const CUniqueAny&) = delete;
    ~CUniqueAny() { reset(); }

    T get() const { return m_value; }
    explicit operator bool() const { return m_value != Invalid; }
    // Gives the handle up without closing it; the caller must close it or hand it to another
    // owner.
    T release() { return std::exchange(m_value, Invalid); }
    // Closes the handle held, if there is one, then takes value. value must not be the handle
    // already held, since that one would be closed and then kept.
    void reset(T value = Invalid) {
        if (m_value != Invalid) Close(m_value);
        m_value = value;
    }
    // For APIs that return the handle through an out parameter.
    T* put() {
        // Closing first keeps the API's write from leaking the old handle, and if the call fails
        // without writing, the owner stays empty.
        reset();
        return &m_value;
    }

private:
    T m_value = Invalid;
};

// The result is dropped, so a failed close goes unnoticed by the owner.
inline void CloseHandleNoResult(HANDLE h) { ::CloseHandle(h); }
// Search handles need FindClose; CloseHandle does not end a search.
inline void FindCloseNoResult(HANDLE h) { ::FindClose(h); }
inline void RegCloseKeyNoResult(HKEY h) { ::RegCloseKey(h); }
// The font must no longer be selected into a device context when its owner ends.
inline void DeleteObjectNoResult(HFONT h) { ::DeleteObject(h); }

// NULL is invalid: threads, events, keys, fonts.
using CUniqueHandle = CUniqueAny<HANDLE, CloseHandleNoResult, HANDLE(nullptr)>;
using CUniqueKey = CUniqueAny<HKEY, RegCloseKeyNoResult, HKEY(nullptr)>;
using CUniqueFont = CUniqueAny<HFONT, DeleteObjectNoResult, HFONT(nullptr)>;

// INVALID_HANDLE_VALUE is invalid: files and searches.
template <auto Close>
class CUniqueInvalidHandle {
public:
    CUniqueInvalidHandle() = default;
    explicit CUniqueInvalidHandle(HANDLE value) : m_value(value) {}
    CUniqueInvalidHandle(CUniqueInvalidHandle&& other) noexcept : m_value(other.release()) {}
    CUniqueInvalidHandle& operator=(CUniqueInvalidHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    CUniqueInvalidHandle(const CUniqueInvalidHandle&) = delete;
    CUniqueInvalidHandle& operator=(const CUniqueInvalidHandle&) = delete;
    ~CUniqueInvalidHandle() { reset(); }

    HANDLE get() const { return m_value; }
    // NULL counts as a handle here, so a call that reports failure with NULL belongs in
    // CUniqueHandle.
    explicit operator bool() const { return m_value != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(m_value, INVALID_HANDLE_VALUE); }
    void reset(HANDLE value = INVALID_HANDLE_VALUE) {
        if (m_value != INVALID_HANDLE_VALUE) Close(m_value);
        m_value = value;
    }

private:
    // The sentinel is an integer cast to a pointer, which cannot be a template argument as
    // CUniqueAny's Invalid is, so it is written out in this class.
    HANDLE m_value = INVALID_HANDLE_VALUE;
};

using CUniqueFile = CUniqueInvalidHandle<CloseHandleNoResult>;
using CUniqueFind = CUniqueInvalidHandle<FindCloseNoResult>;

// Runs a callable when the scope ends, unless dismissed.
template <typename F>
class CScopeExit {
public:
    explicit CScopeExit(F f) : m_f(std::move(f)) {}
    // Deleting the copy also leaves no implicit move, so the callable cannot run from two objects.
    CScopeExit(const CScopeExit&) = delete;
    CScopeExit& operator=(const CScopeExit&) = delete;
    ~CScopeExit() {
        // Destructors are noexcept by default: an exception leaving the callable ends the program.
        if (m_bActive) m_f();
    }
    void Dismiss() { m_bActive = false; }

private:
    // Whatever the callable refers to must outlive this object, so declare those locals before it.
    F m_f;
    bool m_bActive = true;
};

} // namespace tessival
