// What the CPU offers beyond the build's baseline, for the code paths chosen at run time.
#pragma once

namespace vornakel {

// Whether the CPU runs AVX2; asked once. Safe to call while statics are initialised.
inline bool cpu_has_avx2() {
#if defined(__x86_64__)
    static const bool has = [] {
        __builtin_cpu_init();  // this may run before the runtime's own start-up code has
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace vornakel
