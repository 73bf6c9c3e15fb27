// The HD light table reader.
#include <map>

#include "hd_lights.hpp"

namespace vornakel {

// Expects a count, two zero words, then one offset per image; a non-zero offset leads to a frame
// count and 20-byte records. Reads are dereferenced unchecked where the size tests before them
// cover those bytes.
std::optional<LitTable> LitTable::parse(ByteSpan b) {
    if (b.size() < 4 || b.size() > MAX_FILE)
        return std::nullopt;
    ByteReader r(b);
    const std::uint32_t n = *r.u32le();
    if (n == 0 || n > MAX_IMAGES || b.size() < 12)
        return std::nullopt;
    if (*r.u32le() != 0 || *r.u32le() != 0)
        return std::nullopt;
    LitTable t;
    t.images_.reserve(n);
    std::map<std::uint32_t, std::shared_ptr<const FrameList>> by_offset;
    // With n = 2 the table ends at byte 20, so an offset of 16 would point into the table itself
    // and fails the parse.
    const std::uint64_t table_end = 12 + 4ull * n;
    for (std::uint32_t k = 0; k < n; ++k) {
        const auto off = r.u32le();
        if (!off)
            return std::nullopt;
        if (*off == 0) {
            t.images_.push_back(nullptr);
            continue;
        }
        if (*off < table_end || std::uint64_t{*off} + 4 > b.size())
            return std::nullopt;
        if (const auto seen = by_offset.find(*off); seen != by_offset.end()) {
            t.images_.push_back(seen->second);
            continue;
        }
        // A second reader follows the offset, so r stays at the next table entry.
        ByteReader lr(b);
        if (!lr.seek(*off))
            return std::nullopt;
        const std::uint32_t f = *lr.u32le();
        if (f > MAX_FRAMES || std::uint64_t{*off} + 4 + 20ull * f > b.size())
            return std::nullopt;
        auto list = std::make_shared<FrameList>();
        list->reserve(f);
        for (std::uint32_t i = 0; i < f; ++i) {
            LitRecord rec;
            rec.x = *lr.u32le();
            rec.y = *lr.u32le();
            rec.red = *lr.u8();
            rec.green = *lr.u8();
            rec.blue = *lr.u8();
            (void)lr.skip(1);
            rec.radius = *lr.u32le();
            rec.intensity = *lr.u32le();
            // An unlit frame still takes a slot, so a list index stays the frame number.
            if (rec.radius == 0 || rec.intensity == 0)
                list->push_back(std::nullopt);
            else
                list->push_back(rec);
        }
        by_offset.emplace(*off, list);
        t.images_.push_back(std::move(list));
    }
    return t;
}

std::span<const std::optional<LitRecord>> LitTable::frames(std::size_t image_id) const {
    // The span points into a list owned by the table, so it must not outlive that list.
    if (image_id >= images_.size() || !images_[image_id])
        return {};
    return *images_[image_id];
}

}  // namespace vornakel
