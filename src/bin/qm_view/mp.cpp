// The multiplayer screens' state helpers, the Create Game map rows and labels, and the map
// information with its one-record cache.
#include "mp.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/unicode_text.hpp"
#include "replay.hpp"
#include "ui.hpp"

namespace qm_view {

namespace fs = std::filesystem;
namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
using vornakel::map::Scenario;

namespace {

constexpr std::string_view SUGGESTED_PREFIX = "Suggested Players:";
// Beyond this many remembered failures the memory starts again: a long run may see many files.
constexpr std::size_t FAILURES_CAP = 4096;

// String number `n` (from 1) of the scenario; none for 0 or past the table.
const std::string* scenario_string(const Scenario& s, std::uint16_t n) {
    return n != 0 && n <= s.strings.size() ? &s.strings[n - 1] : nullptr;
}

// The first row that shows map `map`.
std::optional<std::size_t> row_of_map(const std::vector<ClassicRow>& rows, std::size_t map) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == ClassicRow::Kind::Map && rows[i].map == map)
            return i;
    return std::nullopt;
}

// The create screen shows rows create_top to create_top + 5; the scrolling methods below depend on
// this number.
constexpr std::size_t CREATE_VISIBLE_ROWS = 6;
// Indexed by the game type's value, so the order must not change. The text keys count from 1, one
// above this index.
constexpr std::string_view GAME_TYPE_NAMES[] = {
    "Melee",    "Free For All", "One on One", "Capture The Flag", "Greed",
    "Slaughter", "Sudden Death", "Ladder",    "Use Map Settings", "Team Melee",
    "Team Free For All", "Team Capture The Flag", "Top vs Bottom"};
// The y of a slot's list: below the team headers and rows above it, in reference pixels.
constexpr float SLOT_LIST_TOP = 96;
constexpr float TEAM_HEADER_H = 46;
// The heights add up in mp_open_combo: the second slot of a first team with a name lies at 96 + 46
// + 50.67 = 192.67.
constexpr float SLOT_ROW_H = 50.67f;
constexpr float TEAM_GAP = 1;

}  // namespace

// Lists the targets that occur several times on a screen and are told apart by their index; for
// the rest same_target ignores it.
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

// Two Race targets with indices 1 and 2 differ, while two Type targets are the same whatever their
// indices.
bool same_target(MpTarget a, std::uint64_t a_index, MpTarget b, std::uint64_t b_index) {
    return a == b && (!index_matters(a) || a_index == b_index);
}

bool MpHit::contains(std::int32_t px, std::int32_t py) const { return vornakel::ui::holds_point({x, y, w, h}, px, py); }

// The search runs from the back, so where rectangles overlap the one added last wins. The result
// points into the caller's hits and is null when nothing is under the point.
const MpHit* hit_at(std::span<const MpHit> hits, std::int32_t px, std::int32_t py) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->contains(px, py))
            return &*it;
    return nullptr;
}

// Ids 0 to 6 take their name from the table; 7 and anything above it give the last label.
std::string_view tileset_label(std::uint32_t id) {
    static constexpr std::string_view NAMES[] = {"Badlands", "Space", "Installation", "Ash World",
                                                 "Jungle",   "Desert", "Ice"};
    return id < std::size(NAMES) ? NAMES[id] : "Twilight";
}

// The stamp tells whether a file changed without reading it; mp_info and mp_map_with_hash use it
// to decide on a new read. A failed stat gives a default stamp and no error.
FileStamp file_stamp(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // A time set centuries ahead (anyone may set one) saturates instead of overflowing.
    std::int64_t ns = 0;
    // Signed 64-bit nanoseconds reach about 292 years either side of 1970. Both builtins return
    // true on overflow, and the sign of the seconds then picks the end to stop at.
    if (__builtin_mul_overflow(std::int64_t{st.st_mtim.tv_sec}, std::int64_t{1'000'000'000}, &ns) ||
        __builtin_add_overflow(ns, std::int64_t{st.st_mtim.tv_nsec}, &ns))
        ns = st.st_mtim.tv_sec < 0 ? INT64_MIN : INT64_MAX;
    return FileStamp{static_cast<std::uint64_t>(st.st_size), ns};
}

// The factor is relative to 42 ms a step: an entry of 42 gives 1.0 and one of 21 would give 2.0. A
// speed past the table counts as the fastest.
double game_speed_factor(std::size_t speed) {
    return 42.0 / GAME_SPEED_MS[std::min(speed, FASTEST_SPEED)];
}

// An index past the table takes its last entry, as slaughter_minutes does too.
std::uint32_t MpState::greed_resources() const {
    return GREED_RESOURCES[std::min(greed_index, GREED_RESOURCES.size() - 1)];
}

std::uint32_t MpState::slaughter_minutes() const {
    return SLAUGHTER_MINUTES[std::min(slaughter_index, SLAUGHTER_MINUTES.size() - 1)];
}

// Only bytes that do not parse give none. A tileset that fails to load leaves the preview black,
// and missing strings fall back to the entry's values.
std::optional<MapInfo> map_info_from_bytes(vornakel::ByteSpan bytes, const MapEntry& entry, std::size_t index,
                                           const fs::path& tileset_dir) {
    const auto parsed = Scenario::parse(bytes);
    if (!parsed)
        return std::nullopt;
    const Scenario& s = *parsed;

    MapInfo info;
    // The preview is filled with zeros first, so it has its full size even when no tileset is
    // drawn into it.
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
    // With carriage returns gone, the line search below needs to look for '\n' only.
    std::erase(text, '\r');
    // "Suggested Players: 2-4" followed by a line "Hold the bridge" gives "2-4" as suggested and
    // the second line as description. With no line break the description stays empty.
    if (std::string_view(text).starts_with(SUGGESTED_PREFIX)) {
        const std::string_view rest = std::string_view(text).substr(SUGGESTED_PREFIX.size());
        const std::size_t line_end = rest.find('\n');
        info.suggested = vornakel::trim_white(rest.substr(0, line_end));
        if (line_end != std::string_view::npos)
            info.description = vornakel::trim_white(rest.substr(line_end + 1));
    } else {
        // Without the prefix the whole text is the description and the player count of the map
        // entry stands in for the suggestion.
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
    // An absent title and an empty one are treated alike: the entry's title is used.
    info.title = name && !name->empty() ? *name : entry.title;
    info.tileset = tileset_label(s.tileset);
    info.index = index;
    info.width = s.width;
    info.height = s.height;
    // The larger of the entry's count and the start locations counts, held to 1 to 8: 2 players
    // with 4 starts give 4, and 0 with 0 gives 1.
    const std::size_t most = std::max<std::size_t>(entry.players, s.start_locations().size());
    info.players = static_cast<unsigned>(std::clamp<std::size_t>(most, 1, 8));
    return info;
}

// Holds the record of one map at a time, so asking for two maps in turn reads a file each time.
// Failures are remembered by path with the file's stamp, which saves a broken map from being read
// again on each call.
std::optional<MapInfo> App::mp_info(std::size_t index) {
    if (mp.map_info && mp.map_info->index == index)
        return mp.map_info;
    // The old record goes before the other checks, so a failure or an index past the list does not
    // leave another map's data behind.
    mp.map_info.reset();
    if (index >= maps.size())
        return std::nullopt;
    const MapEntry& entry = maps[index];
    // A map that could not be built is read again only once its file changed.
    const FileStamp stamp = file_stamp(entry.path);
    // The stamp was taken before the read. If the file changes in between, the remembered stamp is
    // the older one and the next call tries again.
    if (const auto failed = mp.map_info_failures.find(entry.path);
        failed != mp.map_info_failures.end() && failed->second == stamp)
        return std::nullopt;
    // A file that cannot be read within the size limit leaves map_info empty and is remembered as
    // a failure, just like one that does not parse.
    if (const auto bytes = vornakel::read_file(entry.path, MAX_MAP_FILE_SIZE))
        mp.map_info = map_info_from_bytes(*bytes, entry, index, tileset_dir);
    if (mp.map_info) {
        // A map that could be built loses its old failure entry, so the table holds only paths
        // whose last attempt failed.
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


// Value 8 asks for the text "qml.common.terms.gameType.9" with "Use Map Settings" as fallback; a
// value past the table has an empty fallback. The sum is made in unsigned, so 255 gives 256 and
// does not wrap.
std::string App::game_type_name(std::uint8_t value) {
    const std::string_view fallback = value < std::size(GAME_TYPE_NAMES) ? GAME_TYPE_NAMES[value] : "";
    return web_text(fmt::format("qml.common.terms.gameType.{}", unsigned{value} + 1), fallback);
}

// An explicit host port wins over the live option, which only chooses between the two lobby ports.
std::string App::host_bind_address() const {
    const std::uint16_t port = lan_endpoints.host_port.value_or(
        live_options.network_prefer_6112 ? net::LOBBY_ALT_PORT : net::LOBBY_PORT);
    return fmt::format("{}:{}", lan_endpoints.host_address, port);
}

net::BroadcastOptions App::announce_options() const {
    net::BroadcastOptions o;
    o.port = lan_endpoints.announce_port;
    o.targets = lan_endpoints.announce_targets;
    return o;
}

// Finds a local map by content and not by name, returning the first match in list order. Digests
// are kept by path with the file's stamp, so a later search hashes only new or changed files.
std::optional<std::size_t> App::mp_map_with_hash(const vornakel::Sha256Digest& hash) {
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const fs::path& path = maps[i].path;
        const FileStamp stamp = file_stamp(path);
        auto known = mp.map_digests.find(path);
        // A stamp without a size says nothing about the file, so a digest stored under it is not
        // reused and the file is read again.
        if (known == mp.map_digests.end() || known->second.first != stamp || !stamp.size) {
            const auto bytes = vornakel::read_file(path, vornakel::replay::MAX_MAP_BYTES);
            // A file that cannot be read is passed over, so one bad map does not end the search.
            if (!bytes)
                continue;
            // Clearing invalidates `known`, which is why it is assigned again from
            // insert_or_assign before it is used.
            if (mp.map_digests.size() >= FAILURES_CAP)
                mp.map_digests.clear();
            known = mp.map_digests.insert_or_assign(path, std::pair{stamp, vornakel::sha256(*bytes)}).first;
        }
        if (known->second.second == hash)
            return i;
    }
    return std::nullopt;
}

void App::mp_enter_games() {
    // Leaving the lobby comes first because it closes the link, the hosting and the old discovery
    // socket before a new one is opened below.
    mp_leave_lobby();
    menu_screen = menu::Games{};
    mp.games.clear();
    mp.game_sel.reset();
    if (mp.discovery)
        return;
    net::DiscoveryOptions options;
    options.bind = lan_endpoints.discovery_bind;
    for (const std::uint16_t port : lan_endpoints.discovery_ports) {
        // The ports are tried in order and the first that opens is used. If none opens, the screen
        // is still entered, without discovery.
        if (auto socket = net::discovery_socket(port, options)) {
            // Frames poll it; a socket left blocking only waits its 250 ms time-out.
            const int flags = ::fcntl(socket->fd(), F_GETFL);
            if (flags >= 0)
                (void)::fcntl(socket->fd(), F_SETFL, flags | O_NONBLOCK);
            mp.discovery = std::move(*socket);
            return;
        }
    }
}

// Takes down the guest's link and the host's lobby alike, so it can be called from either state or
// from neither.
void App::mp_leave_lobby() {
    if (mp.host_link) {
        (void)mp.host_link->transport.send(net::msg::Bye{});
        mp.host_link.reset();
    }
    mp.last_lobby_sent.reset();
    mp.lobby.reset();
    mp.countdown_since.reset();
    mp.launch_since.reset();
    mp.discovery.reset();
    lan_ui.close_hosting();
    mp_lobby_hosting = false;
}

void App::mp_enter_create() {
    mp.discovery.reset();
    menu_screen = menu::MpCreate{};
    mp.open_drop.reset();
    mp.creating_since.reset();
    // The folder is cleared before the rows are built, so the selection below is looked up in the
    // top folder.
    mp.create_folder.clear();
    const auto rows = mp_map_rows();
    const bool player_map = map_index < maps.size() && !maps[map_index].campaign;
    // The current map stays selected only if it is no campaign map and has a row here. Otherwise
    // the first map row is taken, or nothing when there are only folders.
    if (player_map && row_of_map(rows, map_index)) {
        mp.create_map = map_index;
    } else {
        const auto first = std::find_if(rows.begin(), rows.end(),
                                        [](const ClassicRow& r) { return r.kind == ClassicRow::Kind::Map; });
        mp.create_map = first != rows.end() ? std::optional<std::size_t>{first->map} : std::nullopt;
    }
    mp_scroll_to_selection();
}

void App::mp_scroll_to_selection() {
    if (!mp.create_map)
        return;
    const auto i = row_of_map(mp_map_rows(), *mp.create_map);
    if (!i)
        return;
    // A selection already in view leaves the list as it is. Otherwise it becomes the last visible
    // row: row 9 gives top 4, and row 3 gives 0 because there are not enough rows above it.
    if (*i < mp.create_top || *i > mp.create_top + (CREATE_VISIBLE_ROWS - 1))
        mp.create_top = *i >= CREATE_VISIBLE_ROWS - 1 ? *i - (CREATE_VISIBLE_ROWS - 1) : 0;
}

// The sum is signed so that scrolling up from 0 does not wrap. With 10 rows the last top is 4, so
// 3 plus a delta of 3 stops at 4.
void App::mp_scroll(std::int32_t delta) {
    const std::size_t n = mp_map_rows().size();
    const std::int64_t last = n > CREATE_VISIBLE_ROWS ? static_cast<std::int64_t>(n - CREATE_VISIBLE_ROWS) : 0;
    const std::int64_t top = static_cast<std::int64_t>(std::min<std::size_t>(mp.create_top, n)) + delta;
    mp.create_top = static_cast<std::size_t>(std::clamp<std::int64_t>(top, 0, last));
}

// The row number indexes the full list from mp_map_rows, not the visible six. Picking a map
// selects it, and picking it again starts the game's creation.
void App::mp_pick_row(std::size_t row) {
    const auto rows = mp_map_rows();
    if (row >= rows.size())
        return;
    const ClassicRow& r = rows[row];
    switch (r.kind) {
        case ClassicRow::Kind::Up:
            // Removing from an empty folder path would be undefined, so at the top the row only
            // resets the scrolling.
            if (!mp.create_folder.empty())
                mp.create_folder.pop_back();
            // The other folder has rows of its own, so the old scroll position means nothing
            // there.
            mp.create_top = 0;
            play("ui_click");
            break;
        case ClassicRow::Kind::Folder:
            mp.create_folder.push_back(r.folder);
            mp.create_top = 0;
            play("ui_click");
            break;
        case ClassicRow::Kind::Map:
            if (mp.create_map == r.map) {
                // A creation already under way keeps its start time; further picks of the same map
                // do nothing.
                if (!mp.creating_since) {
                    play("ui_click");
                    mp.creating_since = now();
                }
            } else {
                mp.create_map = r.map;
                // The split choices depend on the map's player count, as mp_open_combo shows, so a
                // split chosen for another map is dropped.
                mp.create_split.reset();
                play("ui_click");
            }
            break;
    }
}

// Each screen checks its own conditions and returns without a sound when it has nothing to
// confirm. Creation and countdown are started here only by setting a time.
void App::mp_ok(const menu::MenuScreen& screen) {
    switch (menu::kind_of(screen)) {
        case menu::MenuKind::Connection:
            if (mp.provider_sel != 0)
                return;
            mp.registry_from_mp = true;
            // The cursor starts on the selected profile; a stored selection past the list falls
            // back to the first one.
            menu_cursor = profiles.selected && *profiles.selected < profiles.profiles.size() ? *profiles.selected : 0;
            menu_screen = menu::Registry{};
            play("ui_click");
            return;
        case menu::MenuKind::Games: {
            if (!mp.game_sel)
                return;
            play("ui_click");
            // The selection can lie past the end of the list, so it is checked before the game is
            // read from it.
            if (*mp.game_sel >= mp.games.size())
                return;
            const FoundGame game = mp.games[*mp.game_sel];
            // The map is looked up before connecting, so a player without it gets a message and no
            // connection is attempted.
            const auto map = mp_map_with_hash(game.announce.map_hash);
            if (!map) {
                status("You do not have the map of this game");
                return;
            }
            // The link is made before any state is touched, so after a failed join the games
            // screen, its list and its discovery are as they were.
            auto link = net::connect_lobby(game.addr.to_string(), game.announce.map_hash, default_race, active_name());
            if (!link) {
                status(fmt::format("join failed: {}", link.error().text));
                return;
            }
            mp.discovery.reset();
            mp.lobby.reset();
            mp.countdown_since.reset();
            mp.launch_since.reset();
            mp.chat.clear();
            mp.lobby_map = *map;
            // The announced speed comes from another machine and is held to the table's last entry
            // before it is stored.
            const auto speed = std::min<std::uint8_t>(game.announce.speed, FASTEST_SPEED);
            mp.speed = speed;
            mp.host_link.reset();
            mp.host_link.emplace(HostLink{std::move(*link), game.addr, game.announce.map_hash, std::nullopt, speed});
            menu_screen = menu::MpLobby{};
            return;
        }
        case menu::MenuKind::MpCreate:
            // A set creating_since means that creation is already running, so a second OK does not
            // restart its time.
            if (!mp.create_map || mp.creating_since)
                return;
            play("ui_click");
            mp.creating_since = now();
            return;
        case menu::MenuKind::MpLobby:
            // Only the host gets past this: a set host_link marks a guest. A countdown that is
            // running is not started again.
            if (mp.host_link || !mp.lobby || !mp.lobby->can_start() || mp.countdown_since)
                return;
            play("ui_click");
            mp.countdown_since = now();
            mp.open_drop.reset();
            if (lan_ui.peers)
                lan_ui.peers->send_all(net::msg::LobbyCountdown{true});
            return;
        default:
            return;
    }
}

void App::mp_cancel(const menu::MenuScreen& screen) {
    const menu::MenuKind kind = menu::kind_of(screen);
    // Other screens are turned away before the click sound, so a stray cancel there stays silent.
    if (kind != menu::MenuKind::Connection && kind != menu::MenuKind::Games && kind != menu::MenuKind::MpCreate &&
        kind != menu::MenuKind::MpLobby)
        return;
    play("ui_click");
    switch (kind) {
        case menu::MenuKind::Connection:
            menu_screen = menu::Main{};
            return;
        case menu::MenuKind::Games:
            // Going back to the connection screen undoes the choice of provider together with its
            // time, so the next visit starts without one.
            mp.discovery.reset();
            mp.provider_sel = NO_PROVIDER;
            mp.provider_selected_at.reset();
            mp.registry_from_mp = false;
            menu_screen = menu::Connection{};
            return;
        case menu::MenuKind::MpCreate:
            // The first cancel only stops a creation in progress; the next one leaves the screen.
            if (mp.creating_since)
                mp.creating_since.reset();
            else
                mp_enter_games();
            return;
        default:
            break;
    }
    // From here on the screen is the lobby. Without a countdown, cancel leaves it; with one,
    // cancel can only stop the countdown, and only for the host.
    if (!mp.countdown_since) {
        mp_enter_games();
        return;
    }
    if (mp.host_link)
        return;
    const double elapsed = std::chrono::duration<double>(now() - *mp.countdown_since).count();
    // These are the whole seconds still shown: 1.3 s elapsed gives 5 - 1 = 4 and may be cancelled,
    // 2.0 s gives 3 and is too late. A negative time counts as 5.
    const double r = elapsed < 0 ? 5 : std::clamp(5 - std::floor(elapsed), 0.0, 5.0);
    if (r < 4)
        return;
    mp.countdown_since.reset();
    // The peers were told when the countdown began, so they have to be told that it stopped.
    if (lan_ui.peers)
        lan_ui.peers->send_all(net::msg::LobbyCountdown{false});
}

// Builds the list completely before storing it, so open_drop changes only for a kind that has a
// list. The meaning of `index` depends on the kind: a slot for the first lobby lists, a place for
// observers.
void App::mp_open_combo(MpTarget kind, std::size_t index) {
    OpenDrop drop;
    drop.kind = kind;
    drop.index = index;
    // This position and width serve the create screen's lists; the lobby's lists replace all three
    // values and Type only y.
    drop.x = 860;
    drop.y = 852;
    drop.w = 514;
    // Kinds 4..6 open at the slot's row, below the team headers and rows above it.
    auto slot_y = [&] {
        // Walks the teams in drawing order and adds heights until the slot is reached. Without a
        // lobby it gives the top of the list, and for an unknown slot the place below the last
        // team.
        float y = SLOT_LIST_TOP;
        if (!mp.lobby)
            return y;
        for (const mpl::Team& team : mp.lobby->teams()) {
            // A team without a name has no header, so it takes no header height; the gap after a
            // team is added in both cases.
            if (!team.name.empty())
                y += TEAM_HEADER_H;
            for (std::size_t s = team.first; s < team.end; ++s) {
                if (s == index)
                    return y;
                y += SLOT_ROW_H;
            }
            y += TEAM_GAP;
        }
        return y;
    };
    switch (kind) {
        case MpTarget::Type:
            drop.y = 786;
            for (const GameTypeChoice& c : GAME_TYPE_CHOICES)
                drop.entries.push_back(web_text(fmt::format("qml.common.terms.gameType.{}", c.key_number), c.fallback));
            break;
        case MpTarget::Split: {
            // While no type is chosen the default type decides which splits are offered.
            const std::uint8_t type = mp.create_type == NO_GAME_TYPE ? DEFAULT_GAME_TYPE : mp.create_type;
            unsigned n = 2;
            // The player count needs the map's record, which may be read from disk here. Without a
            // map or a record, and for fewer than 3 players, the count is 2.
            if (mp.create_map)
                if (const auto info = mp_info(*mp.create_map))
                    n = info->players < 3 ? 2 : info->players;
            // The choices are all ways to divide n players with at least one on each side: 4 gives
            // "1 vs 3", "2 vs 2" and "3 vs 1", while 2 gives only "1 vs 1".
            if (type == static_cast<std::uint8_t>(mpl::GameType::TopVsBottom)) {
                for (unsigned k = 1; k < n; ++k)
                    drop.entries.push_back(fmt::format("{} vs {}", k, n - k));
            } else if (const auto t = mpl::game_type_from_byte(type); t && mpl::is_team_game(*t)) {
                // Other team games offer a fixed number of teams; a type without teams leaves the
                // list empty.
                drop.entries = {"2", "3", "4"};
            }
            break;
        }
        case MpTarget::Resources:
            for (const std::uint32_t r : GREED_RESOURCES)
                drop.entries.push_back(std::to_string(r));
            break;
        case MpTarget::Minutes:
            for (const std::uint32_t m : SLAUGHTER_MINUTES)
                drop.entries.push_back(std::to_string(m));
            break;
        case MpTarget::Occupant:
            drop.x = 470, drop.y = slot_y(), drop.w = 402;
            for (const std::string_view t : {"Open", "Closed", "Computer"})
                drop.entries.push_back(lobby_label(t));
            break;
        case MpTarget::Race:
            drop.x = 892, drop.y = slot_y(), drop.w = 202;
            for (const std::string_view t : {"Vare", "Veveda", "Vedadod", "Random"})
                drop.entries.push_back(lobby_label(t));
            break;
        case MpTarget::Colour:
            drop.x = 1114, drop.y = slot_y(), drop.w = 202;
            // The colours come from the lobby, so without one the list opens empty.
            if (mp.lobby)
                for (const std::uint8_t c : mp.lobby->free_colors())
                    drop.entries.push_back(lobby_label(mpl::color_name(c)));
            break;
        case MpTarget::ObserverPlace:
            // The places form two columns and two rows: index 0 is top left, 1 top right, 2 bottom
            // left, and 3 lies at 974, 898.
            drop.x = index % 2 == 0 ? 470 : 974;
            drop.y = index < 2 ? 846 : 898;
            drop.w = 332;
            drop.entries = {"Open", "Closed"};
            break;
        default:
            // A kind without a list returns before open_drop is replaced, so a list that is
            // already open stays and no sound is played.
            return;
    }
    mp.open_drop = std::move(drop);
    play("ui_click");
}

}  // namespace qm_view
