// The game loop's computer players: AI-script requests, scripts and built-in players in one step.
#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace qm_view {
namespace {

namespace sim = vornakel::sim;
namespace fixtures = vornakel::fixtures;
using vornakel::AiScriptSet;
using vornakel::TriggerScriptRequest;

constexpr std::uint32_t ID_A = 0x31304D54, ID_B = 0x32304D54, ID_C = 0x33304D54;

void put32(vornakel::Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A script file with one code byte per script that has code, then the table.
AiScriptSet script_set(std::vector<std::pair<std::uint32_t, bool>> entries, std::size_t entry_size = 16) {
    vornakel::Bytes b;
    const auto coded = static_cast<std::uint32_t>(std::count_if(entries.begin(), entries.end(), [](auto& e) { return e.second; }));
    put32(b, 4 + coded);
    for (std::uint32_t i = 0; i < coded; ++i) b.push_back(0x30);
    std::uint32_t code = 4;
    for (const auto& [id, has_code] : entries) {
        put32(b, id);
        put32(b, has_code ? code++ : 0);
        if (entry_size == 16) {
            put32(b, 0);
            put32(b, 0);
        }
    }
    b.resize(b.size() + entry_size, 0);
    return vornakel::aiscript::parse_table(b, entry_size);
}

struct Match {
    App app;
    explicit Match(AiScriptSet main, AiScriptSet expansion = {})
        : app(fixtures::WorldBuilder(with_sets(std::move(main), std::move(expansion))).size(8, 8).build()) {
        app.world.triggers.emplace();
    }
    static vornakel::SharedGameData with_sets(AiScriptSet main, AiScriptSet expansion) {
        fixtures::GameDataBuilder data;
        data.data().aiscript = std::move(main);
        data.data().dvscript = std::move(expansion);
        return data.build();
    }
    void request(std::uint32_t player, std::uint32_t id, std::uint32_t at = 0, std::int32_t x = 0, std::int32_t y = 0) {
        app.world.triggers->script_requests.push_back({player, id, at, x, y});
    }
    std::vector<std::pair<std::uint8_t, std::uint32_t>> running() const {
        std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
        for (const auto& ai : app.campaign_ais) out.emplace_back(ai.player, ai.script);
        return out;
    }
};

TEST(ScriptLookup, MainAndExpansionTables) {
    const AiScriptSet set = script_set({{ID_A, true}, {ID_B, false}, {ID_C, true}, {ID_C, false}});
    EXPECT_EQ(vornakel::aiscript::find_script(set, ID_A), true);
    EXPECT_EQ(vornakel::aiscript::find_script(set, ID_B), false);
    EXPECT_EQ(vornakel::aiscript::find_script(set, ID_C), false);  // the later entry counts
    EXPECT_FALSE(vornakel::aiscript::find_script(set, 0x99).has_value());
    const AiScriptSet eight = script_set({{ID_B, true}}, 8);
    EXPECT_EQ(vornakel::aiscript::find_script(eight, ID_B), true);
    // A table offset past the end, a cut entry and the empty set hold nothing.
    vornakel::Bytes bad = set.bytes;
    bad[0] = 0xFF;
    EXPECT_FALSE(vornakel::aiscript::find_script(vornakel::aiscript::parse_table(bad, 16), ID_A).has_value());
    vornakel::Bytes cut(set.bytes.begin(), set.bytes.begin() + 4 + 2 + 15);
    EXPECT_FALSE(vornakel::aiscript::find_script(vornakel::aiscript::parse_table(cut, 16), ID_A).has_value());
    EXPECT_FALSE(vornakel::aiscript::find_script(AiScriptSet{}, ID_A).has_value());
}

TEST(ScriptRequests, WhichSetServesARequest) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, bool>> main, expansion;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"main with code", {{ID_A, true}}, {}, true},
        {"main without code, expansion has it", {{ID_A, false}}, {{ID_A, true}}, true},
        {"main without code, expansion without code", {{ID_A, false}}, {{ID_A, false}}, true},
        {"main without code only", {{ID_A, false}}, {{ID_B, true}}, false},
        {"only in the expansion", {{ID_B, true}}, {{ID_A, true}}, true},
        {"in neither", {{ID_B, true}}, {{ID_C, true}}, false},
    };
    for (const Case& c : cases) {
        Match m(script_set(c.main), script_set(c.expansion, 8));
        m.request(1, ID_A, 1, 96, -32);
        m.app.step_once();
        ASSERT_EQ(m.app.campaign_ais.size(), c.starts ? 1u : 0u) << c.name;
        if (!c.starts) continue;
        const auto& ai = m.app.campaign_ais.front();
        EXPECT_EQ(std::tie(ai.player, ai.script, ai.at_location, ai.x, ai.y),
                  std::make_tuple(std::uint8_t{1}, ID_A, std::uint32_t{1}, 96, -32)) << c.name;
        EXPECT_EQ(ai.updates, 1u) << c.name;  // it runs in the step that started it
    }
}

TEST(ScriptRequests, DuplicatesEachRequestOnceAndANewMatch) {
    Match m(script_set({{ID_A, true}, {ID_B, true}}));
    m.request(0, ID_A);
    m.request(0, ID_A);  // the same step: the first still runs
    m.request(1, ID_A);
    m.request(0, ID_B);
    m.app.step_once();
    using Run = std::vector<std::pair<std::uint8_t, std::uint32_t>>;
    EXPECT_EQ(m.running(), (Run{{0, ID_A}, {1, ID_A}, {0, ID_B}}));
    m.app.step_once();
    EXPECT_EQ(m.app.campaign_ais.size(), 3u);  // taken once
    EXPECT_EQ(m.app.campaign_ais.front().updates, 2u);

    m.request(0, ID_A);
    m.app.step_once();
    EXPECT_EQ(m.app.campaign_ais.size(), 3u);  // running, unfinished
    m.app.campaign_ais.front().done = true;
    m.request(0, ID_A);
    m.app.step_once();
    EXPECT_EQ(m.running().back(), (std::pair<std::uint8_t, std::uint32_t>{0, ID_A}));
    EXPECT_EQ(m.app.campaign_ais.size(), 4u);

    // A new match's queue is read from its start, however far the old reader got.
    Match next(script_set({{ID_A, true}}));
    next.app.campaign_ais.clear();
    next.app.script_requests = m.app.script_requests;
    next.app.match_generation = 1;
    next.request(1, ID_A);
    next.app.step_once();
    EXPECT_EQ(next.app.campaign_ais.size(), 1u);
}

TEST(ScriptRequests, PlayersWithAScriptGetNoBuiltInPlayer) {
    Match m(script_set({{ID_A, true}}));
    m.app.simple_ais = {vornakel::ai::SimpleAi(0), vornakel::ai::SimpleAi(1)};
    m.request(1, ID_A);
    m.app.step_once();
    EXPECT_NE(m.app.simple_ais[0].next_update_tick, 0u);
    EXPECT_EQ(m.app.simple_ais[1].next_update_tick, 0u);
    // The LAN commit passes no scripts: every built-in player runs.
    vornakel::ai::step_match(m.app.world, std::span(m.app.simple_ais).subspan(1), 0);
    EXPECT_NE(m.app.simple_ais[1].next_update_tick, 0u);
    EXPECT_EQ(m.app.world.tick, 2u);
}

}  // namespace
}  // namespace qm_view
