// The state shared by the four multiplayer screens (Connection, Games, Create Game and the game
// lobby), their pointer targets, the information of one map as those screens show it, and the
// fixed vocabularies of game types and speeds. Colour names and the lobby race byte are the
// multiplayer module's.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "core/sha256.hpp"
#include "dds.hpp"
#include "map_catalogue.hpp"
#include "multiplayer.hpp"
#include "net.hpp"
#include "score_art.hpp"

namespace qm_view {

using MpInstant = std::chrono::steady_clock::time_point;

// What a pointer target activates. Values 0..7 also name the drop-down kinds.
enum class MpTarget : std::uint8_t {
    Type = 0,
    Split = 1,
    Resources = 2,
    Minutes = 3,
    Occupant = 4,
    Race = 5,
    Colour = 6,
    ObserverPlace = 7,
    Row = 8,
    Ok = 9,
    Cancel = 10,
    CreateGame = 11,
    ScrollUp = 12,
    ScrollDown = 13,
    DropItem = 15,
    Slower = 16,
    Faster = 17,
    Dismiss = 18,
    ScoreTab = 19,
    Team = 20,
    Observers = 21,
    SaveReplay = 22,
    WatchReplay = 23,
};

// Whether two targets of this kind differ by their index: rows, list entries, teams and the slot
// and observer boxes; buttons and headers are one target whatever the index.
bool index_matters(MpTarget target);
bool same_target(MpTarget a, std::uint64_t a_index, MpTarget b, std::uint64_t b_index);

// One pointer target registered by a frame's drawing, in framebuffer pixels.
struct MpHit {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    MpTarget target = MpTarget::Ok;
    std::uint64_t index = 0;

    bool contains(std::int32_t px, std::int32_t py) const;
    bool operator==(const MpHit&) const = default;
};

// The target under a point: the one registered last where targets overlap; none outside all.
const MpHit* hit_at(std::span<const MpHit> hits, std::int32_t px, std::int32_t py);

// The open list of a combo box, placed in the 2560 x 1440 reference space.
struct OpenDrop {
    MpTarget kind = MpTarget::Type;  // 0..7
    std::size_t index = 0;           // slot (kinds 4..6) or observer place (7), else 0
    std::vector<std::string> entries;
    float x = 0;
    float y = 0;
    float w = 0;
    float row_h = 44;
    bool operator==(const OpenDrop&) const = default;
};

// One row of the Games list.
struct FoundGame {
    vornakel::net::Announce announce;
    vornakel::net::SocketAddrV4 addr;  // the sender's IP with the announced TCP port
    MpInstant last_seen{};
};

// A client's connection to the host of the lobby it joined.
struct HostLink {
    vornakel::net::TcpTransport transport;
    vornakel::net::SocketAddrV4 addr;
    vornakel::Sha256Digest map_hash{};  // of the local map file that matched the announcement
    std::optional<std::uint8_t> you;    // own peer number, from the first LobbyState
    std::uint8_t speed = 6;             // 0..6
};

// A start location of a map: its position in map pixels and its player slot.
struct MapStart {
    std::uint32_t x = 0;
    std::uint8_t owner = 0;
    std::uint32_t y = 0;
    bool operator==(const MapStart&) const = default;
};

inline constexpr std::uint32_t MAP_PREVIEW_SIZE = 128;

// What the multiplayer screens show of one map.
struct MapInfo {
    std::string title;
    std::string description;
    std::string suggested;
    std::vector<std::uint32_t> minimap;  // MAP_PREVIEW_SIZE squared, row-major, 0x00RRGGBB
    std::vector<MapStart> starts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resources;  // mineral fields and geysers
    std::string_view tileset;  // "Badlands" .. "Twilight", static text
    std::size_t index = 0;     // the map-list entry it was built for
    std::uint64_t width = 0;   // tiles
    std::uint64_t height = 0;
    unsigned players = 1;  // 1..8
    bool operator==(const MapInfo&) const = default;
};

// The English name of a scenario's tileset id; every id above 6 is "Twilight".
std::string_view tileset_label(std::uint32_t id);

// The information of map-list entry `entry` (number `index`) from its scenario bytes, the preview
// drawn with the tileset from `tileset_dir` (black when it does not load or no folder is given);
// none when the bytes are no usable scenario.
std::optional<MapInfo> map_info_from_bytes(vornakel::ByteSpan bytes, const MapEntry& entry, std::size_t index,
                                           const std::filesystem::path& tileset_dir);

// Size and modification time of a map file when it was last looked at; none when it could not be
// looked at.
struct FileStamp {
    std::optional<std::uint64_t> size;
    std::optional<std::int64_t> mtime_ns;
    bool operator==(const FileStamp&) const = default;
};
FileStamp file_stamp(const std::filesystem::path& path);

// One entry of the Create Game type list.
struct GameTypeChoice {
    std::uint8_t value = 0;       // the GameType byte
    std::uint8_t key_number = 0;  // of the text key "qml.common.terms.gameType.{}"
    std::string_view fallback;
};
inline constexpr std::array<GameTypeChoice, 12> GAME_TYPE_CHOICES = {{
    {12, 13, "Top vs Bottom"},
    {0, 1, "Melee"},
    {1, 2, "Free For All"},
    {2, 3, "One on One"},
    {8, 9, "Use Map Settings"},
    {3, 4, "Capture The Flag"},
    {4, 5, "Greed"},
    {5, 6, "Slaughter"},
    {6, 7, "Sudden Death"},
    {9, 10, "Team Melee"},
    {10, 11, "Team Free For All"},
    {11, 12, "Team Capture The Flag"},
}};
inline constexpr std::uint8_t NO_GAME_TYPE = 255;
inline constexpr auto DEFAULT_GAME_TYPE = static_cast<std::uint8_t>(vornakel::multiplayer::GameType::TopVsBottom);

// Milliseconds per tick of the game speeds 0 (Slowest) to 6 (Fastest).
inline constexpr std::array<std::uint32_t, 7> GAME_SPEED_MS = {167, 111, 83, 67, 56, 48, 42};
inline constexpr std::size_t FASTEST_SPEED = 6;
// The names the screens show for the game speeds 0 to 6.
inline constexpr std::array<std::string_view, 7> SPEED_NAMES = {"Slowest", "Slower", "Slow", "Normal",
                                                                "Fast",    "Faster", "Fastest"};
// The speed factor handed to the game: 42 divided by the speed's milliseconds per tick.
double game_speed_factor(std::size_t speed);

inline constexpr std::array<std::uint32_t, 4> GREED_RESOURCES = {2500, 5000, 7500, 10000};
inline constexpr std::array<std::uint32_t, 4> SLAUGHTER_MINUTES = {15, 30, 45, 60};

// What one frame of the lobby takes at most: datagrams of the discovery socket, messages of each
// peer (the rest waits for the next frame); and the chat lines it keeps.
inline constexpr std::size_t MP_DATAGRAMS_PER_FRAME = 64;
inline constexpr std::size_t MP_MESSAGES_PER_FRAME = 32;
inline constexpr std::size_t MP_CHAT_LINES = 100;

inline constexpr std::size_t NO_PROVIDER = static_cast<std::size_t>(-1);

// The retail glue art of the multiplayer screens, read once per run; any picture may be missing.
struct MpArt {
    std::optional<vornakel::DdsImage> list_small;  // Connection list and protocol panels
    std::optional<vornakel::DdsImage> conn_info;
    std::optional<vornakel::DdsImage> list_large;  // Games list
    std::optional<vornakel::DdsImage> games_join;
    std::optional<vornakel::DdsImage> lobby_slots;
    std::optional<vornakel::DdsImage> lobby_chat;
    std::optional<vornakel::DdsImage> lobby_info;
    std::vector<vornakel::DdsImage> create_icons;  // the Create Game screen's frames
};

// The multiplayer screens' state, held by the App for the whole run.
struct MpState {
    // The running match's setup; written by the session code, not read by these screens.
    std::optional<vornakel::multiplayer::GameSetup> match_setup;
    std::vector<FoundGame> games;  // in order of first arrival
    std::optional<std::size_t> game_sel;
    std::optional<vornakel::net::UdpSocket> discovery;
    std::size_t provider_sel = 0;  // NO_PROVIDER for none; row 0 is the local area network
    std::optional<MpInstant> provider_selected_at;
    std::optional<std::size_t> speed;  // 0..6; none reads as FASTEST_SPEED
    std::optional<OpenDrop> open_drop;
    std::optional<std::pair<MpTarget, std::uint64_t>> hover;
    std::vector<std::string> create_folder;  // raw folder names below the browser root
    std::optional<std::size_t> create_map;
    std::size_t create_top = 0;
    std::uint8_t create_type = NO_GAME_TYPE;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> create_split;
    std::size_t greed_index = 0;      // 0..3
    std::size_t slaughter_index = 0;  // 0..3
    std::optional<MpInstant> creating_since;
    std::optional<MapInfo> map_info;
    std::optional<vornakel::multiplayer::Lobby> lobby;
    std::size_t lobby_map = 0;
    std::vector<std::string> chat;  // oldest first
    std::string chat_input;
    std::vector<MpHit> hits;
    std::optional<HostLink> host_link;
    std::optional<std::pair<MpInstant, vornakel::Bytes>> last_lobby_sent;
    std::optional<MpInstant> countdown_since;
    std::optional<MpInstant> launch_since;
    ScoreArtCache score_art;  // the end-of-game score screen's art, by race letter and outcome
    std::shared_ptr<const MpArt> art;  // made by the first multiplayer frame
    bool registry_from_mp = false;
    std::uint64_t mp_score_tab = 0;  // the score overlay's tab
    // Map files whose information could not be built, with their stamp then: not read again
    // until the file changes.
    std::map<std::filesystem::path, FileStamp> map_info_failures;
    // The SHA-256 of each map file the join search read, with the file's stamp then.
    std::map<std::filesystem::path, std::pair<FileStamp, vornakel::Sha256Digest>> map_digests;

    std::uint8_t game_type() const { return create_type == NO_GAME_TYPE ? DEFAULT_GAME_TYPE : create_type; }
    std::size_t game_speed() const { return speed.value_or(FASTEST_SPEED); }
    std::uint32_t greed_resources() const;
    std::uint32_t slaughter_minutes() const;
};

}  // namespace qm_view

namespace qm_view {

// The start state of the lobby's random race choices; every start begins from it, so the same
// lobby always resolves to the same races.
inline constexpr std::uint64_t RACE_RANDOM_START = 0x8C032FC1E5F6A2E5ull;
// Default colours of slots 0..7: Red, Blue, Teal, Purple, Orange, Brown, White, Yellow.
inline constexpr std::array<std::uint8_t, 8> DEFAULT_SLOT_COLOURS = {2, 14, 13, 18, 4, 5, 20, 7};

// The frozen setup of a lobby at its start: Random colours and races resolved, teams by game type.
vornakel::multiplayer::GameSetup match_setup_of(const vornakel::multiplayer::Lobby& lobby);

}  // namespace qm_view

namespace qm_view {

// The bar tint (0..11) of the multiplayer score overlay for a player colour index: the table of
// the colour names, 6 above 22.
std::uint8_t score_bar_tint(std::uint8_t colour);
// The same tint worked out from the colour's name or, for the other colours, the nearest of the
// twelve reference tints.
std::uint8_t nearest_score_tint(std::uint8_t colour);
// "mm:ss" of a game time in milliseconds, each at least two digits.
std::string elapsed_clock(std::uint64_t ms);
// Score rows sorted by total, highest first; equal totals by player index, lowest first.
void rank_score_rows(std::vector<vornakel::multiplayer::ScoreLine>& rows);

}  // namespace qm_view
