// Game types, race bytes, the GameSetup byte form, short strings and the countdown text.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "multiplayer.hpp"
#include "sim/world.hpp"

namespace vornakel::multiplayer {

namespace {

// Indexed by the color byte, so the order is fixed by the setup bytes that carry it.
constexpr std::array<std::string_view, COLOR_COUNT> COLOR_NAMES = {
    "Random", "Pink",  "Red",        "Tan",         "Orange", "Brown",   "Pale Yellow", "Yellow",
    "Olive",  "Lime",  "Pale Green", "Green",       "Cyan",   "Teal",    "Blue",        "Navy",
    "Dark Aqua", "Bluish Grey", "Purple", "Magenta", "White", "Grey", "Black"};

// One slot record: occupant kind, peer, race, team, color.
constexpr std::size_t SETUP_SLOT_BYTES = 5;

}  // namespace

std::uint8_t game_type_byte(GameType t) { return static_cast<std::uint8_t>(t); }

// Bytes up to TopVsBottom are cast without a further check, so it must stay the highest enumerator
// and the values below it must have no gaps.
std::optional<GameType> game_type_from_byte(std::uint8_t b) {
    if (b > game_type_byte(GameType::TopVsBottom)) return std::nullopt;
    return static_cast<GameType>(b);
}

bool is_team_game(GameType t) {
    return t == GameType::TeamMelee || t == GameType::TeamFreeForAll ||
           t == GameType::TeamCaptureTheFlag;
}

// Team games give (teams, 0) and TopVsBottom gives (home, the rest): 4 players give (1, 3), (2, 2)
// and (3, 1). Other types give an empty list.
std::vector<std::pair<std::uint8_t, std::uint8_t>> team_choices(GameType t, std::uint8_t players) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    // Counting 0 or 1 players as 2 leaves at least one choice for these types: (2, 0) or (1, 1).
    const std::uint8_t m = std::max<std::uint8_t>(players, 2);
    if (is_team_game(t)) {
        for (std::uint8_t teams = 2; teams <= std::min<std::uint8_t>(m, 4); ++teams)
            out.emplace_back(teams, 0);
    } else if (t == GameType::TopVsBottom) {
        for (std::uint8_t home = 1; home < m; ++home)
            out.emplace_back(home, static_cast<std::uint8_t>(m - home));
    }
    return out;
}

std::string_view color_name(std::uint8_t color) {
    return color < COLOR_NAMES.size() ? COLOR_NAMES[color] : std::string_view{};
}

// Neutral shares byte 1 with Veveda, so it reads back as Veveda.
std::uint8_t setup_race_byte(sim::Race r) {
    switch (r) {
        case sim::Race::Vare:
            return 0;
        case sim::Race::Vedadod:
            return 2;
        case sim::Race::Veveda:
        case sim::Race::Neutral:
            break;
    }
    return 1;
}

std::optional<sim::Race> setup_race_from_byte(std::uint8_t b) {
    switch (b) {
        case 0:
            return sim::Race::Vare;
        case 1:
            return sim::Race::Veveda;
        case 2:
            return sim::Race::Vedadod;
        default:
            return std::nullopt;
    }
}

// Writes game type, slot count and one fixed-size record per slot, so 3 slots take 2 + 5 * 3 = 17
// bytes. Slots past MAX_SLOTS are left out, and the count byte agrees with what is written.
Bytes GameSetup::encode() const {
    const std::size_t n = std::min(slots.size(), MAX_SLOTS);
    ByteWriter w;
    w.reserve(2 + SETUP_SLOT_BYTES * n);
    w.u8(game_type_byte(game_type));
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const SetupSlot& s = slots[i];
        switch (s.occupant.kind) {
            case SetupOccupant::Kind::Empty:
                w.u8(0);
                // The unused peer byte is still written, since decode finds each record by its
                // fixed size.
                w.u8(0);
                break;
            case SetupOccupant::Kind::Computer:
                w.u8(1);
                w.u8(0);
                break;
            case SetupOccupant::Kind::Human:
                w.u8(2);
                w.u8(s.occupant.peer);
                break;
        }
        w.u8(setup_race_byte(s.race));
        w.u8(s.team);
        w.u8(s.color);
    }
    return w.take();
}

std::optional<GameSetup> GameSetup::decode(ByteSpan bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const std::size_t count = bytes[1];
    // The length must match the count exactly, 12 bytes for 2 slots, so both cut and overlong
    // input is refused and the record reads below stay in range.
    if (count > MAX_SLOTS || bytes.size() != 2 + SETUP_SLOT_BYTES * count) return std::nullopt;
    GameSetup out;
    const auto type = game_type_from_byte(bytes[0]);
    if (!type) return std::nullopt;
    out.game_type = *type;
    out.slots.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ByteSpan rec = bytes.subspan(2 + SETUP_SLOT_BYTES * i, SETUP_SLOT_BYTES);
        SetupSlot s;
        // The peer byte is read just for a human; for the other kinds its value is ignored.
        switch (rec[0]) {
            case 0:
                s.occupant = SetupOccupant::empty();
                break;
            case 1:
                s.occupant = SetupOccupant::computer();
                break;
            case 2:
                s.occupant = SetupOccupant::human(rec[1]);
                break;
            default:
                return std::nullopt;
        }
        const auto race = setup_race_from_byte(rec[2]);
        if (!race) return std::nullopt;
        s.race = *race;
        s.team = rec[3];  // any value
        // Color 0, "Random" in the table, is refused here while encode writes it unchecked, so a
        // color must be chosen before a setup is sent.
        if (rec[4] == 0 || rec[4] >= COLOR_COUNT) return std::nullopt;
        s.color = rec[4];
        out.slots.push_back(s);
    }
    return out;
}

// Slot i is matched with World player i, and the team comes from the player, not the slot.
// Undefeated players of teams 2, 1 and 2 give {1, 2}.
std::vector<std::uint8_t> GameSetup::sides_left(std::span<const sim::Player> players) const {
    std::vector<std::uint8_t> sides;
    for (std::size_t i = 0; i < slots.size() && i < players.size(); ++i) {
        if (slots[i].occupant.kind == SetupOccupant::Kind::Empty || players[i].defeated) continue;
        sides.push_back(players[i].team);
    }
    // `std::unique` drops only adjacent repeats, so the sort has to come first.
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    return sides;
}

void put_str(ByteWriter& out, std::string_view text) {
    // Cut before the length is written, so that the length byte counts the bytes that follow.
    const std::string_view cut = utf8_prefix(text, SHORT_STR_MAX);
    out.u8(static_cast<std::uint8_t>(cut.size()));
    out.bytes(cut);
}

// Gives none for a missing or too large length, a text shorter than its length, or invalid UTF-8.
std::optional<std::string> take_str(ByteReader& in) {
    const auto len = in.u8();
    if (!len || *len > SHORT_STR_MAX) return std::nullopt;
    const auto text = in.bytes(*len);
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return std::string(text->begin(), text->end());
}

namespace countdown {

std::string text(double elapsed_seconds) {
    // Negative and NaN times count as 0; from 5 s on the count stays at 0.
    const double e = elapsed_seconds > 0 ? elapsed_seconds : 0.0;
    // Whole seconds passed are taken off 5: 0.9 s shows 5, 1.0 s shows 4 and 4.9 s shows 1.
    // Testing for 5 first also keeps huge or infinite times away from the cast to int, which is
    // undefined for them.
    const int left = e >= 5.0 ? 0 : 5 - static_cast<int>(std::floor(e));
    return fmt::format("Starting in: {} seconds", left);
}

}  // namespace countdown

}  // namespace vornakel::multiplayer
