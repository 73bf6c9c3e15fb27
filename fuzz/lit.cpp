// Fuzzes the HD light table reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/bytes.hpp"
#include "hd_lights.hpp"

// Parses the input as a light table and walks the frames of an accepted one, aborting when an
// image count, frame count or present light breaks its bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const auto t = LitTable::parse(ByteSpan(data, size));
    if (!t)
        return 0;
    if (t->image_count() == 0 || t->image_count() > LitTable::MAX_IMAGES)
        std::abort();
    std::uint64_t total = 0;
    // The bound is inclusive, so frames() is also asked for the index just past the last image.
    for (std::size_t k = 0; k <= t->image_count(); ++k) {
        const auto frames = t->frames(k);
        if (frames.size() > LitTable::MAX_FRAMES)
            std::abort();
        for (const auto& r : frames) {
            if (r && (r->radius == 0 || r->intensity == 0))
                std::abort();
            total += r ? r->x : 0;
        }
    }
    if (!t->frames(t->image_count()).empty())
        std::abort();
    return static_cast<int>(total & 0);
}
