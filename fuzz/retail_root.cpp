// Fuzzes the ROOT manifest reader and the path normalisation it uses.
#include <cstddef>
#include <cstdint>

#include "retail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vornakel::retail::PathMap paths;
    if (!vornakel::retail::parse_root_manifest(vornakel::ByteSpan(data, size), paths))
        return 0;
    for (const auto& [path, key] : paths)
        if (vornakel::retail::normalise(path) != path)
            __builtin_trap();  // stored paths are already normalised
    return 0;
}
