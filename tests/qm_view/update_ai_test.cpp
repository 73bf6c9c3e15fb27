// The game loop's computer players: AI-script requests, scripts and built-in players in one step.
#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace qm_view {
namespace {

namespace sim = vornakel::sim;
namespace fixtures = vornakel::fixtures;
using vornakel::AiScriptSet;
using vornakel::TriggerScriptRequest;

// Three distinct ids are enough for the tables below, where what matters is whether an id is
// present, repeated or missing. ID_A is the one most requests ask for.
constexpr std::uint32_t ID_A = 0x31304D54, ID_B = 0x32304D54, ID_C = 0x33304D54;

// Appends the low byte first: 0x12345678 becomes 78 56 34 12, the order the script tables are read
// in.
void put32(vornakel::Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

using Entries = std::vector<std::pair<std::uint32_t, bool>>;
constexpr std::uint32_t GOTO_0_SIZE = 3;  // a script's code: "Goto 0", 128 instructions a step

// A script file with "Goto 0" as the code of each script that has code, then the table.
vornakel::Bytes script_file(const Entries& entries, std::size_t entry_size = 16) {
    // The file is a 4-byte table offset, the code blocks, the table entries and one closing entry
    // of zeros.
    vornakel::Bytes b;
    const auto coded = static_cast<std::uint32_t>(std::count_if(entries.begin(), entries.end(), [](auto& e) { return e.second; }));
    // The table follows the code, so its offset counts the header too: two scripts with code give
    // 4 + 3 * 2 = 10.
    put32(b, 4 + GOTO_0_SIZE * coded);
    for (std::uint32_t i = 0; i < GOTO_0_SIZE * coded; ++i) b.push_back(0x00);  // Goto 0
    // Code offsets count from the start of the file, so the first block lies at 4 and the next at
    // 7.
    std::uint32_t code = 4;
    for (const auto& [id, has_code] : entries) {
        put32(b, id);
        // An offset of 0 marks a script that is listed but has no code; it cannot be mistaken for
        // a block, as offset 0 is the header.
        put32(b, has_code ? code : 0);
        if (has_code) code += GOTO_0_SIZE;
        // A 16-byte entry has two more 32-bit fields after id and offset, left zero here; an
        // 8-byte entry ends after the offset.
        if (entry_size == 16) {
            put32(b, 0);
            put32(b, 0);
        }
    }
    // The table needs its zero entry as the end mark, in the same size as the other entries.
    b.resize(b.size() + entry_size, 0);
    return b;
}

// The same entry size has to go to the writer and the parser, or the entries would be read at the
// wrong stride.
AiScriptSet script_set(const Entries& entries, std::size_t entry_size = 16) {
    return vornakel::aiscript::parse_table(script_file(entries, entry_size), entry_size);
}

// An App whose game data holds the two given script tables, on a small map, with a request queue
// the tests fill by hand.
struct Match {
    App app;
    explicit Match(AiScriptSet main, AiScriptSet expansion = {})
        : app(fixtures::WorldBuilder(with_sets(std::move(main), std::move(expansion))).size(8, 8).build()) {
        // The trigger state is optional in the World and request() dereferences it, so it has to
        // exist before the first request.
        app.world.triggers.emplace();
    }
    // Static because it runs in the constructor's initialiser list, before the App member exists.
    static vornakel::SharedGameData with_sets(AiScriptSet main, AiScriptSet expansion) {
        fixtures::GameDataBuilder data;
        data.data().aiscript = std::move(main);
        data.data().dvscript = std::move(expansion);
        return data.build();
    }
    void request(std::uint32_t player, std::uint32_t id, std::uint32_t at = 0, std::int32_t x = 0, std::int32_t y = 0) {
        app.world.triggers->script_requests.push_back({player, id, at, x, y});
    }
    // Player and script of each running script in the order they were started, so a test can
    // compare order and duplicates at once.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> running() const {
        std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
        for (const auto& ai : app.campaign_ais) out.emplace_back(ai.player, ai.script);
        return out;
    }
};

TEST(ScriptLookup, MainAndExpansionTables) {
    // Four entries, two of them with code: the table starts at 10 and the file is 10 + 5 * 16 = 90
    // bytes long. ID_C is listed twice, first with code and then without.
    const vornakel::Bytes file = script_file({{ID_A, true}, {ID_B, false}, {ID_C, true}, {ID_C, false}});
    const AiScriptSet set = vornakel::aiscript::parse_table(file, 16);
    // Keeps two answers apart: no value when the id is not in the set, and 0 when it is listed
    // without code.
    const auto code_size = [](const AiScriptSet& s, std::uint32_t id) -> std::optional<std::size_t> {
        const vornakel::AiScript* script = s.get(vornakel::ai_script_id(id));
        if (!script) return std::nullopt;
        return script->code().size();
    };
    EXPECT_EQ(code_size(set, ID_A), GOTO_0_SIZE);
    EXPECT_EQ(code_size(set, ID_B), 0u);
    EXPECT_EQ(code_size(set, ID_C), 0u);  // the later entry counts
    EXPECT_FALSE(code_size(set, 0x99).has_value());
    EXPECT_EQ(code_size(script_set({{ID_B, true}}, 8), ID_B), GOTO_0_SIZE);
    // A table offset past the end, a cut entry and the empty set hold nothing.
    vornakel::Bytes bad = file;
    // Changes the table offset from 10 to 255, beyond the 90 bytes of the file.
    bad[0] = 0xFF;
    EXPECT_TRUE(vornakel::aiscript::parse_table(bad, 16).empty());
    // Header, code and 15 bytes of the first entry, one short of the 16 it needs: 4 + 6 + 15 = 25.
    const vornakel::Bytes cut(file.begin(), file.begin() + 4 + 2 * GOTO_0_SIZE + 15);
    EXPECT_FALSE(code_size(vornakel::aiscript::parse_table(cut, 16), ID_A).has_value());
    EXPECT_FALSE(code_size(AiScriptSet{}, ID_A).has_value());
}

TEST(ScriptRequests, WhichSetServesARequest) {
    struct Case {
        const char* name;
        Entries main, expansion;
        bool starts;
        std::uint64_t executed;  // instructions run in the first step
    };
    // The main table serves the request if its entry has code. Otherwise the expansion's entry is
    // taken, even one without code, and if the expansion does not list the id nothing starts.
    const std::vector<Case> cases = {
        {"main with code", {{ID_A, true}}, {}, true, 128},
        {"main without code, expansion has it", {{ID_A, false}}, {{ID_A, true}}, true, 128},
        {"main without code, expansion without code", {{ID_A, false}}, {{ID_A, false}}, true, 0},
        {"main without code only", {{ID_A, false}}, {{ID_B, true}}, false, 0},
        {"only in the expansion", {{ID_B, true}}, {{ID_A, true}}, true, 128},
        {"in neither", {{ID_B, true}}, {{ID_C, true}}, false, 0},
    };
    for (const Case& c : cases) {
        // The expansion table uses 8-byte entries and the main table 16-byte ones, so both layouts
        // are read in each case.
        Match m(script_set(c.main), script_set(c.expansion, 8));
        m.request(1, ID_A, 1, 96, -32);
        m.app.step_once();
        // An assertion that ends the test, since front() below must not be called on an empty
        // list.
        ASSERT_EQ(m.app.campaign_ais.size(), c.starts ? 1u : 0u) << c.name;
        if (!c.starts) continue;
        const auto& ai = m.app.campaign_ais.front();
        EXPECT_EQ(std::tie(ai.player, ai.script, ai.start_point),
                  std::make_tuple(std::uint8_t{1}, ID_A, std::optional(sim::Point{96, -32}))) << c.name;
        // It runs in the step that started it; empty code ends the thread there.
        EXPECT_EQ(ai.executed, c.executed) << c.name;
        EXPECT_EQ(ai.finished(), c.executed == 0) << c.name;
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
    // A request is dropped only if the same player already runs the same script; another player or
    // another script starts its own. The list keeps the order of the requests.
    EXPECT_EQ(m.running(), (Run{{0, ID_A}, {1, ID_A}, {0, ID_B}}));
    m.app.step_once();
    EXPECT_EQ(m.app.campaign_ais.size(), 3u);  // taken once
    EXPECT_EQ(m.app.campaign_ais.front().executed, 2u * 128);

    m.request(0, ID_A);
    m.app.step_once();
    EXPECT_EQ(m.app.campaign_ais.size(), 3u);  // running, unfinished
    // "Goto 0" loops for ever, so the script has to be marked as done by hand before the same
    // request can start it again.
    m.app.campaign_ais.front().done = true;
    m.request(0, ID_A);
    m.app.step_once();
    EXPECT_EQ(m.running().back(), (std::pair<std::uint8_t, std::uint32_t>{0, ID_A}));
    // The finished script keeps its place in the list; the new run is added behind it.
    EXPECT_EQ(m.app.campaign_ais.size(), 4u);

    // A new match's queue is read from its start, however far the old reader got.
    Match next(script_set({{ID_A, true}}));
    next.app.campaign_ais.clear();
    // The copied reader has already gone past six requests while the new queue holds one. Only the
    // changed match_generation makes it start over; otherwise that request would be skipped.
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
    // A built-in player that ran has set its next update tick; one that was passed over still has
    // 0.
    EXPECT_NE(m.app.simple_ais[0].next_update_tick, 0u);
    EXPECT_EQ(m.app.simple_ais[1].next_update_tick, 0u);
    // The LAN commit passes no scripts: every built-in player runs.
    vornakel::ai::step_match(m.app.world, std::span(m.app.simple_ais).subspan(1), 0);
    EXPECT_NE(m.app.simple_ais[1].next_update_tick, 0u);
    // One tick from step_once and one from the direct call of step_match.
    EXPECT_EQ(m.app.world.tick, 2u);
}

}  // namespace
}  // namespace qm_view
