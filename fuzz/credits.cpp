// Fuzzes the credits script scan and what follows from its records: at most 5,001 records of
// valid UTF-8, a layout whose baselines only go down, and masks no wider than the column allows
// however long a line's text is.
#include <cstddef>
#include <cstdint>

#include "core/utf8.hpp"
#include "credits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace credits = vornakel::credits;
    const auto entries = credits::scan(vornakel::ByteSpan(data, size));
    if (entries.size() > credits::MAX_RECORDS)
        __builtin_trap();
    for (const auto& e : entries)
        if (!vornakel::is_valid_utf8(e.text))
            __builtin_trap();
    const credits::CreditsLayout layout =
        credits::lay_out(entries, {0.8f, 0.2f, 0.05f}, {0.75f, 0.25f, 0.0f}, 1.125f);
    float last = -1e9f;
    for (const auto& line : layout.lines) {
        if (!(line.y >= last - 8.0f) || line.size <= 0)
            __builtin_trap();
        last = line.y;
    }
    if (layout.height < 0)
        __builtin_trap();
    const credits::CreditsFrame frame = credits::frame_measures(1920, 1080, layout.height);
    const std::int32_t limit = static_cast<std::int32_t>(frame.column_width) + 2 * credits::halo_radius(frame.u) + 64;
    for (const auto& line : layout.lines) {
        // Every character as wide as the line is high: the widest a real font gets.
        const float width = static_cast<float>(vornakel::utf8_count(line.text)) * line.size;
        const credits::MaskPlacement m = credits::place_mask(width, line.size, frame);
        if (m.w < 0 || m.w > limit || m.h <= 0 || m.h > 200)
            __builtin_trap();
    }
    credits::CreditsScroll s;
    credits::apply_wheel(s, static_cast<std::int32_t>(entries.size()), frame.pos_max);
    credits::advance(s, entries.size() * 16, size % 2 == 1, size % 3 == 1, frame.pos_max);
    if (!(s.pos >= 0 && s.pos <= frame.pos_max))
        __builtin_trap();
    return 0;
}
