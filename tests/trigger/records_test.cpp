/*
 * Checks how raw trigger records are decoded into a TriggerSystem. Most tests describe records
 * with the fixture types, encode them to bytes and parse those bytes, then compare the decoded
 * triggers field by field or as whole systems. Others cut the byte buffer short, feed zeros, or
 * take the section out of a parsed scenario, to show that record boundaries and the route the
 * bytes took don't affect the result. The last test covers the rounding and range of a location's
 * centre.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/chk.hpp"
#include "map.hpp"
#include "trigger.hpp"

namespace vornakel {
namespace {

using fixtures::TrigAction;
using fixtures::TrigCondition;
using fixtures::TrigRecord;

// The encoded buffer is local and is gone once this returns, so the parsed system must not keep
// views into it.
TriggerSystem parse_records(const std::vector<TrigRecord>& recs,
                            std::span<const TriggerRect> locations = {}) {
    const Bytes b = fixtures::chk_triggers(recs);
    return TriggerSystem::parse(b, locations);
}

TEST(TriggerRecords, KeepsAllFieldsOfTheLastConditionAndActionSlots) {
    // Field values differ from one another, and several set the high bit or use distinct bytes, so
    // a wrong offset, width, sign or byte order shows up. A quantity of -5 must stay signed, and
    // 0xBEEF must stay an unsigned 16-bit value.
    TrigRecord r;
    r.conditions = {{.location = 7, .group = 13, .quantity = -5, .unit_type = 231,
                     .comparison = 10, .kind = 2, .subtype = 3}};
    // Condition slots run from 0 to 15 and action slots from 0 to 63, so these are the last of
    // each and catch a loop that stops one short.
    r.condition_slots = {15};
    r.actions = {{.location = 64, .string = 0x01020304, .sound = 99, .time = 120000, .group = 17,
                  .number = 0x4B4E5550, .unit_type = 0xBEEF, .kind = 57, .modifier = 255,
                  .flags = 0xFF}};
    r.action_slots = {63};
    r.flags = 0xDEADBEEF;
    const TriggerSystem s = parse_records({r});
    ASSERT_EQ(s.triggers.size(), 1u);
    const Trigger& t = s.triggers[0];
    // These initialisers are positional, so they rely on the member order of TriggerCondition and
    // TriggerAction; reordering members of the same type would quietly change what is compared.
    const std::vector<TriggerCondition> want_c = {{7, 13, -5, 231, 10, 2, 3}};
    const std::vector<TriggerAction> want_a = {
        {64, 0x01020304, 99, 120000, 17, 0x4B4E5550, 0xBEEF, 57, 255, 0xFF}};
    EXPECT_EQ(t.conditions, want_c);
    EXPECT_EQ(t.actions, want_a);
    EXPECT_EQ(t.flags, 0xDEADBEEFu);
}

TEST(TriggerRecords, BytesNoReaderLooksAtChangeNothing) {
    TrigRecord r;
    r.conditions = {{.location = 1, .kind = 1}, {.group = 3, .kind = 12}};
    r.actions = {{.string = 5, .kind = 9}, {.number = 2, .kind = 13, .modifier = 4}};
    TrigRecord junk = r;
    junk.filler = 0xA7;
    EXPECT_EQ(parse_records({junk}), parse_records({r}));
    // Guards the comparison above from passing merely because both parses came back empty.
    EXPECT_EQ(parse_records({junk}).triggers.at(0).conditions.size(), 2u);
}

TEST(TriggerRecords, EmptySlotsAnywhereAreSkippedAndLaterSlotsKept) {
    TrigRecord r;
    r.conditions = {{.quantity = 1, .kind = 3}, {.quantity = 2, .kind = 4}, {.quantity = 3, .kind = 5}};
    // The gaps before, between and after the used slots must vanish while slot order is kept: slot
    // 6 becomes index 1, with quantity 2 and kind 4.
    r.condition_slots = {1, 6, 14};
    r.actions = {{.time = 10, .kind = 7}, {.time = 20, .kind = 8}, {.time = 30, .kind = 9}};
    r.action_slots = {0, 31, 62};
    const Trigger t = parse_records({r}).triggers.at(0);
    ASSERT_EQ(t.conditions.size(), 3u);
    ASSERT_EQ(t.actions.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.conditions[i].quantity, static_cast<std::int32_t>(i + 1)) << i;
        EXPECT_EQ(t.conditions[i].kind, i + 3) << i;
        EXPECT_EQ(t.actions[i].time, 10 * (i + 1)) << i;
    }
}

// Kind alone decides whether a slot is used; the other fields here are non-zero on purpose and
// must not keep it alive.
TEST(TriggerRecords, SlotWithKindZeroIsEmptyWhateverItsOtherFields) {
    TrigRecord r;
    r.conditions = {{.location = 9, .group = 4, .quantity = 8, .unit_type = 7, .kind = 0}};
    r.actions = {{.location = 3, .string = 2, .kind = 0, .modifier = 7}};
    const Trigger t = parse_records({r}).triggers.at(0);
    EXPECT_TRUE(t.conditions.empty());
    EXPECT_TRUE(t.actions.empty());
}

TEST(TriggerRecords, PerPlayerBytesBecomeBools) {
    TrigRecord r;
    r.players[0] = 1;
    r.players[5] = 0xFF;
    // Both 2 and 0x80 have bit 0 clear, so testing only the lowest bit would lose players 17 and
    // 27. Any non-zero byte counts as true.
    r.players[17] = 2;
    r.players[27] = 0x80;
    const Trigger t = parse_records({r}).triggers.at(0);
    for (std::size_t i = 0; i < 28; ++i) {
        EXPECT_EQ(t.players[i], i == 0 || i == 5 || i == 17 || i == 27) << i;
    }
}

TEST(TriggerRecords, OnlyWholeRecordsCount) {
    TrigRecord a;
    a.flags = 4;
    TrigRecord b;
    b.flags = 8;
    // The flags run 4, 8, 4, so the loop below also proves that the second record is read from its
    // own offset and not from the first again.
    const Bytes full = fixtures::chk_triggers(std::vector<TrigRecord>{a, b, a});
    struct Case {
        std::size_t bytes;
        std::size_t triggers;
    };
    // The count is the length divided by 2400, rounded down: 4799 bytes give one trigger, and the
    // partial tail is ignored without failing the parse.
    const Case cases[] = {{0, 0}, {1, 0}, {2399, 0}, {2400, 1}, {4799, 1}, {4800, 2}, {7199, 2},
                          {7200, 3}};
    for (const auto& c : cases) {
        const TriggerSystem s = TriggerSystem::parse(ByteSpan(full).first(c.bytes), {});
        ASSERT_EQ(s.triggers.size(), c.triggers) << c.bytes;
        for (std::size_t i = 0; i < s.triggers.size(); ++i) {
            EXPECT_EQ(s.triggers[i].flags, i == 1 ? 8u : 4u) << c.bytes << " " << i;
        }
    }
}

// A zero-filled record is not dropped. It still takes a place in the trigger list and equals a
// default Trigger.
TEST(TriggerRecords, AllEmptyRecordYieldsATriggerWithoutConditionsOrActions) {
    const TriggerSystem s = TriggerSystem::parse(Bytes(TRIGGER_RECORD_SIZE, 0), {});
    ASSERT_EQ(s.triggers.size(), 1u);
    EXPECT_EQ(s.triggers[0], Trigger{});
}

TEST(TriggerRecords, ParseStartsFromTheDefaults) {
    const std::vector<TriggerRect> rects = {{0, 0, 32, 32}, {-5, 7, 100, 2000}};
    const TriggerSystem s = parse_records({TrigRecord{}, TrigRecord{}}, rects);
    EXPECT_EQ(s.triggers.size(), 2u);
    EXPECT_EQ(s.locations, rects);
    EXPECT_FALSE(s.leaderboard);
    EXPECT_FALSE(s.pause_owner);
    EXPECT_FALSE(s.next_scenario);
    EXPECT_TRUE(s.leaderboard_computers);
    for (bool f : s.force_listed) EXPECT_TRUE(f);
    for (auto f : s.force_of) EXPECT_EQ(f, 0);
    for (bool sw : s.switches) EXPECT_FALSE(sw);
    EXPECT_EQ(s.countdown, 0u);
    EXPECT_FALSE(s.countdown_shown || s.game_paused || s.countdown_paused || s.speech_muted);
    // Two triggers were parsed, yet the run-time tables such as fired and wake_tick are still
    // empty, so parsing does not size them.
    EXPECT_TRUE(s.unit_properties.empty() && s.fired.empty() && s.wake_tick.empty() &&
                s.resume.empty() && s.preserved.empty() && s.objectives.empty());
    EXPECT_TRUE(s.script_requests.empty() && s.transmissions.empty() && s.cues.empty() &&
                s.view_centers.empty() && s.minimap_pings.empty() &&
                s.transmission_pings.empty() && s.portraits.empty());
}

TEST(TriggerRecords, ScenarioTriggerSectionReadsTheSameAsTheRecords) {
    TrigRecord r;
    r.conditions = {{.group = 2, .quantity = 1, .unit_type = 229, .kind = 2}};
    r.actions = {{.string = 3, .kind = 9}};
    r.players[7] = 1;
    const std::vector<TrigRecord> recs = {r, r};
    fixtures::SimpleMap m;
    m.width = 4;
    m.height = 4;
    m.extra_sections = {{"TRIG", fixtures::chk_triggers(recs)}};
    const auto scenario = map::Scenario::parse(fixtures::simple_chk(m));
    ASSERT_TRUE(scenario) << scenario.error().text();
    // The scenario hands over the section's bytes, and parsing them must equal parsing the
    // directly encoded records. Whole systems are compared, so both sides pass no locations.
    EXPECT_EQ(TriggerSystem::parse(scenario->triggers, {}), parse_records(recs));
}

TEST(TriggerRect, CentreHalvesEachSumTowardZero) {
    struct Case {
        TriggerRect r;
        std::pair<std::int32_t, std::int32_t> centre;
    };
    // Halving drops the fraction toward zero: -3 + 0 gives -1 and -5 + 0 gives -2, where an
    // arithmetic shift would give -2 and -3. In the last row 0x7FFFFFFF + 1 exceeds 32 signed
    // bits, so the sum must be formed in a wider type before halving to 0x40000000.
    const Case cases[] = {
        {{0, 0, 64, 32}, {32, 16}},
        {{0, 0, 3, 5}, {1, 2}},
        {{-3, -5, 0, 0}, {-1, -2}},
        {{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 1}, {0x7FFFFFFF, 0x40000000}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.r.centre(), c.centre) << c.r.left << "," << c.r.top;
}

}  // namespace
}  // namespace vornakel
