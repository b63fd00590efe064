// The checksum of a backup's files: 64-bit FNV-1a (Fowler, Noll and Vo), a byte at a time:
// h = 14695981039346656037; for each byte b: h = (h xor b) * 1099511628211, modulo 2^64.
// Not a defence against anyone who means harm, but every bit of a file moves it: a file cut
// short, zeroed or overwritten by another file is told apart from the one the backup took.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessival {

inline constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

inline std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnvOffset) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

} // namespace tessival
