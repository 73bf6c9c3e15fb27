// Who plays a match: the frozen GameSetup that starts it (sent to peers, stored in saves and
// replays) and the editable LAN Lobby while players gather, with their byte forms, the lobby's
// slot operations, the team layouts of the game types, the start countdown and the score table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "sim/race.hpp"

namespace vornakel::sim {
struct Player;
class World;
}  // namespace vornakel::sim

namespace vornakel::multiplayer {

enum class GameType : std::uint8_t {
    Melee = 0,
    FreeForAll = 1,
    OneOnOne = 2,
    CaptureTheFlag = 3,
    Greed = 4,
    Slaughter = 5,
    SuddenDeath = 6,
    Ladder = 7,
    UseMapSettings = 8,
    TeamMelee = 9,
    TeamFreeForAll = 10,
    TeamCaptureTheFlag = 11,
    TopVsBottom = 12,
};
std::uint8_t game_type_byte(GameType t);
// None above 12.
std::optional<GameType> game_type_from_byte(std::uint8_t b);
// TeamMelee, TeamFreeForAll and TeamCaptureTheFlag.
bool is_team_game(GameType t);

// The split values the game creation screen offers for a player count: (teams, 0) for team game
// types, (home, away) for TopVsBottom, none for the others.
std::vector<std::pair<std::uint8_t, std::uint8_t>> team_choices(GameType t, std::uint8_t players);

inline constexpr std::size_t MAX_SLOTS = 12;
inline constexpr std::size_t OBSERVER_PLACES = 4;
inline constexpr std::uint8_t COLOR_COUNT = 23;  // 0 Random, 1 to 22 the player colours

// "Random", "Pink", ... "Black" by colour index; empty above 22.
std::string_view color_name(std::uint8_t color);

// The race byte of a setup slot: Vare 0, Veveda 1, Vedadod 2. Neutral has no byte of its own and
// is written as Veveda, so it reads back as Veveda.
std::uint8_t setup_race_byte(sim::Race r);
// None above 2.
std::optional<sim::Race> setup_race_from_byte(std::uint8_t b);

struct SetupOccupant {
    enum class Kind : std::uint8_t { Empty, Computer, Human };
    Kind kind = Kind::Empty;
    std::uint8_t peer = 0;  // Human only: the peer number in the LAN session, 0 for the host

    static SetupOccupant empty() { return {}; }
    static SetupOccupant computer() { return {Kind::Computer, 0}; }
    static SetupOccupant human(std::uint8_t peer) { return {Kind::Human, peer}; }
    bool operator==(const SetupOccupant& o) const {
        return kind == o.kind && (kind != Kind::Human || peer == o.peer);
    }
};

// Slot i describes player i of the World.
struct SetupSlot {
    SetupOccupant occupant;
    sim::Race race = sim::Race::Vare;
    std::uint8_t team = 0;
    std::uint8_t color = 1;  // 1 to 22
    bool operator==(const SetupSlot&) const = default;
};

struct GameSetup {
    GameType game_type = GameType::Melee;
    std::vector<SetupSlot> slots;  // at most 12 are written

    // Game type, slot count, then five bytes per slot; at most 62 bytes.
    Bytes encode() const;
    // None unless the bytes are exactly one well-formed setup.
    static std::optional<GameSetup> decode(ByteSpan bytes);

    // The sorted distinct team values of the World players still in the game: slots that are not
    // Empty, have a World player, and whose player is not defeated.
    std::vector<std::uint8_t> sides_left(std::span<const sim::Player> players) const;

    bool operator==(const GameSetup&) const = default;
};

inline constexpr std::size_t SHORT_STR_MAX = 32;
// A u8 length and at most 32 bytes of the text, cut before a character that does not fit.
void put_str(ByteWriter& out, std::string_view text);
// None for a length above 32, a string past the end or bytes that are not valid UTF-8.
std::optional<std::string> take_str(ByteReader& in);

enum class LobbyRace : std::uint8_t { Unselected = 0, Vare = 1, Veveda = 2, Vedadod = 3, Random = 4 };
std::uint8_t lobby_race_byte(LobbyRace r);
// None above 4.
std::optional<LobbyRace> lobby_race_from_byte(std::uint8_t b);
// The playable race a lobby choice names; none for Unselected and Random.
std::optional<sim::Race> sim_race_of(LobbyRace r);

struct Occupant {
    enum class Kind : std::uint8_t { Open, Closed, Computer, Human };
    Kind kind = Kind::Open;
    std::string name;       // Human only
    std::uint8_t peer = 0;  // Human only

    static Occupant open() { return {}; }
    static Occupant closed() { return {Kind::Closed, {}, 0}; }
    static Occupant computer() { return {Kind::Computer, {}, 0}; }
    static Occupant human(std::string name, std::uint8_t peer) {
        return {Kind::Human, std::move(name), peer};
    }
    bool is_human() const { return kind == Kind::Human; }
    bool is_human(std::uint8_t p) const { return kind == Kind::Human && peer == p; }
    bool operator==(const Occupant& o) const {
        return kind == o.kind && (kind != Kind::Human || (name == o.name && peer == o.peer));
    }
};

struct LobbySlot {
    Occupant occupant;
    LobbyRace race = LobbyRace::Random;
    std::uint8_t color = 0;  // 0 Random, 1 to 22
    bool operator==(const LobbySlot&) const = default;
};

// A range of slots [first, end) that forms one team of the lobby.
struct Team {
    std::string name;
    std::size_t first = 0;
    std::size_t end = 0;
    bool operator==(const Team&) const = default;
};

struct Lobby {
    std::string game_name;  // the host's player name
    std::string map_name;
    GameType game_type = GameType::Melee;
    // Team game types: the number of teams; TopVsBottom: home and away team sizes.
    std::pair<std::uint8_t, std::uint8_t> split{0, 0};
    std::vector<LobbySlot> slots;  // 1 to 12
    std::array<Occupant, OBSERVER_PLACES> observers{};

    // Slot 0 holds the host (peer 0, race Unselected), the other slots are Open and Random, the
    // observer places Closed. 1 to 12 slots, at most 2 for OneOnOne.
    static Lobby new_host(std::string game_name, std::string map_name, std::size_t slot_count,
                          GameType game_type, std::uint8_t split_first, std::uint8_t split_second);

    Bytes encode() const;
    // None unless the bytes are exactly one well-formed lobby blob.
    static std::optional<Lobby> decode(ByteSpan bytes);

    // 0 (Random), then the colours no Human or Computer slot holds, never Cyan (12) or Dark
    // Aqua (16).
    std::vector<std::uint8_t> free_colors() const;
    std::vector<Team> teams() const;

    // Moves the Human of `slot` into the first Open slot of another team, keeping its colour and
    // race; the old slot becomes Open, colour 0, Random. Gives the new slot, or none when nothing
    // moved.
    std::optional<std::size_t> move_to_team(std::size_t slot, std::size_t team);
    // Replaces the occupant of a slot that does not hold a Human; a Computer gets race Random.
    void set_occupant(std::size_t slot, Occupant occupant);
    // Moves the peer's Human to the first Open observer place, or, for the host only, to the first
    // Closed one. Gives the place, or none.
    std::optional<std::size_t> move_to_observer(std::uint8_t peer);
    // Moves the observing peer into the first Open slot of `team` (of all slots when none is
    // given) with colour 0 and race Unselected. Gives the slot, or none.
    std::optional<std::size_t> leave_observers(std::uint8_t peer, std::optional<std::size_t> team);
    bool observer_of_peer(std::uint8_t peer) const;
    // Frees the peer's slot (race Random, colour kept) and observer place, then numbers every
    // higher peer one lower, so peer numbers stay dense.
    void remove_peer(std::uint8_t peer);
    // No Human with race Unselected, and the Humans and Computers cover at least two sides.
    bool can_start() const;
    Lobby clone() const { return *this; }

    bool operator==(const Lobby&) const = default;
};

namespace countdown {
// "Starting in: {} seconds", counting down from 5 to 0.
std::string text(double elapsed_seconds);
}  // namespace countdown

enum class ScoreTab : std::uint8_t { Overview = 0, Units = 1, Structures = 2, Resources = 3 };

struct ScoreLine {
    std::array<std::int32_t, 3> values{};
    std::int32_t total = 0;  // the three overview values, whatever the tab
    std::uint8_t player = 0;
    sim::Race race = sim::Race::Vare;
    bool operator==(const ScoreLine&) const = default;
};

// One row per listed player of the World, in list order; numbers past the World's players are
// skipped. The score screen sorts the rows.
std::vector<ScoreLine> score_table(const sim::World& world, std::span<const std::uint8_t> players,
                                   ScoreTab tab);

}  // namespace vornakel::multiplayer
