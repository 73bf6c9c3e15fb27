// Fuzzes the cache names built from installation text: an accepted name must stay below the
// cache folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "asset_cache.hpp"

// Input bytes go to cache_path unaltered, NULs included; a refusal ends the run normally, while an
// accepted path is normalised and checked component by component.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rel(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path root = "/cache/root";
    auto path = vornakel::retail::cache_path(root, rel);
    if (!path)
        return 0;
    // Normalising resolves ".." by text alone, without the disk: "/cache/root/../x" becomes
    // "/cache/x", which fails at "root".
    std::filesystem::path normal = path->lexically_normal();
    auto r = root.begin();
    auto p = normal.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == normal.end() || *p != *r)
            __builtin_trap();
    if (p == normal.end() || normal == root)
        __builtin_trap();
    // A NUL inside a component would cut the name short in C file calls.
    for (; p != normal.end(); ++p)
        if (p->native() == ".." || p->native() == "." || p->native().find('\0') != std::string::npos)
            __builtin_trap();
    return 0;
}
