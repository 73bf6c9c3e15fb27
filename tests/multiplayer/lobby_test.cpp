/*
 * Checks the lobby of a multiplayer game: its byte form, and the rules for slots, teams, observer
 * places, colours and starting. Small builders make lobbies in a known state, and one mixed lobby
 * is also described as raw fields, so the encoder is compared with bytes it did not produce. The
 * tests of moves apply one operation to a copy of a base lobby and then inspect the slots, the
 * observer places or both. Where an operation is refused, the whole lobby is compared with a copy
 * taken just before, since a refusal must change nothing. Peer 0 is the host throughout.
 */
#include <gtest/gtest.h>

#include "fixtures/lobby.hpp"
#include "multiplayer.hpp"

namespace vornakel::multiplayer {
namespace {

using fixtures::RawLobby;
using fixtures::RawLobbySlot;
using fixtures::RawObserver;
using K = Occupant::Kind;

// The default race counts as chosen, so such a player does not hold back can_start; colour 0 means
// random, and several players may have it at once.
LobbySlot human(std::string name, std::uint8_t peer, LobbyRace race = LobbyRace::Vare, std::uint8_t color = 0) {
    return {Occupant::human(std::move(name), peer), race, color};
}
LobbySlot computer(std::uint8_t color = 0) { return {Occupant::computer(), LobbyRace::Random, color}; }
// Race Random and colour 0 are also what a slot holds after its player moves to another team or to
// an observer place, so the move tests compare vacated slots with this value.
LobbySlot open_slot() { return {Occupant::open(), LobbyRace::Random, 0}; }
LobbySlot closed_slot() { return {Occupant::closed(), LobbyRace::Random, 0}; }

Lobby lobby_of(GameType type, std::vector<LobbySlot> slots, std::pair<std::uint8_t, std::uint8_t> split = {0, 0}) {
    Lobby l;
    l.game_name = "Host";
    l.map_name = "map";
    l.game_type = type;
    l.split = split;
    l.slots = std::move(slots);
    // Observer places start Closed, so a test that needs an Open or taken one has to set it.
    l.observers.fill(Occupant::closed());
    return l;
}

// A lobby of every occupant kind, and the same lobby described field by field.
Lobby mixed_lobby() {
    Lobby l = lobby_of(GameType::TopVsBottom,
                       {human("Host", 0, LobbyRace::Vedadod, 3), computer(5), closed_slot(),
                        human("Ünïcode", 2, LobbyRace::Random, 22), open_slot()},
                       {2, 3});
    l.map_name = "(4)Crater.qmm";
    l.observers = {Occupant::open(), Occupant::human("Watcher", 1), Occupant::closed(), Occupant::open()};
    return l;
}
// Each slot is kind, peer, race, colour, name. The kinds are 0 Open, 1 Closed, 2 Computer and 3
// Human, so {3, 2, 4, 22, "Ünïcode"} is the Human of peer 2 with race Random and colour 22.
// Observer entries use the same kind numbers without race and colour. This must be kept in step
// with mixed_lobby, or the round-trip test fails.
RawLobby mixed_raw() {
    RawLobby r;
    r.game_name = "Host";
    r.map_name = "(4)Crater.qmm";
    r.game_type = 12;
    r.split_first = 2;
    r.split_second = 3;
    r.slots = {{3, 0, 3, 3, "Host"}, {2, 0, 4, 5, ""}, {1, 0, 4, 0, ""}, {3, 2, 4, 22, "Ünïcode"}, {0, 0, 4, 0, ""}};
    r.observers = {RawObserver{0, 0, ""}, RawObserver{3, 1, "Watcher"}, RawObserver{1, 0, ""}, RawObserver{0, 0, ""}};
    return r;
}

TEST(LobbyBlob, EveryOccupantKindRoundTrips) {
    const Lobby l = mixed_lobby();
    const Bytes blob = l.encode();
    // A round trip alone would miss a mistake made alike in encode and decode; comparing with
    // independently built bytes pins the layout.
    EXPECT_EQ(blob, fixtures::lobby_blob(mixed_raw()));
    const auto back = Lobby::decode(blob);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, l);
    EXPECT_EQ(back->slots[3].occupant.name, "Ünïcode");
    EXPECT_EQ(back->observers[1].peer, 1);
}

// The encoder has to trim what the decoder would refuse, or a peer could not read the lobby. Names
// end at 32 bytes: 31 letters and a two-byte character make 33, and cutting at 32 would split the
// character, so 31 remain. The 40-byte name is cut to 32 and the thirteenth slot is left out.
TEST(LobbyBlob, NamesAreCutToWholeCharactersAndExtraSlotsDropped) {
    Lobby l = lobby_of(GameType::Melee, std::vector<LobbySlot>(13, computer()));
    l.game_name = std::string(31, 'g') + "\xC3\xA9";
    l.slots[0] = human(std::string(40, 'n'), 0);
    const auto back = Lobby::decode(l.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->game_name, std::string(31, 'g'));
    EXPECT_EQ(back->slots.size(), 12u);
    EXPECT_EQ(back->slots[0].occupant.name, std::string(32, 'n'));
}

TEST(LobbyBlob, RefusesMalformedFieldsAndLeftoverBytes) {
    // Each row starts from a fresh copy of the valid raw lobby and changes one thing, so a refusal
    // can be traced to that edit.
    auto with = [](auto edit) {
        RawLobby r = mixed_raw();
        edit(r);
        return fixtures::lobby_blob(r);
    };
    // Several rows come in pairs on both sides of a limit: 12 slots pass and 13 fail, race 4
    // passes and 5 fails, colour 22 passes and 23 fails. Kind 2, a Computer, is valid in a slot
    // but not in an observer place.
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"as written", with([](RawLobby&) {}), true},
        {"12 slots", with([](RawLobby& r) { r.slots.resize(12); }), true},
        {"race 4 colour 22", with([](RawLobby& r) { r.slots[1].race = 4, r.slots[1].color = 22; }), true},
        {"slot count 0", with([](RawLobby& r) { r.slots.clear(); }), false},
        {"slot count 13", with([](RawLobby& r) { r.slots.resize(13); }), false},
        {"count above the slots", with([](RawLobby& r) { r.count = 6; }), false},
        {"slot kind 4", with([](RawLobby& r) { r.slots[4].kind = 4; }), false},
        {"lobby race 5", with([](RawLobby& r) { r.slots[1].race = 5; }), false},
        {"colour 23", with([](RawLobby& r) { r.slots[2].color = 23; }), false},
        {"observer byte 2", with([](RawLobby& r) { r.observers[2].kind = 2; }), false},
        {"observer byte 4", with([](RawLobby& r) { r.observers[0].kind = 4; }), false},
        {"a trailing byte", with([](RawLobby& r) { r.trailing = {0}; }), false},
        {"game type 13", with([](RawLobby& r) { r.game_type = 13; }), false},
        {"game name of 33 bytes", with([](RawLobby& r) { r.game_name = std::string(33, 'x'); }), false},
        {"map name not UTF-8", with([](RawLobby& r) { r.map_name = "\xFF"; }), false},
        {"slot name not UTF-8", with([](RawLobby& r) { r.slots[0].name = "\xC3"; }), false},
        {"observer name of 33 bytes", with([](RawLobby& r) { r.observers[1].name = std::string(33, 'o'); }), false},
    };
    for (const auto& c : cases) {
        const auto got = Lobby::decode(c.bytes);
        EXPECT_EQ(got.has_value(), c.accepted) << c.name;
        // Whatever is accepted must also survive encoding and decoding again unchanged. The check
        // also keeps refused rows from reading an empty result.
        if (got) {
            const auto again = Lobby::decode(got->encode());
            ASSERT_TRUE(again) << c.name;
            EXPECT_EQ(*again, *got) << c.name;
        }
    }
}

// The loop stops one short of the full size, which is the length that does decode. Together with
// the refused trailing byte this means a blob has to be consumed exactly.
TEST(LobbyBlob, EveryCutShortBlobIsRefused) {
    const Bytes blob = mixed_lobby().encode();
    for (std::size_t n = 0; n < blob.size(); ++n)
        EXPECT_FALSE(Lobby::decode(ByteSpan(blob).first(n))) << n << " of " << blob.size();
}

// The slot count asked for is held between 1 and the limit of the game type: 2 for OneOnOne, 12
// for the others here. So 8 becomes 2 in a duel, 0 becomes 1 because the host needs a slot, and 40
// becomes 12. The split is stored as given, even for types without teams.
TEST(NewHost, HostInSlotZeroOpenSlotsAndClosedObserverPlaces) {
    struct Case {
        GameType type;
        std::size_t asked;
        std::size_t made;
    } cases[] = {
        {GameType::OneOnOne, 8, 2}, {GameType::OneOnOne, 1, 1}, {GameType::Melee, 0, 1},
        {GameType::Melee, 8, 8},    {GameType::TeamMelee, 12, 12}, {GameType::Melee, 40, 12},
    };
    for (const auto& c : cases) {
        const Lobby l = Lobby::new_host("Alice", "(2)Duel.qmm", c.asked, c.type, 3, 1);
        ASSERT_EQ(l.slots.size(), c.made) << c.asked;
        EXPECT_EQ(l.game_name, "Alice");
        EXPECT_EQ(l.map_name, "(2)Duel.qmm");
        EXPECT_EQ(l.game_type, c.type);
        EXPECT_EQ(l.split, (std::pair<std::uint8_t, std::uint8_t>{3, 1}));
        // The host starts with no race selected, and can_start stays false until one is picked.
        EXPECT_EQ(l.slots[0], human("Alice", 0, LobbyRace::Unselected, 0));
        for (std::size_t i = 1; i < l.slots.size(); ++i) EXPECT_EQ(l.slots[i], open_slot()) << i;
        for (const Occupant& o : l.observers) EXPECT_EQ(o.kind, K::Closed);
        EXPECT_TRUE(Lobby::decode(l.encode())) << c.asked;
    }
}

TEST(FreeColors, RandomThenEveryColourNoPlayerHoldsWithoutCyanAndDarkAqua) {
    // Random plus colours 1 to 22 without 12 and 16 gives 21 entries. The host of the new lobby
    // has colour 0, which does not use it up.
    std::vector<std::uint8_t> fresh{0};
    for (std::uint8_t c = 1; c <= 22; ++c)
        if (c != 12 && c != 16) fresh.push_back(c);
    EXPECT_EQ(Lobby::new_host("h", "m", 4, GameType::Melee, 0, 0).free_colors(), fresh);

    // Only Humans and Computers hold a colour. Colours 3 and 5 go, while 7 on the Open slot and 9
    // on the Closed one stay on offer, and peer 1 with colour 0 leaves Random in the list.
    Lobby l = lobby_of(GameType::Melee, {human("h", 0, LobbyRace::Vare, 3), computer(5),
                                         {Occupant::open(), LobbyRace::Random, 7},
                                         {Occupant::closed(), LobbyRace::Random, 9}, human("r", 1)});
    std::vector<std::uint8_t> want;
    for (std::uint8_t c : fresh)
        if (c != 3 && c != 5) want.push_back(c);
    EXPECT_EQ(l.free_colors(), want);
}

// Ranges run from the first slot up to, but not including, the end. For team types the split is
// the number of teams, held to 2 to 4 and then to the slot count. Team i starts at i * slots /
// teams rounded down, so 8 slots in 3 teams break at 0, 2, 5 and 8. For TopVsBottom the split is
// the size of the home team instead; 5 of 3 slots leaves the away team the empty range 3 to 3.
// Melee is one unnamed team.
TEST(Teams, RangesPerGameType) {
    struct Case {
        const char* name;
        GameType type;
        std::size_t slots;
        std::uint8_t split;
        std::vector<Team> want;
    } cases[] = {
        {"TeamMelee 8 split 3", GameType::TeamMelee, 8, 3,
         {{"Team 1", 0, 2}, {"Team 2", 2, 5}, {"Team 3", 5, 8}}},
        {"split 1 raised to 2", GameType::TeamFreeForAll, 8, 1, {{"Team 1", 0, 4}, {"Team 2", 4, 8}}},
        {"split 7 cut to 4", GameType::TeamCaptureTheFlag, 8, 7,
         {{"Team 1", 0, 2}, {"Team 2", 2, 4}, {"Team 3", 4, 6}, {"Team 4", 6, 8}}},
        {"3 slots split 4", GameType::TeamMelee, 3, 4, {{"Team 1", 0, 1}, {"Team 2", 1, 2}, {"Team 3", 2, 3}}},
        {"1 slot", GameType::TeamMelee, 1, 2, {{"Team 1", 0, 1}}},
        {"TopVsBottom 3 split 5", GameType::TopVsBottom, 3, 5, {{"Home Team", 0, 3}, {"Away Team", 3, 3}}},
        {"TopVsBottom 6 split 2", GameType::TopVsBottom, 6, 2, {{"Home Team", 0, 2}, {"Away Team", 2, 6}}},
        {"Melee", GameType::Melee, 5, 3, {{"", 0, 5}}},
    };
    for (const auto& c : cases) {
        const Lobby l = lobby_of(c.type, std::vector<LobbySlot>(c.slots, open_slot()), {c.split, 0});
        EXPECT_EQ(l.teams(), c.want) << c.name;
    }
}

TEST(MoveToTeam, NothingMovesForABadTeamSlotOrFullRange) {
    // TeamMelee, 6 slots, 2 teams: 0-2 and 3-5.
    const Lobby base = lobby_of(GameType::TeamMelee,
                                {human("a", 0), computer(), human("b", 1), closed_slot(), human("c", 2), open_slot()},
                                {2, 0});
    struct Case {
        const char* name;
        std::size_t slot;
        std::size_t team;
        void (*edit)(Lobby&);
    } cases[] = {
        {"team out of range", 0, 2, [](Lobby&) {}},
        {"slot out of range", 6, 1, [](Lobby&) {}},
        {"same team", 0, 0, [](Lobby&) {}},
        {"not a Human", 1, 1, [](Lobby&) {}},
        {"no Open slot", 0, 1, [](Lobby& l) { l.slots[5] = computer(); }},
    };
    for (const auto& c : cases) {
        Lobby l = base;
        c.edit(l);
        // Copied after the edit, so the comparison shows just what the refused move did.
        const Lobby before = l;
        EXPECT_FALSE(l.move_to_team(c.slot, c.team)) << c.name;
        EXPECT_EQ(l, before) << c.name;
    }
}

TEST(MoveToTeam, KeepsColourAndRaceAndOpensTheOldSlot) {
    // Two teams: slots 0-2 and 3-5.
    const Lobby base = lobby_of(GameType::TeamMelee,
                                {human("a", 0), human("b", 1, LobbyRace::Vedadod, 14), open_slot(),
                                 human("c", 2, LobbyRace::Vare, 5), closed_slot(), open_slot()},
                                {2, 0});
    struct Case {
        std::size_t slot;
        std::size_t team;
        std::size_t to;  // the first Open slot of the team
    } cases[] = {{1, 1, 5}, {3, 0, 2}};
    // From slot 1 to the second team, slot 3 is taken and 4 is Closed, so the player lands in 5.
    // From slot 3 to the first team, 0 and 1 are taken and 2 is free.
    for (const auto& c : cases) {
        Lobby l = base;
        const auto to = l.move_to_team(c.slot, c.team);
        ASSERT_TRUE(to) << c.slot;
        EXPECT_EQ(*to, c.to);
        // Comparing whole slots covers name, peer, race and colour at once.
        EXPECT_EQ(l.slots[c.to], base.slots[c.slot]) << c.slot;
        EXPECT_EQ(l.slots[c.slot], open_slot()) << c.slot;
        EXPECT_EQ(l.slots[4], closed_slot());
    }
}

TEST(SetOccupant, HumansStayAndAComputerIsRandom) {
    Lobby l = lobby_of(GameType::Melee, {human("h", 0, LobbyRace::Vare, 2), {Occupant::open(), LobbyRace::Vare, 0},
                                         {Occupant::closed(), LobbyRace::Vedadod, 4}});
    l.set_occupant(0, Occupant::computer());
    EXPECT_EQ(l.slots[0], human("h", 0, LobbyRace::Vare, 2));
    // Putting in a Computer resets the race to Random, here from Vare. Opening a slot, as with
    // slot 2 below, changes the occupant alone and leaves race and colour as they were.
    l.set_occupant(1, Occupant::computer());
    EXPECT_EQ(l.slots[1], (LobbySlot{Occupant::computer(), LobbyRace::Random, 0}));
    l.set_occupant(2, Occupant::open());
    EXPECT_EQ(l.slots[2], (LobbySlot{Occupant::open(), LobbyRace::Vedadod, 4}));
    const Lobby before = l;
    // An index past the last slot is ignored.
    l.set_occupant(3, Occupant::computer());
    EXPECT_EQ(l, before);
}

TEST(MoveToObserver, OpenPlaceFirstAndOnlyTheHostTakesAClosedOne) {
    Lobby l = lobby_of(GameType::Melee, {human("h", 0, LobbyRace::Vare, 6), human("p", 1, LobbyRace::Veveda, 7), computer()});
    l.observers = {Occupant::closed(), Occupant::closed(), Occupant::open(), Occupant::closed()};

    // The one Open place is index 2, so it is taken ahead of the Closed places 0 and 1. An
    // observer place stores just the occupant, so the player's race and colour are gone from then
    // on.
    EXPECT_EQ(l.move_to_observer(1), 2u);
    EXPECT_EQ(l.observers[2], Occupant::human("p", 1));
    EXPECT_EQ(l.slots[1], open_slot());
    EXPECT_TRUE(l.observer_of_peer(1));
    EXPECT_FALSE(l.observer_of_peer(0));

    // No place is Open now: a peer other than the host gets nothing.
    l.slots[1] = human("q", 2);
    Lobby before = l;
    EXPECT_FALSE(l.move_to_observer(2));
    EXPECT_EQ(l, before);

    // With no Open place left, the host takes the first Closed one.
    EXPECT_EQ(l.move_to_observer(0), 0u);
    EXPECT_EQ(l.observers[0], Occupant::human("h", 0));
    EXPECT_EQ(l.slots[0], open_slot());

    // A peer with no slot (already observing, or unknown) moves nowhere.
    before = l;
    EXPECT_FALSE(l.move_to_observer(0));
    EXPECT_FALSE(l.move_to_observer(9));
    EXPECT_EQ(l, before);
}

// Slot 2 holds a Computer, so the first Open slot of the away team is 3. With no team given, the
// search covers the whole lobby from the front: it finds slot 1, or 3 once slot 1 is Closed.
TEST(LeaveObservers, IntoTheFirstOpenSlotOfTheTeam) {
    // TopVsBottom, home 0-1, away 2-4.
    const Lobby base = [] {
        Lobby l = lobby_of(GameType::TopVsBottom, {human("h", 0), open_slot(), computer(), open_slot(), open_slot()}, {2, 3});
        l.observers = {Occupant::open(), Occupant::human("w", 1), Occupant::closed(), Occupant::open()};
        return l;
    }();
    struct Case {
        const char* name;
        std::uint8_t peer;
        std::optional<std::size_t> team;
        void (*edit)(Lobby&);
        std::optional<std::size_t> slot;
    } cases[] = {
        {"away team", 1, 1, [](Lobby&) {}, 3},
        {"home team", 1, 0, [](Lobby&) {}, 1},
        {"any team", 1, std::nullopt, [](Lobby&) {}, 1},
        {"any team, home full", 1, std::nullopt, [](Lobby& l) { l.slots[1] = closed_slot(); }, 3},
        {"observes nowhere", 0, 1, [](Lobby&) {}, std::nullopt},
        {"team out of range", 1, 2, [](Lobby&) {}, std::nullopt},
        {"no Open slot in the team", 1, 0, [](Lobby& l) { l.slots[1] = computer(); }, std::nullopt},
        {"no Open slot at all", 1, std::nullopt,
         [](Lobby& l) { l.slots[1] = l.slots[3] = l.slots[4] = closed_slot(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        Lobby l = base;
        c.edit(l);
        const Lobby before = l;
        const auto got = l.leave_observers(c.peer, c.team);
        EXPECT_EQ(got, c.slot) << c.name;
        if (!c.slot) {
            EXPECT_EQ(l, before) << c.name;
            continue;
        }
        // The failed expectation above does not end the test, so this keeps the lines below from
        // reading an empty result.
        if (!got) continue;
        // The race comes back as Unselected with colour 0, whatever the player had before
        // observing, so a race must be picked again before the game can start.
        EXPECT_EQ(l.slots[*got], human("w", 1, LobbyRace::Unselected, 0)) << c.name;
        EXPECT_EQ(l.observers[1], Occupant::open()) << c.name;
        EXPECT_FALSE(l.observer_of_peer(1)) << c.name;
    }
}

TEST(RemovePeer, FreesItsPlacesAndKeepsPeerNumbersDense) {
    Lobby l = lobby_of(GameType::Melee, {human("zero", 0, LobbyRace::Vare, 1), human("one", 1, LobbyRace::Veveda, 8),
                                         human("two", 2, LobbyRace::Vedadod, 9), computer(4)});
    l.observers = {Occupant::human("three", 3), Occupant::open(), Occupant::closed(), Occupant::open()};
    // Peers above the removed one move down by one, in slots and observer places alike: 2 becomes
    // 1 and 3 becomes 2. Slots themselves do not shift, so "two" stays in slot 2.
    l.remove_peer(1);
    EXPECT_EQ(l.slots[0], human("zero", 0, LobbyRace::Vare, 1));
    EXPECT_EQ(l.slots[1], (LobbySlot{Occupant::open(), LobbyRace::Random, 8}));  // the colour stays
    EXPECT_EQ(l.slots[2], human("two", 1, LobbyRace::Vedadod, 9));
    EXPECT_EQ(l.slots[3], computer(4));
    EXPECT_EQ(l.observers[0], Occupant::human("three", 2));

    // An observing peer's place is freed too.
    l.remove_peer(2);
    EXPECT_EQ(l.observers[0], Occupant::open());
    EXPECT_EQ(l.slots[2], human("two", 1, LobbyRace::Vedadod, 9));
}

// No Human may have an Unselected race, though Random counts as a choice, and at least two sides
// must be occupied. In Melee each Human or Computer is a side of its own; in team games a side is
// a team. Four slots in two teams with players in 0 and 1 fill only the first team, while 0 and 2
// fill both. Two Computers are enough, with no Human in a slot.
TEST(CanStart, NeedsRacesChosenAndTwoSides) {
    struct Case {
        const char* name;
        Lobby lobby;
        bool want;
    } cases[] = {
        {"one Human alone", lobby_of(GameType::Melee, {human("h", 0), open_slot(), closed_slot()}), false},
        {"Human and Computer", lobby_of(GameType::Melee, {human("h", 0), computer()}), true},
        {"an Unselected race", lobby_of(GameType::Melee, {human("h", 0), human("p", 1, LobbyRace::Unselected)}), false},
        {"Random race", lobby_of(GameType::Melee, {human("h", 0, LobbyRace::Random), computer()}), true},
        {"one team only", lobby_of(GameType::TeamMelee, {human("h", 0), computer(), open_slot(), open_slot()}, {2, 0}),
         false},
        {"two teams", lobby_of(GameType::TeamMelee, {human("h", 0), open_slot(), computer(), open_slot()}, {2, 0}),
         true},
        {"home only", lobby_of(GameType::TopVsBottom, {human("h", 0), computer(), open_slot()}, {2, 1}), false},
        {"home and away", lobby_of(GameType::TopVsBottom, {human("h", 0), open_slot(), computer()}, {2, 1}), true},
        {"two Computers", lobby_of(GameType::Melee, {open_slot(), computer(), computer()}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.lobby.can_start(), c.want) << c.name;
}

}  // namespace
}  // namespace vornakel::multiplayer
