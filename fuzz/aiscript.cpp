// AI-script files: the table read with either entry size, every script decoded, and the first
// scripts run as threads for a few steps in a small match. The first input byte selects: bit 0
// 8-byte entries (else 16), bit 1 run threads, bit 2 also run the raw rest of the input as code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "aiscript.hpp"
#include "aiscript/campaign_ai.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

using namespace vornakel;

namespace {

// Threads start at tick 23 and run 2 steps: the 24-tick request pass falls at tick 23 for
// player 1 and at 24 for player 0. The World itself does not step, so a run stays cheap.
constexpr std::uint64_t FIRST_TICK = 23;
constexpr int STEPS = 2;
constexpr std::size_t RUN_SCRIPTS = 2;
// Only short scripts run: parsing and decoding already see every input whole.
constexpr std::size_t RUN_CODE_CAP = 256;

std::vector<AiInstruction> check_decoded(ByteSpan code) {
    auto ins = aiscript::decode(code);
    if (ins.size() > code.size()) __builtin_trap();
    for (std::size_t k = 0; k < ins.size(); ++k) {
        if (ins[k].position >= code.size() || ins[k].operand_count > AI_MAX_OPERANDS) __builtin_trap();
        if (k > 0 && ins[k].position <= ins[k - 1].position) __builtin_trap();
        if (ins[k].opcode >= AI_OPCODE_COUNT && k + 1 != ins.size()) __builtin_trap();
    }
    return ins;
}

const sim::World& base_world() {
    static const sim::World w = [] {
        const SharedGameData data = fixtures::GameDataBuilder().match_types().build();
        sim::World b = fixtures::WorldBuilder(data)
                           .size(32, 32)
                           .players({sim::Race::Veveda, sim::Race::Vare})
                           .start(0, 400, 400)
                           .start(1, 700, 700)
                           .build();
        for (sim::Player& p : b.players) p.minerals = p.gas = 3000;
        return b;
    }();
    return w;
}

std::size_t tree_depth(const aiscript::CampaignAi& t) {
    std::size_t d = 0;
    for (const auto& c : t.children) d = std::max(d, 1 + tree_depth(c));
    return d;
}

// One World for every run, set back to the start by assignment: its lists keep their storage,
// so a run allocates little beyond what the threads themselves make.
sim::World& run_world() {
    static sim::World w = base_world();
    return w;
}

void run(const AiScript& script, aiscript::SharedCode code, std::uint8_t player) {
    sim::World& w = run_world();
    w = base_world();
    w.tick = FIRST_TICK;
    aiscript::CampaignAi t(player, script, std::move(code));
    for (int s = 0; s < STEPS; ++s) {
        t.update(w, sim::Point{700, 700});
        if (t.tree_size() > aiscript::TREE_THREAD_CAP || tree_depth(t) > aiscript::TREE_DEPTH_CAP ||
            t.call_stack.size() > aiscript::CALL_STACK_CAP) {
            __builtin_trap();
        }
        ++w.tick;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const ByteSpan file(data + 1, size - 1);
    auto whole = check_decoded(file);

    const AiScriptSet set = aiscript::parse_table(file, mode & 1 ? DVSCRIPT_ENTRY_SIZE : AISCRIPT_ENTRY_SIZE);
    for (const auto& [key, index] : set.by_id)
        if (index >= set.scripts.size()) __builtin_trap();
    std::size_t ran = 0;
    for (const AiScript& s : set.scripts) {
        if (s.code().size() > file.size()) __builtin_trap();
        if (set.get(s.id) == nullptr) __builtin_trap();
        auto decoded = check_decoded(s.code());
        if ((mode & 2) && ran < RUN_SCRIPTS && !s.code().empty() && s.code().size() <= RUN_CODE_CAP) {
            run(s, aiscript::SharedCode(std::move(decoded)), static_cast<std::uint8_t>(ran % 2));
            ++ran;
        }
    }
    if ((mode & 4) && file.size() <= RUN_CODE_CAP) {
        AiScript raw;
        raw.bytes = std::make_shared<const Bytes>(file.begin(), file.end());
        run(raw, aiscript::SharedCode(std::move(whole)), 0);
    }
    return 0;
}
