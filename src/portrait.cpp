/*
 * Decodes the portrait table and picks which clip a portrait shows. PortraitPlayer::set starts a
 * clip when the portrait or talking state changes, and clip_ended chains the next one. Both weigh
 * idle variants with idle_variant and pass talking ones through avoid_repeat, but set draws from
 * the player's own generator and clip_ended from the caller's seed. clip_path turns the chosen
 * clip into a storage path.
 */
#include "portrait.hpp"

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace vornakel {

namespace {

std::uint32_t entry(const std::vector<std::uint32_t>& list, std::uint16_t id) { return id < list.size() ? list[id] : 0; }

// A talking variant equal to the last one moves down by one (0 wraps to 2).
std::uint8_t avoid_repeat(std::uint32_t v, std::uint8_t& last_talk) {
    if (v == last_talk)
        v = v == 0 ? 2 : v - 1;
    last_talk = static_cast<std::uint8_t>(v);
    return last_talk;
}

std::uint32_t next_seed(std::uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return (seed >> 24) & 0x7F;
}

}  // namespace

std::expected<PortData, std::string> PortData::parse(ByteSpan bytes) {
    // The exact size, 110 * (2 * 4 + 4 * 1) = 1320 bytes, is what lets the reads below be
    // dereferenced unchecked.
    if (bytes.size() != PORTDATA_SIZE)
        return std::unexpected(fmt::format("portdata.dat: {} bytes, expected {}", bytes.size(), PORTDATA_SIZE));
    ByteReader r(bytes);
    PortData d;
    for (std::vector<std::uint32_t>* list : {&d.idle_clips, &d.talking_clips}) {
        list->reserve(PORTRAIT_IDS);
        for (std::size_t i = 0; i < PORTRAIT_IDS; ++i)
            list->push_back(*r.u32le());
    }
    for (std::vector<std::uint8_t>& w : d.variant_weights) {
        const ByteSpan s = *r.bytes(PORTRAIT_IDS);
        w.assign(s.begin(), s.end());
    }
    return d;
}

std::uint32_t PortraitPlayer::draw(std::uint32_t mask) {
    auto& [a, b, c] = gen;
    a += b;
    b += 0x71823402u;
    // Must add the sum before the shift below halves it; another order gives another sequence.
    c += a;
    a >>= 1;
    b ^= c;
    return (b ^ a) & mask;
}

void PortraitPlayer::set(const PortData& data, std::uint16_t id, bool talk, double now) {
    if (talking != 2 && portrait == id && (talking == 1) == talk)
        return;
    if (talk) {
        std::uint32_t v = draw(3);
        // Draws again on 3, so variants 0 to 2 stay equally likely.
        while (v == 3)
            v = draw(3);
        variant = avoid_repeat(v, last_talk);
    } else {
        std::uint32_t r = draw(0x7F);
        while (r > 100)
            r = draw(0x7F);
        variant = portrait::idle_variant(data, id, r);
    }
    portrait = id;
    talking = talk ? 1 : 0;
    start = now;
}

void PortraitPlayer::clip_ended(const PortData& data, std::uint32_t& seed, bool talk, double t) {
    if (talking == 2)
        return;
    // A player showing an idle clip stays idle here even when `talk` is true.
    if (talk && talking == 1) {
        variant = avoid_repeat(next_seed(seed) % 3, last_talk);
    } else {
        std::uint32_t r = next_seed(seed);
        // Folds 0..127 into 0..100 without a second draw: 120 becomes 19.
        if (r >= 101)
            r -= 101;
        variant = portrait::idle_variant(data, portrait, r);
        talking = 0;
    }
    start = t;
}

namespace portrait {

std::uint8_t idle_variant(const PortData& data, std::uint16_t id, std::uint32_t r) {
    std::uint32_t sum = 0;
    for (std::uint8_t v = 0; v < 4; ++v) {
        const std::vector<std::uint8_t>& w = data.variant_weights[v];
        sum += id < w.size() ? w[id] : 0;
        // Weights 70, 10, 10, 10 and r = 75: the sums run 70, 80, so variant 1.
        if (r <= sum)
            return v;
    }
    return 0;
}

std::optional<std::string> clip_path(const PortData& data, const StringTable& names, std::uint32_t key,
                                     std::uint8_t variant) {
    // The key's own variant bits are ignored; the parameter decides.
    const std::uint16_t id = static_cast<std::uint16_t>(key & 0xFFFF);
    const std::uint32_t i = entry((key & TALKING_BIT) != 0 ? data.talking_clips : data.idle_clips, id);
    if (i == 0 || i - 1 > 0xFFFF || i - 1 >= names.size())
        return std::nullopt;
    const std::string& name = names.strings[i - 1];
    if (name.empty() || !is_valid_utf8(name))
        return std::nullopt;
    std::string path = "portrait/";
    // Going byte by byte cannot split a character, since no byte of a multi-byte UTF-8 sequence
    // equals a backslash.
    for (const char ch : name)
        path += ch == '\\' ? '/' : ascii_to_lower(ch);
    return fmt::format("{}{}.webm", path, variant);
}

}  // namespace portrait

}  // namespace vornakel
