// Fuzzes the retail character reader and its block reader: blocks come back at exactly the asked
// length, and an accepted character's progress lies in each campaign's range.
#include <cstddef>
#include <cstdint>

#include "profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace profile = vornakel::profile;
    namespace cp = vornakel::campaign_progress;
    const vornakel::ByteSpan in(data, size);
    vornakel::ByteReader r(in);
    for (std::size_t length : {std::size_t{112}, std::size_t{96}}) {
        const std::size_t before = r.pos();
        const auto block = profile::read_retail_block(r, length);
        if (block && (block->size() != length || r.pos() <= before))
            __builtin_trap();
        if (!block)
            break;
    }
    const auto ch = profile::read_retail_character(in);
    if (!ch)
        return 0;
    for (std::size_t c = 0; c < cp::CAMPAIGN_COUNT; ++c) {
        const auto [first, last] = cp::mission_range(static_cast<cp::Campaign>(c));
        if (ch->progress.next[c] < first || ch->progress.next[c] > last + 1)
            __builtin_trap();
    }
    profile::ProfileStore store;
    (void)store.create(ch->name, ch->created);
    return 0;
}
