#include "sim/workers.hpp"

namespace vornakel::sim {

// FIXME: the worker orders. Until they exist a worker given one of them stands still.

void World::order_gather(std::size_t index, std::uint32_t resource) {
    (void)index;
    (void)resource;
}

void World::order_return(std::size_t index, std::uint32_t depot) {
    (void)index;
    (void)depot;
}

void World::order_build(std::size_t index, std::uint16_t unit_type, std::int32_t x,
                        std::int32_t y) {
    (void)index;
    (void)unit_type;
    (void)x;
    (void)y;
}

void World::order_repair(std::size_t index, std::uint32_t target) {
    (void)index;
    (void)target;
}

void World::order_construct(std::size_t index, std::uint32_t building) {
    (void)index;
    (void)building;
}

}  // namespace vornakel::sim
