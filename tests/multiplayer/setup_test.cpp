/*
 * Checks the byte formats and small rules behind a multiplayer lobby: the GameSetup codec,
 * length-prefixed short strings, team choices, the countdown text, colour names and race bytes.
 * The codec tests compare encoded bytes with ones built by the fixtures and decode them again. The
 * fixtures' raw builders can also write counts, lengths and values that the encoder would not,
 * which is how the decoders' refusals are reached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures/lobby.hpp"
#include "multiplayer.hpp"
#include "sim/world.hpp"

namespace vornakel::multiplayer {
namespace {

using fixtures::RawSetup;
using fixtures::RawSetupSlot;
using sim::Race;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Even slots are computers and odd ones humans with the slot index as peer. Colours run from 1, so
// even 13 slots stay within the 1 to 22 that decode accepts.
GameSetup setup_of(std::size_t n) {
    GameSetup g;
    g.game_type = GameType::TeamMelee;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        g.slots.push_back(SetupSlot{i % 2 ? SetupOccupant::human(b) : SetupOccupant::computer(),
                                    i % 3 == 0 ? Race::Vare : Race::Vedadod, b,
                                    static_cast<std::uint8_t>(1 + i)});
    }
    return g;
}

TEST(GameSetupEncode, LaysOutFiveBytesPerSlotAfterTypeAndCount) {
    GameSetup g;
    g.game_type = GameType::TopVsBottom;
    g.slots = {{SetupOccupant::human(3), Race::Vedadod, 255, 22},
               {SetupOccupant::computer(), Race::Vare, 1, 4},
               {SetupOccupant::empty(), Race::Veveda, 0, 9}};
    // A slot is written as kind, peer, race, team, colour, so the first one, a human at peer 3
    // playing Vedadod, gives 2, 3, 2, 255, 22.
    const Bytes want = fixtures::setup_bytes(RawSetup{12, {}, {{2, 3, 2, 255, 22}, {1, 0, 0, 1, 4}, {0, 0, 1, 0, 9}}, {}});
    EXPECT_EQ(g.encode(), want);
    const auto back = GameSetup::decode(want);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, g);
    EXPECT_EQ(back->slots[0].team, 255);
}

TEST(GameSetupEncode, TwelveSlotsAreSixtyTwoBytesAndAThirteenthIsDropped) {
    // Two header bytes and 12 * 5 slot bytes make 62. The count byte has to say 12 for the cut
    // setup too, or decode would refuse the result.
    const GameSetup twelve = setup_of(12);
    EXPECT_EQ(twelve.encode().size(), 62u);
    const Bytes thirteen = setup_of(13).encode();
    EXPECT_EQ(thirteen, twelve.encode());
    const auto back = GameSetup::decode(thirteen);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, twelve);
}

TEST(GameSetupEncode, NeutralIsWrittenAsVevedaAndReadsBackSo) {
    GameSetup g;
    g.slots = {{SetupOccupant::computer(), Race::Neutral, 0, 1}};
    const Bytes b = g.encode();
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(b[4], 1);
    const auto back = GameSetup::decode(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->slots[0].race, Race::Veveda);
}

TEST(GameSetupDecode, RefusesEveryMalformedField) {
    const RawSetupSlot ok{};
    // Starts from two good slots and applies one edit, so a refusal can be put down to that edit
    // alone.
    auto with = [&](auto edit) {
        RawSetup s{0, {}, {ok, ok}, {}};
        edit(s);
        return fixtures::setup_bytes(s);
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"two good slots", with([](RawSetup&) {}), true},
        {"no slots", with([](RawSetup& s) { s.slots.clear(); }), true},
        {"game type 12, colour 22, Human, Vedadod", with([](RawSetup& s) {
             // These are the highest accepted values for type, kind, race and colour; refused rows
             // below go one past each.
             s.game_type = 12;
             s.slots[1] = {2, 9, 2, 0, 22};
         }), true},
        {"empty input", {}, false},
        {"one byte", {0}, false},
        {"count 13 with 13 slots", with([](RawSetup& s) { s.slots.assign(13, RawSetupSlot{}); }), false},
        {"count says 3 for 2 slots", with([](RawSetup& s) { s.count = 3; }), false},
        {"count says 1 for 2 slots", with([](RawSetup& s) { s.count = 1; }), false},
        {"one extra byte", with([](RawSetup& s) { s.trailing = {0}; }), false},
        {"game type 13", with([](RawSetup& s) { s.game_type = 13; }), false},
        {"kind 3", with([](RawSetup& s) { s.slots[1].kind = 3; }), false},
        {"race 3", with([](RawSetup& s) { s.slots[1].race = 3; }), false},
        {"colour 0", with([](RawSetup& s) { s.slots[0].color = 0; }), false},
        {"colour 23", with([](RawSetup& s) { s.slots[1].color = 23; }), false},
    };
    for (const auto& c : cases) {
        const auto got = GameSetup::decode(c.bytes);
        EXPECT_EQ(got.has_value(), c.accepted) << c.name;
        if (got) {
            // Values are compared, not bytes, because the peer byte of a slot without a human is
            // not kept.
            const auto again = GameSetup::decode(got->encode());
            ASSERT_TRUE(again) << c.name;
            EXPECT_EQ(*again, *got) << c.name;
        }
    }
}

TEST(GameSetupDecode, ThePeerByteCountsOnlyForHumans) {
    const Bytes b = fixtures::setup_bytes(RawSetup{0, {}, {{0, 7, 0, 0, 1}, {1, 8, 0, 0, 2}, {2, 9, 0, 0, 3}}, {}});
    const auto g = GameSetup::decode(b);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->slots[0].occupant, SetupOccupant::empty());
    EXPECT_EQ(g->slots[1].occupant, SetupOccupant::computer());
    EXPECT_EQ(g->slots[2].occupant, SetupOccupant::human(9));
    // Peer bytes are at 3 + 5 * slot. The 7 and 8 given to the empty and computer slots come back
    // as 0, and only the human's 9 survives.
    const Bytes again = g->encode();
    EXPECT_EQ(again[3], 0);
    EXPECT_EQ(again[8], 0);
    EXPECT_EQ(again[13], 9);
}

TEST(SidesLeft, TeamsOfTheWorldPlayersStillInTheGame) {
    // Slots match World players by index. Each slot has team 200, which must not show up in a
    // result, because sides come from the players' own teams.
    GameSetup g;
    g.slots = {{SetupOccupant::empty(), Race::Vare, 200, 1},     // player 0: no occupant
               {SetupOccupant::computer(), Race::Vare, 200, 2},  // player 1: team 3
               {SetupOccupant::human(0), Race::Vare, 200, 3},    // player 2: team 1
               {SetupOccupant::human(1), Race::Vare, 200, 4},    // player 3: defeated
               {SetupOccupant::computer(), Race::Vare, 200, 5},  // player 4: team 3 again
               {SetupOccupant::computer(), Race::Vare, 200, 6}}; // no World player
    std::vector<sim::Player> players(5);
    // Player 0's 7 is left out for its empty slot and player 3's 0 for its defeat. The rest are 3,
    // 1, 3, which come out once each in ascending order.
    const std::uint8_t teams[] = {7, 3, 1, 0, 3};
    for (std::size_t i = 0; i < players.size(); ++i) players[i].team = teams[i];
    players[3].defeated = true;
    EXPECT_EQ(g.sides_left(players), (std::vector<std::uint8_t>{1, 3}));
    players[2].defeated = true;
    EXPECT_EQ(g.sides_left(players), (std::vector<std::uint8_t>{3}));
    EXPECT_TRUE(g.sides_left(std::span<const sim::Player>{}).empty());
}

TEST(ShortStrings, WriterKeepsWholeCharactersWithinThirtyTwoBytes) {
    // After 31 letters a two-byte character would take bytes 32 and 33. Cutting at 32 would leave
    // half of it, so the writer stops at 31.
    const std::string a31(31, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    } cases[] = {
        {"40 ASCII bytes", std::string(40, 'x'), std::string(32, 'x')},
        {"32 bytes", std::string(32, 'y'), std::string(32, 'y')},
        {"32nd byte inside a two-byte character", a31 + "\xC3\xA9", a31},
        {"two-byte character ending at 32", std::string(30, 'a') + "\xC3\xA9" + "z",
         std::string(30, 'a') + "\xC3\xA9"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        ByteWriter w;
        put_str(w, c.text);
        const Bytes b = w.take();
        ASSERT_FALSE(b.empty()) << c.name;
        EXPECT_EQ(b[0], c.kept.size()) << c.name;
        EXPECT_EQ(Bytes(b.begin() + 1, b.end()), bytes_of(c.kept)) << c.name;
        ByteReader r(b);
        const auto back = take_str(r);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(*back, c.kept) << c.name;
        EXPECT_TRUE(r.at_end()) << c.name;
    }
}

TEST(ShortStrings, ReaderRefusesLongShortAndInvalidText) {
    // A given `length` replaces the true length byte, so a string can claim more bytes than
    // follow, such as 5 for "abc".
    auto raw = [](std::string_view text, std::optional<std::uint8_t> length = {}) {
        ByteWriter w;
        fixtures::put_raw_str(w, text, length);
        return w.take();
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"length 32", raw(std::string(32, 'q')), true},
        {"length 0", raw(""), true},
        {"length 33", raw(std::string(33, 'q')), false},
        {"no length byte", {}, false},
        {"runs past the end", raw("abc", 5), false},
        {"invalid UTF-8", raw("a\xC3("), false},
        {"overlong form", raw("\xC0\x80"), false},
        {"cut character", raw("\xE2\x82"), false},
    };
    // The three badly encoded rows hold a lead byte without its continuation, NUL written in two
    // bytes, and two bytes of a three-byte character. take_str refuses them instead of putting in
    // replacement characters.
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        EXPECT_EQ(take_str(r).has_value(), c.accepted) << c.name;
    }
}

TEST(TeamChoices, SplitsOfferedPerGameTypeAndPlayerCount) {
    using Choices = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
    // In the team games the first number runs from 2 to the player count, at most 4, and 2 is
    // offered even for 0 players. For TopVsBottom the pair adds up to the player count with at
    // least 1 on each side, so a single player still gives {1, 1}. The remaining types offer
    // nothing.
    struct Case {
        GameType type;
        std::uint8_t players;
        Choices want;
    } cases[] = {
        {GameType::TeamMelee, 6, {{2, 0}, {3, 0}, {4, 0}}},
        {GameType::TeamFreeForAll, 3, {{2, 0}, {3, 0}}},
        {GameType::TeamCaptureTheFlag, 0, {{2, 0}}},
        {GameType::TopVsBottom, 4, {{1, 3}, {2, 2}, {3, 1}}},
        {GameType::TopVsBottom, 1, {{1, 1}}},
        {GameType::Melee, 8, {}},
        {GameType::UseMapSettings, 8, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(team_choices(c.type, c.players), c.want) << int(game_type_byte(c.type)) << " " << int(c.players);
}

TEST(Countdown, CountsWholeSecondsFromFiveToZero) {
    // The number shown is 5 minus the whole seconds elapsed, held between 0 and 5: 4.5 gives 5 - 4
    // = 1. NaN and infinity need handling before any cast, because converting them to an integer
    // is undefined in C++.
    struct Case {
        double elapsed;
        const char* want;
    } cases[] = {
        {0.0, "Starting in: 5 seconds"},
        {0.9, "Starting in: 5 seconds"},
        {1.0, "Starting in: 4 seconds"},
        {4.5, "Starting in: 1 seconds"},
        {5.0, "Starting in: 0 seconds"},
        {600.0, "Starting in: 0 seconds"},
        {-2.0, "Starting in: 5 seconds"},
        {std::numeric_limits<double>::quiet_NaN(), "Starting in: 5 seconds"},
        {std::numeric_limits<double>::infinity(), "Starting in: 0 seconds"},
    };
    for (const auto& c : cases) EXPECT_EQ(countdown::text(c.elapsed), c.want) << c.elapsed;
}

TEST(ColorNames, ByIndex) {
    // Index 0 has a name although GameSetup::decode refuses colour 0, and 23, one past the last
    // colour, gives an empty name.
    const std::pair<std::uint8_t, std::string_view> cases[] = {
        {0, "Random"}, {1, "Pink"}, {12, "Cyan"}, {16, "Dark Aqua"}, {17, "Bluish Grey"}, {22, "Black"}, {23, ""}};
    for (const auto& [i, name] : cases) EXPECT_EQ(color_name(i), name) << int(i);
}

TEST(RaceBytes, SetupAndLobbyRacesKeepTheirValues) {
    EXPECT_EQ(setup_race_byte(Race::Vare), 0);
    EXPECT_EQ(setup_race_byte(Race::Veveda), 1);
    EXPECT_EQ(setup_race_byte(Race::Vedadod), 2);
    EXPECT_EQ(setup_race_byte(Race::Neutral), 1);
    EXPECT_EQ(setup_race_from_byte(2), Race::Vedadod);
    EXPECT_FALSE(setup_race_from_byte(3));
    // The position in this array is the lobby byte. Lobby values start with Unselected, so a race
    // is one above its setup byte: Vedadod is 3 here and 2 there. The two numberings must not be
    // mixed.
    const std::pair<LobbyRace, std::optional<Race>> lobby[] = {
        {LobbyRace::Unselected, std::nullopt}, {LobbyRace::Vare, Race::Vare}, {LobbyRace::Veveda, Race::Veveda},
        {LobbyRace::Vedadod, Race::Vedadod}, {LobbyRace::Random, std::nullopt}};
    for (std::uint8_t b = 0; b < 5; ++b) {
        EXPECT_EQ(lobby_race_from_byte(b), lobby[b].first) << int(b);
        EXPECT_EQ(lobby_race_byte(lobby[b].first), b);
        EXPECT_EQ(sim_race_of(lobby[b].first), lobby[b].second) << int(b);
    }
    EXPECT_FALSE(lobby_race_from_byte(5));
}

}  // namespace
}  // namespace vornakel::multiplayer
