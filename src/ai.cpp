#include "ai.hpp"

namespace vornakel::ai {

void SimpleAi::update(sim::World&, std::optional<sim::Point> target) {
    ++updates;
    last_target = target;
}

}  // namespace vornakel::ai
