// A hint that brings memory toward the cache before a loop reaches it. It changes no result: a
// loop over large records (a unit is about 800 bytes) waits on memory more than it computes.
#pragma once

namespace vornakel {

// The cache line holding one value.
template <class T>
inline void prefetch_value(const T& v) {
    __builtin_prefetch(&v);
}

}  // namespace vornakel
