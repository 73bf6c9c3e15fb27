// The Animator's steps that follow unit state rather than actions: status images above and below
// units, fire on damaged buildings, construction and the working animation of producing
// buildings with the overlays it spawns.
#include <algorithm>
#include <array>

#include "anim_parts.hpp"
#include "sim/world.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {

namespace {

using parts::size_class_of;
using parts::to_px;

// The status images are the first of a run, and status_step adds the size class of the unit: class
// 1 under lockdown gives 361 + 1 = 362.
constexpr std::uint16_t LOCKDOWN_IMAGE = 361;
constexpr std::uint16_t MATRIX_FRONT_IMAGE = 371;
// This run starts where the underlay range of the draw lists starts. Moving one without the other
// would put the back half of the matrix above the unit.
constexpr std::uint16_t MATRIX_BACK_IMAGE = 374;
constexpr std::uint16_t IRRADIATE_IMAGE = 380;
constexpr std::uint16_t HEALING_IMAGE = 970;
constexpr std::uint16_t FIRE_IMAGE = 450;
constexpr std::uint8_t SLOT_WORKING = 19;
// Buildings made by morphing one that stands already: no construction animation.
constexpr std::array<std::uint16_t, 5> MORPHED_BUILDINGS = {132, 133, 137, 144, 146};

// An unknown type counts as no building. The steps below rely on that bounds check when they index
// data.units with the same type afterwards.
bool is_building(const GameData& data, std::uint16_t type) {
    return type < data.units.size() && (data.units[type].flags & unit_flags::BUILDING) != 0;
}

template <class T>
bool wanted(const std::vector<T>& sorted, const T& key) {
    // The list must be sorted ascending by the same operator< as the key, or present entries are
    // missed and their tracks erased.
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

// One tick of a track whose spawns and sounds nobody shows.
void tick_quiet(Track& t, const GameData& data, std::uint32_t& seed, std::vector<Track::Spawn>& scratch) {
    // The steps pass spawns_ as scratch, so whatever that list held before the call is gone.
    scratch.clear();
    t.tick_into(data, 0, seed, scratch);
    t.sounds.clear();
    t.weapons.clear();
}

}  // namespace

// Gathers the (unit, image) pairs the World asks for, drops ended tracks nobody wants, starts the
// missing ones, then ticks all of them. Needs world.game_data to be set.
void Animator::status_step(const sim::World& world, std::uint32_t& s) {
    const GameData& data = *world.game_data;
    wanted_status_.clear();
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& unit = world.units[i];
        if (!unit.alive) continue;
        const std::uint16_t size = size_class_of(data, unit.unit_type);
        const auto want = [&](std::uint16_t base) {
            wanted_status_.emplace_back(unit.id, static_cast<std::uint16_t>(base + size));
        };
        // A status asks for its image again on every tick its timer runs, which keeps the overlay
        // looping through the restart below.
        if (unit.status.lockdown_timer >= 1) want(LOCKDOWN_IMAGE);
        if (unit.status.matrix_timer != 0) {
            want(MATRIX_FRONT_IMAGE);
            want(MATRIX_BACK_IMAGE);
        }
        if (unit.status.irradiate_timer >= 1) want(IRRADIATE_IMAGE);
        // The overlay belongs to the patient, so both the key and the size class come from the
        // patient and not from the medic.
        if (unit.target && world.medic_is_healing(i))
            // Two medics on one patient want the same pair, and the map holds it once.
            if (const auto patient = world.index_of(*unit.target))
                wanted_status_.emplace_back(
                    *unit.target,
                    static_cast<std::uint16_t>(HEALING_IMAGE + size_class_of(data, world.units[*patient].unit_type)));
    }
    std::vector<std::pair<std::uint32_t, std::uint16_t>>& order = wanted_status_;
    // Sorted copy for lookups; the list order decides the starts.
    sorted_status_.assign(order.begin(), order.end());
    std::sort(sorted_status_.begin(), sorted_status_.end());
    // An unwanted overlay plays on until its script ends.
    std::erase_if(status, [&](const auto& e) { return e.second.script.ended && !wanted(sorted_status_, e.first); });
    for (const auto& key : order) {
        const auto it = status.find(key);
        // A running track is left alone. One that has ended while still wanted falls through and
        // is started again in its place.
        if (it != status.end() && !it->second.script.ended) continue;
        if (auto t = Track::start(data, key.second, SLOT_INITIAL, 0)) {
            if (it != status.end())
                it->second = std::move(*t);
            else
                status.emplace(key, std::move(*t));
        }
    }
    // The seed s runs on from track to track in key order, so another order can change what each
    // script gets from it.
    for (auto& [key, track] : status) tick_quiet(track, data, s, spawns_);
    // Comes after the ticks, so tracks of a unit that just died still take their share of s.
    // Unlike an expired status, they do not play to their end.
    std::erase_if(status, [&](const auto& e) {
        const sim::SimUnit* unit = world.unit(e.first.first);
        return !unit || !unit->alive;
    });
}

// Puts fire on completed buildings below two thirds of their hit points, at the offsets the loader
// gives for the building's image. Each fire is a track keyed by unit and slot.
void Animator::damage_step(const sim::World& world, std::uint32_t& d, const LoLoader& loader) {
    const GameData& data = *world.game_data;
    wanted_damage_.clear();
    for (const sim::SimUnit& unit : world.units) {
        if (!unit.alive || !unit.completed || !is_building(data, unit.unit_type)) continue;
        const std::int32_t base = data.units[unit.unit_type].hit_points;
        // Avoids the division by zero below; a building type without hit points never burns.
        if (base == 0) continue;
        const float r = static_cast<float>(unit.hp) / static_cast<float>(base);
        if (r >= 2.0f / 3.0f) continue;
        const auto image = unit_image(data, unit.unit_type);
        if (!image) continue;
        auto cached = lo_cache.find(*image);
        // An empty result is stored as well, so the loader is asked at most once for an image.
        if (cached == lo_cache.end()) cached = lo_cache.emplace(*image, loader ? loader(*image) : LoSlots{}).first;
        const LoSlots& offsets = cached->second;
        if (offsets.empty()) continue;
        // From one third up to two thirds of the hit points half of the offsets burn, rounded up,
        // and below one third all do. With 5 offsets a ratio of 0.5 lights 5 - 2 = 3 and a ratio
        // of 0.2 lights 5.
        const std::size_t used = r >= 1.0f / 3.0f ? offsets.size() - offsets.size() / 2 : offsets.size();
        for (std::size_t k = 0; k < used; ++k) {
            const LoSlot& o = offsets[k];
            // The slot identifies the fire across ticks, so when damage grows the burning ones
            // play on and only the added ones start.
            const std::pair<std::uint32_t, std::uint8_t> key{unit.id, o.slot};
            wanted_damage_.push_back(key);
            auto it = damage.find(key);
            if (it == damage.end()) {
                // The slot also picks the image: slot 3 burns with 450 + 3 = 453.
                auto t = Track::start(data, static_cast<std::uint16_t>(FIRE_IMAGE + o.slot), SLOT_INITIAL, 0);
                if (!t) continue;
                it = damage.emplace(key, std::tuple{std::move(*t), std::int32_t{o.x}, std::int32_t{o.y}}).first;
            }
            tick_quiet(std::get<0>(it->second), data, d, spawns_);
        }
    }
    std::sort(wanted_damage_.begin(), wanted_damage_.end());
    // Fires go out at once when a repair lifts the ratio over a threshold, or when the building
    // dies.
    std::erase_if(damage, [&](const auto& e) { return !wanted(wanted_damage_, e.first); });
}

// Keeps one track for each unfinished building of a Vare player, from the first tick it is seen
// until it is completed or dead.
void Animator::construction_step(const sim::World& world, std::uint32_t& c) {
    const GameData& data = *world.game_data;
    sorted_ids_.clear();
    for (const sim::SimUnit& unit : world.units) {
        if (!unit.alive || unit.completed || !is_building(data, unit.unit_type)) continue;
        const std::uint16_t image = data.units[unit.unit_type].construction_image;
        // Image 0 means there is nothing to play. The owner is checked against the player list
        // before it is used as an index.
        if (image == 0 || unit.owner >= world.players.size() || world.players[unit.owner].race != sim::Race::Vare)
            continue;
        if (std::find(MORPHED_BUILDINGS.begin(), MORPHED_BUILDINGS.end(), unit.unit_type) != MORPHED_BUILDINGS.end())
            continue;
        sorted_ids_.push_back(unit.id);
        auto it = construction.find(unit.id);
        if (it == construction.end()) {
            auto t = Track::start(data, image, SLOT_INITIAL, 0);
            if (!t) continue;
            it = construction.emplace(unit.id, std::move(*t)).first;
        }
        tick_quiet(it->second, data, c, spawns_);
    }
    std::sort(sorted_ids_.begin(), sorted_ids_.end());
    // A completed building was skipped above and is therefore not in sorted_ids_, which is how its
    // track ends.
    std::erase_if(construction, [&](const auto& e) { return !wanted(sorted_ids_, e.first); });
}

// Runs the working script of buildings that produce, research or upgrade, and owns the overlays
// that script spawns. The state lives as long as the work does.
void Animator::work_step(const sim::World& world, std::uint32_t& w) {
    const GameData& data = *world.game_data;
    wanted_ids_.clear();
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& unit = world.units[i];
        if (!unit.alive || !unit.completed || unit.lifted || !is_building(data, unit.unit_type)) continue;
        if (unit.production_queue.empty() && !unit.order.is<sim::Order::Research>() &&
            !unit.order.is<sim::Order::Upgrade>())
            continue;
        // The index is kept so that the second loop reaches the unit without searching the World
        // again.
        wanted_ids_.emplace_back(unit.id, i);
    }
    // Sorted by id for the lookups below; the ticks follow the unit list.
    sorted_ids_.clear();
    for (const auto& [id, index] : wanted_ids_) sorted_ids_.push_back(id);
    std::sort(sorted_ids_.begin(), sorted_ids_.end());
    // Erasing before the ticks takes an idle building's overlays with it, and the next job starts
    // the script from its beginning.
    std::erase_if(work, [&](const auto& e) { return !wanted(sorted_ids_, e.first); });
    for (const auto& [id, index] : wanted_ids_) {
        const sim::SimUnit& unit = world.units[index];
        auto it = work.find(id);
        if (it == work.end()) {
            const auto image = unit_image(data, unit.unit_type);
            if (!image) continue;
            auto t = Track::start(data, *image, SLOT_WORKING, 0);
            if (!t) continue;
            it = work.emplace(id, WorkState{std::move(*t), {}}).first;
        }
        WorkState& state = it->second;
        spawns_.clear();
        state.track.tick_into(data, 0, w, spawns_);
        // The spawns must be used up here, because tick_quiet below clears the same list. New
        // overlays go to the back, so the cap at the end of the loop cuts the oldest, and they get
        // their first tick in this same step.
        for (const Track::Spawn& sp : spawns_)
            if (auto t = Track::start(data, sp.image, SLOT_INITIAL, 0))
                state.overlays.push_back(WorkOverlay{std::move(*t), sp.x, sp.y});
        const std::int32_t px = to_px(unit.x), py = to_px(unit.y);
        // Only the building's own script is heard, at the building's position; tick_quiet drops
        // the sounds of the overlays.
        for (const std::uint16_t sound : state.track.sounds) sounds.push_back(PositionalSound{px, sound, py});
        state.track.sounds.clear();
        state.track.weapons.clear();
        for (WorkOverlay& o : state.overlays) tick_quiet(o.track, data, w, spawns_);
        // Ended overlays are never drawn again.
        std::erase_if(state.overlays, [](const WorkOverlay& o) { return o.track.script.ended; });
        // A looping work script would otherwise grow the list for a whole research, every entry
        // ticked every tick.
        if (state.overlays.size() > WORK_OVERLAY_CAP)
            state.overlays.erase(state.overlays.begin(),
                                 state.overlays.end() - static_cast<std::ptrdiff_t>(WORK_OVERLAY_CAP));
    }
}

}  // namespace vornakel::unit_anim
