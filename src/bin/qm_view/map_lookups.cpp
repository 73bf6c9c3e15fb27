/*
 * Chooses the map, browser row, string number or briefing page a reference shot displays, mostly
 * by searching titles and paths for fixed words. The map lookups chain their searches through
 * first_or, passing the index found so far as the next default, so a later match overrides an
 * earlier one. Nothing is stored between calls.
 */
#include "map_lookups.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "launch_options.hpp"

namespace qm_view {

namespace {

// Case-sensitive; an empty needle is found in every text.
bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// The first entry for which `match` holds, or `current`.
template <class Match>
std::size_t first_or(const std::vector<MapEntry>& maps, std::size_t current, Match match) {
    const auto it = std::find_if(maps.begin(), maps.end(), match);
    return it == maps.end() ? current : static_cast<std::size_t>(it - maps.begin());
}

// Path bytes need not be UTF-8. Decoding replaces only invalid sequences, so the ASCII folder
// names and endings searched for survive.
std::string path_text(const std::filesystem::path& p) {
    const std::string& raw = p.native();
    return vornakel::decode_utf8_lossy(vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
}

}  // namespace

std::size_t lobby_shot_map(const MapCatalogue& catalogue, std::string_view shot) {
    std::size_t index = catalogue.map_index;
    // Without melee maps melee_start equals the list's size and is no valid index, so the current
    // map stays the default.
    if (catalogue.melee_start < catalogue.maps.size())
        index = catalogue.melee_start;
    const std::string_view needle = shot == "lobby-trappers" ? "The Trappers" : "Bottleneck";
    return first_or(catalogue.maps, index,
                    [&](const MapEntry& e) { return !e.campaign && contains(e.title, needle); });
}

std::optional<std::size_t> trappers_row(const std::vector<ClassicRow>& rows, const std::vector<MapEntry>& maps,
                                        std::optional<std::size_t> selected) {
    // The kind is tested first because Up and Folder rows also carry a map index, 0 by default.
    // The bounds test covers rows that do not fit `maps`.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == ClassicRow::Kind::Map && rows[i].map < maps.size() &&
            contains(maps[rows[i].map].title, "Red meadows"))
            return i;
    return selected;
}

std::size_t ingame_shot_map(const MapCatalogue& catalogue, std::string_view race,
                            const std::optional<std::string>& shot_map) {
    const auto& maps = catalogue.maps;
    std::string_view base = race;
    // "veveda2" searches the same folder as "veveda"; the two part again below, where `race`
    // itself is compared.
    while (base.ends_with('2'))
        base.remove_suffix(1);
    // The slashes on both sides make the name match a whole folder: "/veveda/" is not found in
    // "/veveda2/".
    std::string folder(1, '/');
    folder.append(base).push_back('/');
    const std::string_view ending = base == "vedadod" ? "09.chk" : "02.chk";
    std::size_t index = first_or(maps, catalogue.map_index, [&](const MapEntry& e) {
        const std::string p = path_text(e.path);
        return contains(p, folder) && p.ends_with(ending);
    });
    // Only the title is lowered here, so the needle must already be lower case. It is held as a
    // view and has to outlive the search.
    auto titled = [&](std::string_view needle) {
        return [needle](const MapEntry& e) { return contains(vornakel::lower(e.title), needle); };
    };
    if (race == "veveda")
        index = first_or(maps, index, titled("volcanis"));
    else if (race == "veveda2")
        index = first_or(maps, index, titled("space madness"));
    // Searched last, so a match here wins over the race's own map.
    if (shot_map) {
        const std::string needle = vornakel::lower(*shot_map);
        index = first_or(maps, index, titled(needle));
    }
    return index;
}

std::uint32_t leaderboard_label(const std::vector<std::string>& strings) {
    for (std::size_t i = 0; i < strings.size(); ++i)
        if (contains(strings[i], "of 10 Marines"))
            return static_cast<std::uint32_t>(i + 1);
    return 0;
}

std::size_t briefing_shot_page(const std::optional<std::string>& brief_page, std::size_t page_count,
                               std::size_t page) {
    if (!brief_page)
        return page;
    const auto n = vornakel::launch::parse_unsigned(*brief_page);
    if (!n)
        return page;
    // Tested before the subtraction below, which would wrap around at 0. With 3 pages a request
    // for 7 gives 2, the last index.
    if (page_count == 0)
        return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(*n, page_count - 1));
}

}  // namespace qm_view
