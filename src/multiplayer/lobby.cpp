// The lobby blob and the lobby's slot operations.
#include <algorithm>

#include <fmt/format.h>

#include "multiplayer.hpp"

namespace vornakel::multiplayer {

namespace {

// free_colors never offers these two, though decode accepts them in a slot.
constexpr std::uint8_t CYAN = 12;
constexpr std::uint8_t DARK_AQUA = 16;

// Tells the slots that take part in the match from Open and Closed ones, for the colour and start
// checks.
bool holds_player(const Occupant& o) {
    return o.kind == Occupant::Kind::Human || o.kind == Occupant::Kind::Computer;
}

// The numbers are part of the lobby blob and must stay the inverse of occupant_of_byte.
std::uint8_t occupant_byte(Occupant::Kind k) {
    switch (k) {
        case Occupant::Kind::Open:
            return 0;
        case Occupant::Kind::Closed:
            return 1;
        case Occupant::Kind::Computer:
            return 2;
        case Occupant::Kind::Human:
            break;
    }
    return 3;
}

// Open, Closed and Computer carry nothing more; a Human is followed by its name (and, in a slot,
// the peer has already been read).
std::optional<Occupant> occupant_of_byte(std::uint8_t b, std::uint8_t peer, ByteReader& in) {
    switch (b) {
        case 0:
            return Occupant::open();
        case 1:
            return Occupant::closed();
        case 2:
            return Occupant::computer();
        case 3: {
            // Only this case moves the reader on. `peer` is used here alone, so callers may pass
            // any value for the other kinds.
            auto name = take_str(in);
            if (!name) return std::nullopt;
            return Occupant::human(std::move(*name), peer);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::uint8_t lobby_race_byte(LobbyRace r) { return static_cast<std::uint8_t>(r); }

std::optional<LobbyRace> lobby_race_from_byte(std::uint8_t b) {
    // Relies on Random being the highest enumerator, with no gaps below it.
    if (b > lobby_race_byte(LobbyRace::Random)) return std::nullopt;
    return static_cast<LobbyRace>(b);
}

std::optional<sim::Race> sim_race_of(LobbyRace r) {
    switch (r) {
        case LobbyRace::Vare:
            return sim::Race::Vare;
        case LobbyRace::Veveda:
            return sim::Race::Veveda;
        case LobbyRace::Vedadod:
            return sim::Race::Vedadod;
        case LobbyRace::Unselected:
        case LobbyRace::Random:
            break;
    }
    return std::nullopt;
}

Lobby Lobby::new_host(std::string game_name, std::string map_name, std::size_t slot_count,
                      GameType game_type, std::uint8_t split_first, std::uint8_t split_second) {
    Lobby l;
    // At least one slot must exist, because slots[0] is written below: a count of 0 becomes 1, and
    // 20 becomes 12.
    std::size_t n = std::clamp<std::size_t>(slot_count, 1, MAX_SLOTS);
    if (game_type == GameType::OneOnOne) n = std::min<std::size_t>(n, 2);
    l.map_name = std::move(map_name);
    l.game_type = game_type;
    // The split is stored unchecked; teams() limits it when it is used.
    l.split = {split_first, split_second};
    l.slots.assign(n, LobbySlot{Occupant::open(), LobbyRace::Random, 0});
    // The name is copied here and moved on the next line, so these two lines cannot be swapped.
    l.slots[0] = LobbySlot{Occupant::human(game_name, 0), LobbyRace::Unselected, 0};
    l.game_name = std::move(game_name);
    l.observers.fill(Occupant::closed());
    return l;
}

// decode reads the same fields in the same order, so a change here needs its counterpart there.
Bytes Lobby::encode() const {
    ByteWriter w;
    put_str(w, game_name);
    put_str(w, map_name);
    w.u8(game_type_byte(game_type));
    w.u8(split.first);
    w.u8(split.second);
    // Slots past the twelfth are dropped, because decode refuses a larger count.
    const std::size_t n = std::min(slots.size(), MAX_SLOTS);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const LobbySlot& s = slots[i];
        w.u8(occupant_byte(s.occupant.kind));
        // Every slot starts with the same four bytes, so the peer byte is written as 0 for
        // non-Humans. Observer places differ: their peer byte is present for a Human only.
        w.u8(s.occupant.is_human() ? s.occupant.peer : 0);
        w.u8(lobby_race_byte(s.race));
        w.u8(s.color);
        if (s.occupant.is_human()) put_str(w, s.occupant.name);
    }
    // No count is written, since the number of places is fixed.
    for (const Occupant& o : observers) {
        w.u8(occupant_byte(o.kind));
        if (o.is_human()) {
            w.u8(o.peer);
            put_str(w, o.name);
        }
    }
    return w.take();
}

// Builds the lobby in a local value and gives it out only after the last check, so a bad blob
// never yields a partly filled lobby.
std::optional<Lobby> Lobby::decode(ByteSpan bytes) {
    ByteReader in(bytes);
    Lobby l;
    auto game_name = take_str(in);
    if (!game_name) return std::nullopt;
    auto map_name = take_str(in);
    if (!map_name) return std::nullopt;
    l.game_name = std::move(*game_name);
    l.map_name = std::move(*map_name);
    const auto type = in.u8();
    if (!type) return std::nullopt;
    const auto game_type = game_type_from_byte(*type);
    if (!game_type) return std::nullopt;
    l.game_type = *game_type;
    const auto first = in.u8();
    const auto second = in.u8();
    const auto count = in.u8();
    // A count of 0 is refused because a lobby has at least the host's slot, and the upper limit
    // also bounds the reserve below.
    if (!first || !second || !count || *count == 0 || *count > MAX_SLOTS) return std::nullopt;
    l.split = {*first, *second};
    l.slots.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        const auto kind = in.u8();
        const auto peer = in.u8();
        const auto race_byte = in.u8();
        const auto color = in.u8();
        if (!kind || !peer || !race_byte || !color) return std::nullopt;
        const auto race = lobby_race_from_byte(*race_byte);
        if (!race || *color >= COLOR_COUNT) return std::nullopt;
        // The name, if any, follows the colour byte, so the four fixed bytes have to be read
        // before this call.
        auto occupant = occupant_of_byte(*kind, *peer, in);
        if (!occupant) return std::nullopt;
        l.slots.push_back(LobbySlot{std::move(*occupant), *race, *color});
    }
    for (Occupant& place : l.observers) {
        const auto kind = in.u8();
        // A Computer never observes.
        if (!kind || *kind == 2) return std::nullopt;
        std::uint8_t peer = 0;
        // The peer byte exists only for a Human here; reading it for other kinds would shift every
        // later place by one byte.
        if (*kind == 3) {
            const auto p = in.u8();
            if (!p) return std::nullopt;
            peer = *p;
        }
        auto occupant = occupant_of_byte(*kind, peer, in);
        if (!occupant) return std::nullopt;
        place = std::move(*occupant);
    }
    // Leftover bytes mean the blob is not exactly one lobby.
    if (!in.at_end()) return std::nullopt;
    return l;
}

// Colours left on Open or Closed slots count as free. With players holding 1 and 5, the result is
// 0, 2 to 4, 6 to 11, 13 to 15 and 17 to 22.
std::vector<std::uint8_t> Lobby::free_colors() const {
    // Entry 0 may be marked by players with Random, but the loop below starts at 1, so Random
    // stays on offer to everyone.
    std::array<bool, COLOR_COUNT> taken{};
    for (const LobbySlot& s : slots)
        if (holds_player(s.occupant) && s.color < COLOR_COUNT) taken[s.color] = true;
    std::vector<std::uint8_t> out{0};
    for (std::uint8_t c = 1; c < COLOR_COUNT; ++c)
        if (!taken[c] && c != CYAN && c != DARK_AQUA) out.push_back(c);
    return out;
}

// The ranges follow each other without gaps or overlaps and cover all slots, which move_to_team
// and can_start rely on.
std::vector<Team> Lobby::teams() const {
    const std::size_t n = slots.size();
    if (is_team_game(game_type)) {
        // Two to four teams, but never more than there are slots: a split of 4 with 3 slots gives
        // 3 teams. The lower bound of 1 keeps the division below from dividing by zero.
        std::size_t t = std::clamp<std::size_t>(split.first, 2, 4);
        if (n < t) t = std::max<std::size_t>(n, 1);
        std::vector<Team> out;
        // Rounding down at each border spreads the remainder: 8 slots in 3 teams give 0 to 2, 2 to
        // 5 and 5 to 8, ends excluded.
        for (std::size_t k = 0; k < t; ++k)
            out.push_back(Team{fmt::format("Team {}", k + 1), k * n / t, (k + 1) * n / t});
        return out;
    }
    if (game_type == GameType::TopVsBottom) {
        // The away team takes whatever the home team leaves: 8 slots with a first value of 3 give
        // 3 and 5. A first value of 8 or more leaves it empty.
        const std::size_t home = std::min<std::size_t>(n, split.first);
        return {Team{"Home Team", 0, home}, Team{"Away Team", home, n}};
    }
    // The other game types have one unnamed team of all slots, so move_to_team has nowhere to move
    // anyone.
    return {Team{"", 0, n}};
}

std::optional<std::size_t> Lobby::move_to_team(std::size_t slot, std::size_t team) {
    const std::vector<Team> ts = teams();
    if (team >= ts.size() || slot >= slots.size()) return std::nullopt;
    const Team& to = ts[team];
    // A move within the same team is refused, so the source slot is never in the range searched
    // below.
    if (slot >= to.first && slot < to.end) return std::nullopt;
    if (!slots[slot].occupant.is_human()) return std::nullopt;
    for (std::size_t i = to.first; i < to.end; ++i) {
        if (slots[i].occupant.kind != Occupant::Kind::Open) continue;
        // The whole slot is copied before the old one is reset, which carries colour and race
        // along.
        slots[i] = slots[slot];
        slots[slot] = LobbySlot{Occupant::open(), LobbyRace::Random, 0};
        return i;
    }
    return std::nullopt;
}

void Lobby::set_occupant(std::size_t slot, Occupant occupant) {
    // Humans leave a slot through the move operations or remove_peer, never by being overwritten
    // here.
    if (slot >= slots.size() || slots[slot].occupant.is_human()) return;
    // Any other new occupant leaves the slot's race as it was, and the colour stays in every case.
    if (occupant.kind == Occupant::Kind::Computer) slots[slot].race = LobbyRace::Random;
    slots[slot].occupant = std::move(occupant);
}

std::optional<std::size_t> Lobby::move_to_observer(std::uint8_t peer) {
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [&](const LobbySlot& s) { return s.occupant.is_human(peer); });
    if (slot == slots.end()) return std::nullopt;
    auto place = std::find_if(observers.begin(), observers.end(),
                              [](const Occupant& o) { return o.kind == Occupant::Kind::Open; });
    // An Open place is preferred even for the host; new_host closes all four, so this fallback
    // lets the host observe in a fresh lobby.
    if (place == observers.end() && peer == 0)
        place = std::find_if(observers.begin(), observers.end(),
                             [](const Occupant& o) { return o.kind == Occupant::Kind::Closed; });
    if (place == observers.end()) return std::nullopt;
    *place = std::move(slot->occupant);
    *slot = LobbySlot{Occupant::open(), LobbyRace::Random, 0};
    return static_cast<std::size_t>(place - observers.begin());
}

// Nothing changes unless an Open slot is found, so on failure the peer goes on observing. The
// place left behind becomes Open, even if the host had taken it while it was Closed.
std::optional<std::size_t> Lobby::leave_observers(std::uint8_t peer, std::optional<std::size_t> team) {
    const auto place = std::find_if(observers.begin(), observers.end(),
                                    [&](const Occupant& o) { return o.is_human(peer); });
    if (place == observers.end()) return std::nullopt;
    std::size_t first = 0, end = slots.size();
    if (team) {
        const std::vector<Team> ts = teams();
        if (*team >= ts.size()) return std::nullopt;
        first = ts[*team].first;
        end = ts[*team].end;
    }
    for (std::size_t i = first; i < end; ++i) {
        if (slots[i].occupant.kind != Occupant::Kind::Open) continue;
        slots[i] = LobbySlot{std::move(*place), LobbyRace::Unselected, 0};
        *place = Occupant::open();
        return i;
    }
    return std::nullopt;
}

bool Lobby::observer_of_peer(std::uint8_t peer) const {
    return std::any_of(observers.begin(), observers.end(),
                       [&](const Occupant& o) { return o.is_human(peer); });
}

// Clearing must be finished before renumbering. When peer 2 leaves, peer 3 becomes 2; with the
// passes swapped, that player would be removed as well.
void Lobby::remove_peer(std::uint8_t peer) {
    for (Occupant& o : observers)
        if (o.is_human(peer)) o = Occupant::open();
    for (LobbySlot& s : slots) {
        if (!s.occupant.is_human(peer)) continue;
        // The colour is left as it was: every peer renumbers the same way and must agree.
        s.occupant = Occupant::open();
        s.race = LobbyRace::Random;
    }
    // Only numbers above `peer` are lowered, so the decrement cannot wrap below 0.
    for (Occupant& o : observers)
        if (o.is_human() && o.peer > peer) --o.peer;
    for (LobbySlot& s : slots)
        if (s.occupant.is_human() && s.occupant.peer > peer) --s.occupant.peer;
}

// Gives each Human or Computer slot a side number and counts the distinct ones. Observers play no
// part, and two Computers on different sides are enough.
bool Lobby::can_start() const {
    const std::vector<Team> ts = is_team_game(game_type) ? teams() : std::vector<Team>{};
    std::vector<std::size_t> sides;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const LobbySlot& s = slots[i];
        if (s.occupant.is_human() && s.race == LobbyRace::Unselected) return false;
        if (!holds_player(s.occupant)) continue;
        // Outside the team types and TopVsBottom each slot is its own side, so any two players
        // will do.
        std::size_t side = i;
        if (is_team_game(game_type)) {
            // In a team game the side is the index of the team whose range holds the slot. With 8
            // slots and 2 teams, players in slots 0 and 3 share side 0 and cannot start, while 0
            // and 4 can.
            side = 0;
            for (std::size_t k = 0; k < ts.size(); ++k)
                if (i >= ts[k].first && i < ts[k].end) side = k;
        } else if (game_type == GameType::TopVsBottom) {
            side = i >= split.first ? 1 : 0;
        }
        sides.push_back(side);
    }
    // std::unique drops only neighbouring repeats, hence the sort: sides 1, 0, 1 become 0, 1, 1
    // and count as two.
    std::sort(sides.begin(), sides.end());
    return std::unique(sides.begin(), sides.end()) - sides.begin() >= 2;
}

}  // namespace vornakel::multiplayer
