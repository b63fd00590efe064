// Move-only owners for Win32 handles, GDI objects and COM strings.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace tessival {

// Owns a handle and closes it once. Policy names the handle type, the value that means "no
// handle" and the close call, so that NULL-invalid handles (threads, keys, fonts) and
// INVALID_HANDLE_VALUE-invalid ones (files, searches) share one interface.
template <typename Policy>
class CUniqueAny {
public:
    using pointer = typename Policy::pointer;

    CUniqueAny() = default;
    explicit CUniqueAny(pointer value) : m_value(value) {}
    CUniqueAny(CUniqueAny&& other) noexcept : m_value(other.release()) {}
    CUniqueAny& operator=(CUniqueAny&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    CUniqueAny(const CUniqueAny&) = delete;
    CUniqueAny& operator=(const CUniqueAny&) = delete;
    ~CUniqueAny() { reset(); }

    pointer get() const { return m_value; }
    explicit operator bool() const { return m_value != Policy::Invalid(); }
    pointer release() { return std::exchange(m_value, Policy::Invalid()); }
    void reset(pointer value = Policy::Invalid()) {
        if (m_value != Policy::Invalid()) Policy::Close(m_value);
        m_value = value;
    }
    // For APIs that return the handle through an out parameter.
    pointer* put() {
        reset();
        return &m_value;
    }

private:
    pointer m_value = Policy::Invalid();
};

template <typename T, auto CloseFn>
struct CNullInvalid {
    using pointer = T;
    static pointer Invalid() { return nullptr; }
    static void Close(pointer h) { CloseFn(h); }
};

template <auto CloseFn>
struct CMinusOneInvalid {
    using pointer = HANDLE;
    static pointer Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(pointer h) { CloseFn(h); }
};

struct CBstrPolicy {
    using pointer = BSTR;
    static pointer Invalid() { return nullptr; }
    static void Close(pointer b) { SysFreeString(b); }
};

using CUniqueHandle = CUniqueAny<CNullInvalid<HANDLE, ::CloseHandle>>;
using CUniqueKey = CUniqueAny<CNullInvalid<HKEY, ::RegCloseKey>>;
using CUniqueFont = CUniqueAny<CNullInvalid<HFONT, ::DeleteObject>>;
using CUniqueFile = CUniqueAny<CMinusOneInvalid<::CloseHandle>>;
using CUniqueFind = CUniqueAny<CMinusOneInvalid<::FindClose>>;
using CUniqueBstr = CUniqueAny<CBstrPolicy>;

} // namespace tessival
