// The multiplayer screens' state helpers, the Create Game map rows and labels, and the map
// information with its one-record cache.
#include "mp.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "app.hpp"
#include "core/files.hpp"
#include "core/unicode_text.hpp"

namespace qm_view {

namespace fs = std::filesystem;
using vornakel::map::Scenario;

namespace {

constexpr std::string_view SUGGESTED_PREFIX = "Suggested Players:";
// Beyond this many remembered failures the memory starts again: a long run may see many files.
constexpr std::size_t FAILURES_CAP = 4096;

// String number `n` (from 1) of the scenario; none for 0 or past the table.
const std::string* scenario_string(const Scenario& s, std::uint16_t n) {
    return n != 0 && n <= s.strings.size() ? &s.strings[n - 1] : nullptr;
}

}  // namespace

bool index_matters(MpTarget target) {
    switch (target) {
        case MpTarget::Occupant:
        case MpTarget::Race:
        case MpTarget::Colour:
        case MpTarget::ObserverPlace:
        case MpTarget::Row:
        case MpTarget::DropItem:
        case MpTarget::Team:
            return true;
        default:
            return false;
    }
}

bool same_target(MpTarget a, std::uint64_t a_index, MpTarget b, std::uint64_t b_index) {
    return a == b && (!index_matters(a) || a_index == b_index);
}

bool MpHit::contains(std::int32_t px, std::int32_t py) const {
    // 64-bit edges: a target at the far right of the coordinate range must not wrap.
    return std::int64_t{x} <= px && px < std::int64_t{x} + w && std::int64_t{y} <= py && py < std::int64_t{y} + h;
}

const MpHit* hit_at(std::span<const MpHit> hits, std::int32_t px, std::int32_t py) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->contains(px, py))
            return &*it;
    return nullptr;
}

std::string_view tileset_label(std::uint32_t id) {
    static constexpr std::string_view NAMES[] = {"Badlands", "Space", "Installation", "Ash World",
                                                 "Jungle",   "Desert", "Ice"};
    return id < std::size(NAMES) ? NAMES[id] : "Twilight";
}

FileStamp file_stamp(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

double game_speed_factor(std::size_t speed) {
    return 42.0 / GAME_SPEED_MS[std::min(speed, FASTEST_SPEED)];
}

std::uint32_t MpState::greed_resources() const {
    return GREED_RESOURCES[std::min(greed_index, GREED_RESOURCES.size() - 1)];
}

std::uint32_t MpState::slaughter_minutes() const {
    return SLAUGHTER_MINUTES[std::min(slaughter_index, SLAUGHTER_MINUTES.size() - 1)];
}

std::optional<MapInfo> map_info_from_bytes(vornakel::ByteSpan bytes, const MapEntry& entry, std::size_t index,
                                           const fs::path& tileset_dir) {
    const auto parsed = Scenario::parse(bytes);
    if (!parsed)
        return std::nullopt;
    const Scenario& s = *parsed;

    MapInfo info;
    info.minimap.assign(std::size_t{MAP_PREVIEW_SIZE} * MAP_PREVIEW_SIZE, 0);
    // Without a tileset folder the preview stays black rather than reading the working folder.
    if (!tileset_dir.empty()) {
        if (auto tileset = vornakel::render::Tileset::load(tileset_dir, s.tileset, s)) {
            vornakel::Framebuffer fb(MAP_PREVIEW_SIZE, MAP_PREVIEW_SIZE);
            tileset->draw_minimap_with_terrain(fb, vornakel::DdsRect{0, 0, MAP_PREVIEW_SIZE, MAP_PREVIEW_SIZE}, {},
                                               vornakel::render::MapView{}, nullptr, 0, true);
            info.minimap = std::move(fb.pixels);
        }
    }

    std::string text;
    if (const std::string* d = scenario_string(s, s.description_string))
        text = *d;
    std::erase(text, '\r');
    if (std::string_view(text).starts_with(SUGGESTED_PREFIX)) {
        const std::string_view rest = std::string_view(text).substr(SUGGESTED_PREFIX.size());
        const std::size_t line_end = rest.find('\n');
        info.suggested = vornakel::trim_white(rest.substr(0, line_end));
        if (line_end != std::string_view::npos)
            info.description = vornakel::trim_white(rest.substr(line_end + 1));
    } else {
        info.suggested = std::to_string(entry.players);
        info.description = vornakel::trim_white(text);
    }

    for (const vornakel::map::MapUnit& u : s.units) {
        // Of the units a melee map places, everything but the start locations is a resource.
        if (u.unit_type == vornakel::map::START_LOCATION_TYPE)
            info.starts.push_back(MapStart{u.x, u.owner, u.y});
        else if (vornakel::map::is_resource_or_start(u.unit_type))
            info.resources.emplace_back(u.x, u.y);
    }
    const std::string* name = scenario_string(s, s.title_string);
    info.title = name && !name->empty() ? *name : entry.title;
    info.tileset = tileset_label(s.tileset);
    info.index = index;
    info.width = s.width;
    info.height = s.height;
    const std::size_t most = std::max<std::size_t>(entry.players, s.start_locations().size());
    info.players = static_cast<unsigned>(std::clamp<std::size_t>(most, 1, 8));
    return info;
}

std::optional<MapInfo> App::mp_info(std::size_t index) {
    if (mp.map_info && mp.map_info->index == index)
        return mp.map_info;
    mp.map_info.reset();
    if (index >= maps.size())
        return std::nullopt;
    const MapEntry& entry = maps[index];
    // A map that could not be built is read again only once its file changed.
    const FileStamp stamp = file_stamp(entry.path);
    if (const auto failed = mp.map_info_failures.find(entry.path);
        failed != mp.map_info_failures.end() && failed->second == stamp)
        return std::nullopt;
    if (const auto bytes = vornakel::read_file(entry.path, MAX_MAP_FILE_SIZE))
        mp.map_info = map_info_from_bytes(*bytes, entry, index, tileset_dir);
    if (mp.map_info) {
        mp.map_info_failures.erase(entry.path);
    } else {
        if (mp.map_info_failures.size() >= FAILURES_CAP)
            mp.map_info_failures.clear();
        mp.map_info_failures[entry.path] = stamp;
    }
    return mp.map_info;
}

std::vector<ClassicRow> App::mp_map_rows() const {
    return map_tree.rows(maps, mp.create_folder, BrowserKind::Create);
}

std::string App::mp_map_file(std::size_t index) const {
    return index < maps.size() ? create_map_label(maps[index]) : std::string();
}

}  // namespace qm_view
