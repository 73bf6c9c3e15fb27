// Fuzzes the scenario reader (maps are player-supplied) and everything that reads a parsed map:
// the player slots, start locations, briefing, rule tables and the terrain grids.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "map.hpp"

namespace {

// Byte i is seed + 37 * i modulo 256 (seed 1 gives 1, 38, 75), and as 37 is odd, all 256 values
// appear before any repeats.
vornakel::Bytes flag_data(std::size_t size, std::uint8_t seed) {
    vornakel::Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 37);
    return b;
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<std::uint8_t>(s[i]);
        // Zero marks a byte that cannot start a character: 0x80 to 0xBF only continue one, 0xC0
        // and 0xC1 would start overlong forms, and 0xF5 upwards lies past U+10FFFF. It must be
        // refused here, since a length of zero would leave i in place and the loop would never
        // end.
        std::size_t n = c < 0x80 ? 1 : c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<std::uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel::map;
    const vornakel::ByteSpan in(data, size);
    (void)scenario_file_key(std::string_view(reinterpret_cast<const char*>(data), size < 64 ? size : 64));

    auto parsed = Scenario::parse(in);
    if (!parsed) {
        if (parsed.error().text().empty()) std::abort();
        return 0;
    }
    const Scenario& s = *parsed;
    const std::size_t area = std::size_t{s.width} * s.height;
    if (s.width < 1 || s.width > 256 || s.height < 1 || s.height > 256 || s.tiles.size() != area ||
        s.mask.size() != area || s.tileset > 7)
        std::abort();
    for (auto f : s.forces)
        if (f > 3) std::abort();
    for (const auto& str : s.strings)
        if (!valid_utf8(str)) std::abort();

    const auto slots = s.player_slots();
    if (slots.size() < 2 || slots.size() > 8) std::abort();
    (void)s.start_locations();
    if (auto b = s.briefing(); b && (!valid_utf8(b->description) || !valid_utf8(b->objectives))) std::abort();
    const auto rules = ScenarioRules::from_scenario(s);
    // Players 0, 4, 8 and 12 are asked about, each with its own ids: player 4 gets unit 76, tech
    // 12 and upgrade 20.
    for (std::size_t p = 0; p < 13; p += 4) {
        (void)rules.unit_allowed(p, p * 19);
        (void)rules.tech_available(p, p * 3);
        (void)rules.upgrade_max_level(p, p * 5, 3);
    }

    // Short flag data, so that many tiles point past it.
    static const auto vf4 = flag_data(32 * 40 + 7, 1);
    static const auto cv5 = flag_data(52 * 30 + 11, 2);
    // An odd input size passes the cv5 bytes and an even one an empty span, so both cases get run.
    const auto terrain = Terrain::derive(s, vf4, (size & 1) ? vornakel::ByteSpan(cv5) : vornakel::ByteSpan{});
    // Starting at -1 puts the first row and column outside the map. The far edge is met too when a
    // side plus one divides by 7, as with 48.
    for (std::int32_t ty = -1; ty <= static_cast<std::int32_t>(s.height); ty += 7)
        for (std::int32_t tx = -1; tx <= static_cast<std::int32_t>(s.width); tx += 7)
            if (terrain.tile_height_flags(tx, ty) > 7) std::abort();
    (void)terrain.footprint_buildable(0, 0, 96, 64);
    // The input itself as flag data of odd lengths.
    const auto raw = Terrain::derive(s, in.subspan(size / 3), in.subspan(size / 2));
    // There are 16 walkable cells to a tile, so the grid's size follows from the map alone,
    // however short the flag data is.
    if (raw.walkable.size() != 16 * area) std::abort();
    (void)terrain.footprint_buildable(8, 8, 8, 8);
    return 0;
}
