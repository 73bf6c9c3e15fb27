// Commands whose mechanics come with the production, construction, transport and ability
// work. Until then each refuses as Unsupported, records nothing and changes nothing.
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {
std::expected<void, SimError> not_yet() { return std::unexpected(SimError::Unsupported); }
}  // namespace

// FIXME: every command below is a placeholder until its mechanics are built.
std::expected<void, SimError> World::unload_unit(std::uint32_t, std::uint32_t) { return not_yet(); }
std::expected<void, SimError> World::set_cloak(std::uint32_t, bool) { return not_yet(); }
std::expected<void, SimError> World::shield_battery(std::uint32_t, std::uint32_t) { return not_yet(); }

}  // namespace vornakel::sim
