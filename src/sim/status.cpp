// Status effects on whole records: applying, merging, the restoration test, restoration and
// blinding, energy arithmetic, the end of a defensive matrix, and the spell-cue queue.
#include "sim/status.hpp"

#include <algorithm>
#include <limits>

namespace vornakel::sim {

namespace {

constexpr std::int32_t RESTORE_MIN_POINTS = 61;  // whole hit points plus shields
constexpr std::uint8_t MATRIX_ENDED = 1;

// Clears just what has_removable_effect tests, so an effect added to one belongs in the other.
// Stim, stasis, the web and the matrix stay.
void clear_removable(Status& s) {
    s.lockdown_timer = 0;
    s.blind_timer = 0;
    s.parasite = false;
    s.irradiate_timer = 0;
    s.plague_timer = 0;
    s.ensnare_timer = 0;
    s.maelstrom_timer = 0;
    s.stack_count = 0;
    s.stack_timers.fill(0);
}

}  // namespace

void apply_effect(Status& s, StatusEffect effect) {
    switch (effect) {
        case StatusEffect::StimPacks: s.stim_timer = STIM_TICKS; break;
        // With 200 steps left the timer stays at 200; with 50 left it goes up to 131. The cases
        // without max restart at their fixed value.
        case StatusEffect::Lockdown: s.lockdown_timer = std::max(s.lockdown_timer, LOCKDOWN_STEPS); break;
        case StatusEffect::StasisField: s.stasis_timer = std::max(s.stasis_timer, STASIS_STEPS); break;
        case StatusEffect::Irradiate: s.irradiate_timer = DEBUFF_STEPS; break;
        case StatusEffect::Plague: s.plague_timer = DEBUFF_STEPS; break;
        case StatusEffect::Ensnare: s.ensnare_timer = DEBUFF_STEPS; break;
        case StatusEffect::Maelstrom: s.maelstrom_timer = std::max(s.maelstrom_timer, MAELSTROM_STEPS); break;
        case StatusEffect::DisruptionWeb: s.web_timer = WEB_TICKS; break;
        case StatusEffect::DefensiveMatrix:
            s.matrix_hp = MATRIX_HP;
            s.matrix_timer = MATRIX_STEPS;
            break;
        case StatusEffect::ScannerSweep: s.revealed_timer = SCAN_REVEAL_TICKS; break;
        case StatusEffect::Parasite:
            s.revealed_timer = PARASITE_REVEAL_TICKS;
            s.parasite = true;
            break;
        case StatusEffect::Hallucination:
            s.revealed_timer = HALLUCINATION_REVEAL_TICKS;
            s.hallucination = true;
            break;
    }
}

void Status::merge_from(const Status& o) {
    // The matrix moves as a pair: more hit points alone do not win.
    if (o.matrix_timer > matrix_timer) {
        // A matrix with 100 steps and 1 hit point left replaces one with 50 steps and 64000; equal
        // timers keep this record's pair.
        matrix_timer = o.matrix_timer;
        matrix_hp = o.matrix_hp;
    }
    // The braced list needs one common member type, so a timer of another type has to be merged on
    // its own.
    for (auto m : {&Status::stim_timer, &Status::lockdown_timer, &Status::stasis_timer,
                   &Status::irradiate_timer, &Status::plague_timer, &Status::ensnare_timer,
                   &Status::maelstrom_timer, &Status::web_timer, &Status::blind_timer}) {
        this->*m = std::max(this->*m, o.*m);
    }
    // Count and timers come together from the record with more stacks, so the count still fits its
    // timers.
    if (o.stack_count > stack_count) {
        stack_count = o.stack_count;
        stack_timers = o.stack_timers;
    }
    effect_a |= o.effect_a;
    effect_b |= o.effect_b;
    parasite = parasite || o.parasite;
}

bool Status::has_removable_effect() const {
    return lockdown_timer > 0 || irradiate_timer > 0 || plague_timer > 0 || ensnare_timer > 0 ||
           maelstrom_timer > 0 || blind_timer > 0 || stack_count != 0 || parasite;
}

void SimUnit::set_energy_fixed(std::int64_t e) {
    // Clamped before the split, so the fraction ends up in 0 to 255: 13000 becomes 50 points and
    // 200/256. A negative maximum counts as 0.
    e = e < 0 ? 0 : std::min<std::int64_t>(e, std::max(max_energy, 0));
    energy = static_cast<std::int32_t>(e / 256);
    energy_fraction = static_cast<std::int32_t>(e % 256);
}

void SimUnit::add_energy_points(std::int32_t points) {
    constexpr std::int32_t LIMIT = std::numeric_limits<std::int32_t>::max() / 256;  // 8388607
    std::int32_t delta;
    if (points > LIMIT) {
        delta = std::numeric_limits<std::int32_t>::max();
    } else if (points < -LIMIT - 1) {
        // The lower bound lies one further out than the upper: -8388608 * 256 is exactly the
        // smallest 32-bit value.
        delta = std::numeric_limits<std::int32_t>::min();
    } else {
        delta = points * 256;
    }
    // Summed in 64 bits, so a delta at either limit cannot overflow before the clamp. Taking 3
    // points from 10 and 128/256 gives 2688 - 768 = 1920, which is 7 and 128/256.
    set_energy_fixed(std::int64_t{energy} * 256 + energy_fraction + delta);
}

void World::push_spell_cue(std::uint8_t kind, std::uint32_t unit_id) {
    while (spell_cues.size() >= SPELL_CUE_CAP) spell_cues.pop_front();
    spell_cues.push_back(SpellCue{unit_id, kind});
    // Not lowered when old cues are dropped, so a reader can keep it as its place in the stream.
    spell_cue_count += 1;
}

std::vector<SpellCue> World::spell_cues_since(std::uint64_t seen) const {
    // With a count of 10 and seen at 7, the last three cues are returned, or fewer if the queue
    // holds fewer. A reader ahead of the count gets none instead of an unsigned wrap.
    const std::uint64_t behind = spell_cue_count > seen ? spell_cue_count - seen : 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(behind, spell_cues.size()));
    return {spell_cues.end() - static_cast<std::ptrdiff_t>(n), spell_cues.end()};
}

void World::restore_unit(std::size_t index) {
    if (index >= units.size()) return;
    if (units[index].status.hallucination) {
        kill_unit(index);
        return;
    }
    clear_removable(units[index].status);
    push_spell_cue(spell_cue::RESTORED, units[index].id);
}

void World::blind_unit(std::size_t index) {
    if (index >= units.size()) return;
    if (units[index].status.hallucination) {
        kill_unit(index);
        return;
    }
    units[index].status.blind_timer = BLIND_TICKS;
    push_spell_cue(spell_cue::BLINDED, units[index].id);
}

bool World::restoration_worthwhile(std::uint32_t caster, std::uint32_t target) const {
    if (units.empty()) return false;
    const SimUnit* c = unit(caster);
    const SimUnit* t = unit(target);
    if (!c || !t) return false;
    if (!t->alive || t->carried_by) return false;
    const UnitType* record = unit_type_record(t->unit_type);
    if (record && (record->flags & unit_flags::BUILDING) != 0) return false;
    if (t->owner != c->owner) return false;
    // Each part is rounded down by itself: 15600 hit points and 200 shields, both in 1/256, count
    // as 60 + 0 and fail, though their sum is above 61.
    if (t->hp / 256 + t->shields / 256 < RESTORE_MIN_POINTS) return false;
    return t->status.has_removable_effect();
}

void World::end_matrix(std::size_t index) {
    if (index >= units.size()) return;
    SimUnit& u = units[index];
    // Read before the reset below, since the event reports what was left; World::step clears
    // matrix_hits at the start of the next tick.
    const std::int32_t remaining = std::max(u.status.matrix_hp, 0);
    u.status.matrix_hp = 0;
    matrix_hits.push_back(EffectEvent{u.id, fixed_to_px(u.x), fixed_to_px(u.y), remaining, MATRIX_ENDED});
}

}  // namespace vornakel::sim
