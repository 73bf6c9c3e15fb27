// Hints that bring memory toward the cache before a loop reaches it. They change no result: a
// loop over large records (a unit is about 800 bytes) waits on memory more than it computes.
#pragma once

#include <cstddef>

namespace vornakel {

// Every cache line of one object.
template <class T>
inline void prefetch_object(const T& v) {
    const char* p = reinterpret_cast<const char*>(&v);
    for (std::size_t off = 0; off < sizeof(T); off += 64) __builtin_prefetch(p + off);
}

// The cache line holding one value.
template <class T>
inline void prefetch_value(const T& v) {
    __builtin_prefetch(&v);
}

}  // namespace vornakel
