// Read-only views of a parsed scenario: player slots, start locations, the map's own briefing,
// and the file key that matches maps between lists.
#include <algorithm>

#include "core/ascii.hpp"
#include "map.hpp"
#include "map/text.hpp"

namespace vornakel::map {

namespace {

// Codes 0 and 4 mark no player.
bool counts_as_player(std::uint8_t code) { return (code & 0xFB) != 0; }

// "\r\n" and lone "\r" both end a line.
std::string normalise(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

constexpr std::string_view USE_MAP_SETTINGS = "(USE MAP SETTINGS)";

// Splits on '\n' alone, so the text must have gone through normalise first. The kept lines are
// rejoined with single breaks: "(USE MAP SETTINGS)\n\nHold the base\nWin" becomes "Hold the
// base\nWin".
std::string rebuild_description(std::string_view d) {
    std::string out;
    bool first = true;
    std::size_t start = 0;
    // The bound is <= because text ending in '\n' leaves start equal to d.size(). That last pass
    // sees an empty line, which is dropped as blank; start then becomes size + 1 and the loop
    // ends.
    while (start <= d.size()) {
        std::size_t end = d.find('\n', start);
        if (end == std::string_view::npos) end = d.size();
        const std::string_view line = d.substr(start, end - start);
        const bool drop = text::is_blank(line) || line.starts_with(USE_MAP_SETTINGS) ||
                          line.find("Level Campaign") != std::string_view::npos;
        if (!drop) {
            if (!first) out.push_back('\n');
            out.append(line);
            first = false;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

// player_slots leaves these types out when it looks for placed units, so a mineral field or start
// marker that happens to have an owner below 8 does not count as a player's unit.
bool is_resource_or_start(std::uint16_t unit_type) {
    return unit_type == 176 || unit_type == 177 || unit_type == 178 || unit_type == 188 ||
           unit_type == START_LOCATION_TYPE;
}

// Picks the active slots by one of three routes. With start locations and no placed units, the
// start owners decide; with neither, the owner codes decide; with placed units, owner codes and
// start owners are combined. The result has 2 to 8 slots, and exactly one of them is human.
std::vector<PlayerSlot> Scenario::player_slots() const {
    std::vector<std::uint8_t> start_owners;
    bool placed = false;
    for (const auto& u : units) {
        if (u.unit_type == START_LOCATION_TYPE) start_owners.push_back(u.owner);
        if (!is_resource_or_start(u.unit_type) && u.owner < 8) placed = true;
    }
    std::array<bool, 12> active{};
    // Gives a count, not an index, so that it can be compared with largest_start: slots 0 and 3
    // active gives 4, none active gives 0.
    auto highest_active_plus_one = [&] {
        for (std::size_t i = active.size(); i > 0; --i)
            if (active[i - 1]) return i;
        return std::size_t{0};
    };
    std::size_t largest_start = 0;  // largest start owner + 1
    for (auto o : start_owners) largest_start = std::max<std::size_t>(largest_start, o + std::size_t{1});

    std::size_t n = 0;
    if (!placed && !start_owners.empty()) {
        // Owners above 11 have no place in active and are skipped, though they still raise
        // largest_start; the clamp below brings that back to 8 at most.
        for (auto o : start_owners)
            if (o <= 11) active[o] = true;
        n = largest_start;
    } else if (!placed) {
        for (std::size_t i = 0; i < 12; ++i) active[i] = counts_as_player(owners[i]);
        n = highest_active_plus_one();
    } else {
        for (std::size_t i = 0; i < 12; ++i) active[i] = counts_as_player(owners[i]);
        for (auto o : start_owners)
            if (o <= 11) active[o] = true;
        // When all owner codes are zero they name nobody, so the owners of the placed units stand
        // in for them. This must come before n is computed, or those players would not be counted.
        if (std::all_of(owners.begin(), owners.end(), [](std::uint8_t c) { return c == 0; }))
            for (const auto& u : units)
                if (!is_resource_or_start(u.unit_type) && u.owner < 8) active[u.owner] = true;
        n = std::max(highest_active_plus_one(), largest_start);
    }

    // With n = 0 there are still two slots. Entries past count are cleared, and if none of the
    // rest is active they all become active, so the search for the local player below cannot come
    // up empty.
    const std::size_t count = std::clamp<std::size_t>(n, 2, 8);
    for (std::size_t i = count; i < 12; ++i) active[i] = false;
    if (std::none_of(active.begin(), active.begin() + static_cast<std::ptrdiff_t>(count), [](bool a) { return a; }))
        std::fill_n(active.begin(), count, true);

    std::optional<std::size_t> local;
    // True for codes 2 and 6 alone: 6 - 2 = 4, and the mask 0xFB clears that bit. The first active
    // slot with such a code is the local player; failing that, the first active slot is.
    for (std::size_t i = 0; i < count && !local; ++i)
        if (active[i] && ((owners[i] - 2) & 0xFB) == 0) local = i;
    for (std::size_t i = 0; i < count && !local; ++i)
        if (active[i]) local = i;

    std::vector<PlayerSlot> slots(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& s = slots[i];
        s.index = static_cast<std::uint32_t>(i);
        s.race = sides[i];
        s.controller = owners[i];
        s.active = active[i];
        s.human = active[i] && local == i;
        s.computer = active[i] && local != i;
    }
    return slots;
}

// Keeps the order of the unit list, and an owner with two start locations appears twice.
std::vector<StartLocation> Scenario::start_locations() const {
    std::vector<StartLocation> out;
    for (const auto& u : units)
        if (u.unit_type == START_LOCATION_TYPE) out.push_back({u.x, u.y});
    return out;
}

// Takes the title from string 0, the description from string 1 and the objectives from the first
// later string that looks like a list. A title alone is not enough: without a description or
// objectives there is no briefing.
std::optional<MapBriefing> Scenario::briefing() const {
    MapBriefing b;
    if (!strings.empty()) b.title = normalise(strings[0]);
    if (strings.size() >= 2) {
        b.description = normalise(strings[1]);
        if (b.description.starts_with(USE_MAP_SETTINGS)) b.description = rebuild_description(b.description);
    }
    for (std::size_t i = 2; i < strings.size(); ++i) {
        std::string s = normalise(strings[i]);
        // The length counts the whole string in bytes, leading white space included: "- Destroy
        // it" has 12 and is passed over, "- Destroy all" has 13 and is taken.
        if (text::trim_start(s).starts_with("- ") && s.size() >= 13) {
            b.objectives = std::move(s);
            break;
        }
    }
    if (text::is_blank(b.description) && text::is_blank(b.objectives)) return std::nullopt;
    return b;
}

// Reduces a path to the lower-case ASCII letters and digits of its stem, without a leading
// parenthesised part: "maps/(4)Big River.scm" gives "bigriver". The key is empty for a path ending
// in a separator, for a name whose last dot comes first, and for a stem without ASCII letters or
// digits, so unrelated names can share the empty key.
std::string scenario_file_key(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    std::string_view stem = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (stem.empty()) return {};
    const std::size_t dot = stem.rfind('.');
    if (dot == 0) return {};
    if (dot != std::string_view::npos) stem = stem.substr(0, dot);
    if (stem.starts_with('(')) {
        const std::size_t close = stem.find(')');
        if (close != std::string_view::npos) stem.remove_prefix(close + 1);
    }
    std::string key;
    for (char c : stem) {
        const char l = ascii_to_lower(c);
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))
            key.push_back(l);
    }
    return key;
}

}  // namespace vornakel::map
