/*
 * Builds the map list from two sources: the rows of the campaign manifest and a recursive walk of
 * the maps folder. Both pass every candidate file through read_scenario, so apart from the
 * fallback map an entry exists only if its scenario was read and parsed. Rows and files that fail
 * are dropped without a message. catalogue_campaign has to come before catalogue_melee, which
 * takes the list's size at that moment as the start of the melee maps and appends behind it.
 */
#include "map_catalogue.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "retail_discovery.hpp"

namespace qm_view {

namespace fs = std::filesystem;
using vornakel::map::Scenario;

namespace {

std::optional<Scenario> read_scenario(const fs::path& path) {
    // Only regular files: a FIFO named like a map must not block start-up.
    std::error_code ec;
    // The error_code overload answers false for a missing or unreachable path, where the other one
    // could throw.
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    const auto bytes = vornakel::read_file(path, MAX_MAP_FILE_SIZE);
    if (!bytes)
        return std::nullopt;
    auto scenario = Scenario::parse(*bytes);
    if (!scenario)
        return std::nullopt;
    return std::move(*scenario);
}

// The position of the dot that starts the extension; none for "name" or ".name".
std::optional<std::size_t> extension_dot(std::string_view name) {
    // For "duel.v2.chk" this is the last dot, at 7. A dot at 0 is no extension, so a file named
    // just ".chk" is not taken for a map.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return dot;
}

using FolderId = std::pair<dev_t, ino_t>;

// `seen` is shared by the whole recursion and holds device and inode, not paths, so a folder
// reachable under two names is listed under the first one met. An error while listing ends this
// folder only; the entries already in `out` stay.
void visit(const fs::path& folder, std::vector<MapEntry>& out, std::set<FolderId>& seen) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        const fs::path path = it->path();
        // Metadata through links; a file whose metadata is unavailable is still tried (and fails
        // to read) like any other.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Links are followed; a folder already entered (a link cycle) is not entered again.
            if (seen.insert({st.st_dev, st.st_ino}).second)
                visit(path, out, seen);
            // Reached for folders already seen too, so a folder named "x.chk" is never tried as a
            // map.
            continue;
        }
        const std::string name = path.filename().string();
        const auto dot = extension_dot(name);
        // The comparison is exact: "duel.CHK" is passed over.
        if (!dot || std::string_view(name).substr(*dot + 1) != "chk")
            continue;
        auto scenario = read_scenario(path);
        if (!scenario)
            continue;
        // The empty campaign field is what marks an entry as a melee map; lobby_shot_map tests it.
        out.push_back(MapEntry{path, title_of_file(path), std::nullopt, player_count(*scenario)});
    }
}

// An absolute path or one that climbs out with "..": the cache never writes either.
bool leaves_cache(std::string_view field) {
    const fs::path p{std::string(field)};
    if (p.is_absolute())
        return true;
    // Whole path components are compared, so "a/../b" is refused while "a..b/c" passes. An empty
    // field has no components and passes as well.
    return std::any_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

// The full display name must match; any other name gets "?", which then stands in front of the
// mission's title.
std::string_view campaign_tag(std::string_view episode_name) {
    struct Tag {
        std::string_view name, tag;
    };
    static constexpr Tag TAGS[] = {
        {"Vare Campaign", "Z"},     {"Veveda Campaign", "T"},     {"Vedadod Campaign", "P"},
        {"Duskvane: Vare", "DV-Z"}, {"Duskvane: Veveda", "DV-T"}, {"Duskvane: Vedadod", "DV-P"},
    };
    for (const Tag& t : TAGS)
        if (t.name == episode_name)
            return t.tag;
    return "?";
}

// Yields at least one part, and keeps empty ones: "a", TAB, TAB, "b" gives three parts, so column
// numbers hold when a field is blank. The parts are views into `text` and live no longer than it
// does.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<fs::path> optional_path(const fs::path& base, std::string_view field) {
    // Without this test an empty field would turn into the path of `base` itself and look like a
    // file that was supplied.
    if (field.empty())
        return std::nullopt;
    return base / std::string(field);
}

}  // namespace

std::string ClassicRow::folder_text() const {
    return vornakel::decode_utf8_lossy(
        vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(folder.data()), folder.size()));
}

unsigned player_count(const Scenario& scenario) {
    const auto slots = scenario.player_slots();
    const auto active = std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.active; });
    // With no active slot the result is 2, with twelve it is 8.
    return static_cast<unsigned>(std::clamp<std::ptrdiff_t>(active, 2, 8));
}

std::string title_of_file(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto dot = extension_dot(name);
    std::string stem = dot ? name.substr(0, *dot) : name;
    // Only the stem is checked, after the extension is cut, so the titles made here are always
    // valid UTF-8.
    if (!vornakel::is_valid_utf8(stem))
        return "map";
    return stem;
}

std::optional<vornakel::map::MapBriefing> briefing_content(const Scenario& scenario) {
    return scenario.briefing();
}

void visit_maps(const fs::path& folder, std::vector<MapEntry>& out) {
    std::set<FolderId> seen;
    struct stat st {};
    // The top folder is recorded first, so a link below it that leads back up does not list its
    // maps twice.
    if (::stat(folder.c_str(), &st) == 0)
        seen.insert({st.st_dev, st.st_ino});
    visit(folder, out, seen);
}

std::vector<MapEntry> scan_maps(const fs::path& folder) {
    std::vector<MapEntry> found;
    visit_maps(folder, found);
    // By title bytes (std::string compares unsigned: upper case first, a prefix first); equal
    // titles keep the listing order.
    std::vector<std::size_t> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Positions are sorted, not entries, and the position breaks ties, which makes the unstable
    // std::sort keep listing order. Titles "b", "a", "a" give the order 1, 2, 0.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return found[a].title != found[b].title ? found[a].title < found[b].title : a < b;
    });
    std::vector<MapEntry> maps;
    maps.reserve(found.size());
    // Each position occurs once in `order`, so no entry is moved from twice.
    for (std::size_t i : order)
        maps.push_back(std::move(found[i]));
    return maps;
}

std::vector<MapEntry> campaign_entries(std::string_view text, const fs::path& cache_dir) {
    std::vector<MapEntry> out;
    const auto lines = split(text, '\n');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // With CRLF line ends the '\r' would otherwise stay on the last field, which in a
        // nine-column row is the background path.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const auto fields = split(line, '\t');
        // Also drops the empty line after a final newline, which splits into a single field.
        // Columns 2 and 5 are not read.
        if (fields.size() < 9)
            continue;
        const std::string_view chk = fields[6], briefing = fields[7], background = fields[8];
        if (leaves_cache(chk) || leaves_cache(briefing) || leaves_cache(background))
            continue;
        // The scenario path is relative to the "campaign" folder, the briefing and background
        // paths to the cache folder itself. An empty scenario field names the folder, which
        // read_scenario rejects as no regular file.
        const fs::path path = cache_dir / "campaign" / std::string(chk);
        const auto scenario = read_scenario(path);
        if (!scenario)
            continue;
        MapCampaign c{std::string(fields[0]), std::string(fields[1]), std::string(fields[3]),
                      optional_path(cache_dir, briefing), optional_path(cache_dir, background)};
        // A "Veveda Campaign" row with "Outpost" in column 4 is titled "T: Outpost".
        out.push_back(MapEntry{path, fmt::format("{}: {}", campaign_tag(fields[1]), fields[4]), std::move(c),
                               player_count(*scenario)});
    }
    return out;
}

std::vector<MapEntry> read_campaign_manifest(const fs::path& cache_dir) {
    const fs::path path = cache_dir / std::string(MANIFEST_PATH);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {};
    const auto bytes = vornakel::read_file(path, MAX_MANIFEST_SIZE);
    if (!bytes)
        return {};
    // The view borrows `bytes`; the entries copy what they keep, so they outlive it.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!vornakel::is_valid_utf8(text))
        return {};
    return campaign_entries(text, cache_dir);
}

MapCatalogue catalogue_campaign(const fs::path& cache_dir, const fs::path& maps_dir, std::ostream& err) {
    MapCatalogue c;
    c.maps = read_campaign_manifest(cache_dir);
    // The melee maps are counted here and scanned again once the tables are loaded.
    err << fmt::format("campaign: {} missions, {} melee maps\n", c.maps.size(), scan_maps(maps_dir).size());
    return c;
}

void catalogue_melee(MapCatalogue& catalogue, const fs::path& maps_dir, const fs::path& asset_root) {
    // Must be taken before the loop appends. When no melee map follows, it equals the list's size.
    catalogue.melee_start = catalogue.maps.size();
    for (MapEntry& e : scan_maps(maps_dir))
        catalogue.maps.push_back(std::move(e));
    // Here melee_start is 0, so the fallback entry counts as the first melee map. Its file is not
    // read; the 2 players are simply set.
    if (catalogue.maps.empty())
        catalogue.maps.push_back(
            MapEntry{asset_root / std::string(FALLBACK_MAP_FILE), std::string(FALLBACK_MAP_TITLE), std::nullopt, 2});
}

}  // namespace qm_view
