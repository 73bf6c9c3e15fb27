// What the viewer remembers of other players' buildings under the fog of war: a copy of each as
// it was last seen, spliced into the World's unit list while a match frame draws, so every
// drawing step shows the copies like units, and taken out again before the frame ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/world.hpp"

namespace qm_view {

struct App;

// The viewer's slot as the World names owners; an observer beyond 255 matches no owner.
constexpr std::uint8_t viewer_slot(std::uint64_t local_player) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(local_player, 255));
}

struct FogMemory {
    // The last seen state of each remembered building, by unit id.
    std::unordered_map<std::uint32_t, vornakel::sim::SimUnit> copies;
    // During a frame: (index, live unit) for every copy standing in the World in its unit's
    // place; empty between frames.
    std::vector<std::pair<std::size_t, vornakel::sim::SimUnit>> swaps;
    // During a frame: copies of gone buildings appended at the end of the unit list.
    std::size_t ghosts = 0;

    void clear() {
        copies.clear();
        swaps.clear();
        ghosts = 0;
    }
};

// Copies the other players' alive buildings the viewer sees now (a copy is cloned again only
// when its unit changed) and drops the copies the viewer can tell are out of date. True when
// the set of remembered ids changed.
bool refresh_fog_memory(FogMemory& memory, const vornakel::sim::World& world, std::uint64_t local_player);

// Puts every copy whose unit the viewer does not see into the World: in the unit's place when
// it is still alive, else at the end of the unit list. Only while fog applies.
void splice_fog_memory(FogMemory& memory, vornakel::sim::World& world, std::uint64_t local_player);

// Gives the World its unit list back exactly as it was before the splice; nothing when nothing
// was spliced.
void restore_fog_memory(FogMemory& memory, vornakel::sim::World& world) noexcept;

// The splice of one match frame: refresh and splice at `splice`, restore at `restore` or, on
// any other way out (an exception from a drawing step included), when the guard goes away.
// A World left holding copies would change the state hash and split a network game.
class FogSplice {
public:
    explicit FogSplice(App& app) : app_(app) {}
    ~FogSplice() { restore(); }
    FogSplice(const FogSplice&) = delete;
    FogSplice& operator=(const FogSplice&) = delete;

    // Refreshes the memory (also with the fog off) and, when fog applies, splices it in.
    void splice();
    void restore() noexcept;

private:
    App& app_;
};

}  // namespace qm_view
