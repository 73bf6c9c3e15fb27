/*
 * Replays a unit type's animation script outside the simulation to learn what it shows at a given
 * tick, and reads overlay offset files. A building's lift state is turned into a script slot and a
 * tick count; run_building_anim_sounds then answers from a memo held in the GameData, or calls
 * run_script, which starts the script afresh. Results rest on the tables alone, so a remembered
 * run stays valid only while they do not change.
 */
#include "unit_anim.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "core/bytes.hpp"
#include "sim/unit.hpp"

namespace vornakel::unit_anim {

// Lift frames and timings replay up to 400 script ticks per building several times a frame and a
// tick; the results depend on the tables only.
struct RunMemo {
    std::mutex lock;
    // Keyed by unit type, slot and tick count packed into one number; touch it only with the lock
    // held.
    std::unordered_map<std::uint64_t, BuildingAnimRun> runs;
};

std::shared_ptr<RunMemo> make_run_memo() { return std::make_shared<RunMemo>(); }

namespace {

// A slot is empty only when both x and y hold this value; (127, 5) is a real offset.
constexpr std::int8_t EMPTY_SLOT = 127;
constexpr std::uint32_t MAX_LO_FRAMES = 4096;
constexpr std::uint32_t MAX_LO_SLOTS = 255;

BuildingAnimRun run_script(const GameData& data, std::uint16_t unit_type, std::uint8_t slot, std::uint32_t ticks) {
    BuildingAnimRun run;
    if (ticks == 0) return run;
    const auto image = unit_image(data, unit_type);
    if (!image || *image >= data.images.size()) return run;
    auto state = data.iscript.start_animation(static_cast<std::uint16_t>(data.images[*image].iscript), slot);
    if (!state) return run;
    // Declared outside the loop, so the seed runs on from tick to tick.
    TickContext ctx;  // no conditions, seed 0
    for (std::uint32_t t = 1; t <= ticks; ++t) {
        const AnimEvents events = Iscript::tick_anim(data.iscript.bytes, *state, ctx);
        for (const AnimEvent& e : events) {
            if (const auto* f = e.get<AnimEvent::Frame>()) run.frame = f->frame;
            // Signal and lift_end keep their first tick, while frame is overwritten by each later
            // one. Sounds count only on the last requested tick, so a caller raising ticks by one
            // hears each sound once.
            if (e.is<AnimEvent::Signal>() && !run.signal) run.signal = t;
            if ((e.is<AnimEvent::Signal>() || e.is<AnimEvent::End>()) && !run.lift_end) run.lift_end = t;
            if (t == ticks) {
                if (const auto* s = e.get<AnimEvent::Sound>()) run.sounds.push_back(s->id);
                if (const auto* r = e.get<AnimEvent::RandomSound>()) run.sounds.push_back(r->id);
            }
        }
        // A script that ends at tick 12 of 400 keeps its last frame but gives no sounds, because
        // the loop stops before t reaches ticks.
        if (state->ended) break;
    }
    return run;
}

}  // namespace

BuildingAnimRun run_building_anim_sounds(const GameData& data, std::uint16_t unit_type, std::uint8_t slot,
                                         std::uint32_t ticks) {
    RunMemo* memo = data.memo.runs.get();
    if (!memo) return run_script(data, unit_type, slot, ticks);
    // Ticks fill bits 0 to 31, the slot 32 to 39 and the type 40 to 55, so two different requests
    // cannot share a key.
    const std::uint64_t key = std::uint64_t{unit_type} << 40 | std::uint64_t{slot} << 32 | ticks;
    {
        const std::lock_guard guard(memo->lock);
        if (const auto it = memo->runs.find(key); it != memo->runs.end()) return it->second;
    }
    // The script runs without the lock, so two threads may compute the same key. The results are
    // equal, and emplace keeps the entry that came first.
    BuildingAnimRun run = run_script(data, unit_type, slot, ticks);
    const std::lock_guard guard(memo->lock);
    memo->runs.emplace(key, run);
    return run;
}

std::optional<LoSlots> parse_lo_slots(ByteSpan data) {
    if (data.size() < 12) return std::nullopt;
    ByteReader r(data);
    const std::uint32_t frames = *r.u32le();  // 12 bytes are there
    const std::uint32_t slots = *r.u32le();
    const std::uint32_t offset = *r.u32le();
    if (frames < 1 || frames > MAX_LO_FRAMES || slots < 1 || slots > MAX_LO_SLOTS) return std::nullopt;
    // Summed in 64 bits so that a huge offset cannot wrap past the check. Nine slots at offset 12
    // need 30 bytes.
    if (std::uint64_t{offset} + 2 * std::uint64_t{slots} > data.size()) return std::nullopt;
    LoSlots out;
    for (std::uint32_t i = 0; i < slots; ++i) {
        const auto x = static_cast<std::int8_t>(data[offset + 2 * i]);
        const auto y = static_cast<std::int8_t>(data[offset + 2 * i + 1]);
        if (x == EMPTY_SLOT && y == EMPTY_SLOT) continue;
        // Keeps the index in the file's table, not the place in the list, because spawn_dust picks
        // its image by it.
        out.push_back(LoSlot{static_cast<std::uint8_t>(i), x, y});
    }
    return out;
}

std::optional<std::uint16_t> unit_image(const GameData& data, std::uint16_t unit_type) {
    if (unit_type >= data.units.size()) return std::nullopt;
    const std::uint32_t flingy = data.units[unit_type].flingy;
    if (flingy >= data.flingy.size()) return std::nullopt;
    const std::uint16_t sprite = data.flingy[flingy].sprite;
    if (sprite >= data.sprites.size()) return std::nullopt;
    return data.sprites[sprite].image;
}

LiftState lift_state(const sim::SimUnit& unit) {
    if (!unit.lift_transition) return LiftState{};
    // A phase never runs past the longest script run; a loaded state cannot ask for more.
    return LiftState{static_cast<std::uint8_t>(unit.lift_transition->landing ? 1 : 0),
                     std::min<std::uint32_t>(unit.lift_transition->progress, LIFT_SCRIPT_TICKS)};
}

std::optional<std::uint16_t> building_lift_frame(const GameData& data, const sim::SimUnit& unit) {
    const LiftState lift = lift_state(unit);
    const auto lifted_frame = [&] {
        return run_building_anim_sounds(data, unit.unit_type, SLOT_LIFT_OFF, LIFT_SCRIPT_TICKS).frame;
    };
    if (lift.phase == 2) return unit.lifted ? lifted_frame() : std::nullopt;
    const auto slot = static_cast<std::uint8_t>(SLOT_LIFT_OFF - lift.phase);
    // Phase 0 reads slot 18 and phase 1 slot 17. A timer of 0 is raised to 1, since a run of no
    // ticks sets no frame. If the script has set none so far, the lifted frame stands in.
    if (const auto f = run_building_anim_sounds(data, unit.unit_type, slot, std::max<std::uint32_t>(lift.timer, 1)).frame)
        return f;
    return lifted_frame();
}

}  // namespace vornakel::unit_anim
