// Fuzzes the video manifest reader and name normalisation.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "video_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel::video;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rows = parse_video_manifest(text);
    // Each row takes at least seven bytes of its own line.
    if (rows.size() > size / 7 + 1)
        __builtin_trap();
    for (const auto& row : rows)
        if (!is_contained_name(row.rel) || row.rel.size() > size)
            __builtin_trap();
    const std::string norm = normalise_video_path(text);
    if (norm.size() > size || norm.find('\\') != std::string::npos)
        __builtin_trap();
    return 0;
}
