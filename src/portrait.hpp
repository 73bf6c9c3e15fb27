// Talking portraits: the retail table of clip names and idle weights per portrait id, the player
// that picks which idle or talking clip plays and since when, and the storage path of a clip.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"
#include "tables.hpp"

namespace vornakel {

// "arr/portdata.dat": six arrays of 110 entries, little-endian.
inline constexpr std::size_t PORTRAIT_IDS = 110;
inline constexpr std::size_t PORTDATA_SIZE = PORTRAIT_IDS * (4 + 4 + 4);

struct PortData {
    // 1-based index of the clips' name in the clip-name table; 0 none.
    std::vector<std::uint32_t> idle_clips, talking_clips;
    // Percent chances of idle variants 0..3.
    std::array<std::vector<std::uint8_t>, 4> variant_weights;

    // Exactly PORTDATA_SIZE bytes; the error says why not.
    [[nodiscard]] static std::expected<PortData, std::string> parse(ByteSpan bytes);
    bool operator==(const PortData&) const = default;
};

// Which clip of a portrait plays and since when (seconds on the caller's clock).
struct PortraitPlayer {
    double start = 0.0;
    std::array<std::uint32_t, 3> gen{};
    std::uint16_t portrait = 0;
    std::uint8_t variant = 0;
    std::uint8_t talking = 2;  // 1 a talking clip, 0 an idle clip, 2 none chosen yet
    std::uint8_t last_talk = 0;

    // A new portrait or talking state: its clip from `now`. The same one again changes nothing.
    void set(const PortData& data, std::uint16_t id, bool talk, double now);
    // The clip ran out at `t`: the next one starts there. Only set turns an idle portrait into
    // a talking one.
    void clip_ended(const PortData& data, std::uint32_t& seed, bool talk, double t);
    // One step of the player's own generator, masked.
    std::uint32_t draw(std::uint32_t mask);

    bool operator==(const PortraitPlayer&) const = default;
};

namespace portrait {

inline constexpr std::uint32_t TALKING_BIT = 1u << 24;

// Bits 0-15 the portrait id, 16-23 the variant, bit 24 a talking clip.
constexpr std::uint32_t clip_key(std::uint16_t id, std::uint8_t variant, bool talking) {
    return (talking ? TALKING_BIT : 0u) | std::uint32_t{variant} << 16 | id;
}

// The idle variant a draw `r` (0..100) gives under the portrait's weights; the sums never wrap.
std::uint8_t idle_variant(const PortData& data, std::uint16_t id, std::uint32_t r);

// "portrait/" + the clip's name (lower case, "/" separators) + the variant + ".webm"; none when
// the portrait has no clip, its index is past the names, or the name is empty or not UTF-8.
std::optional<std::string> clip_path(const PortData& data, const StringTable& names, std::uint32_t key,
                                     std::uint8_t variant);

}  // namespace portrait

}  // namespace vornakel
