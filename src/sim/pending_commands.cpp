// Commands whose mechanics come with the production, construction, transport and ability
// work. Until then each refuses as Unsupported, records nothing and changes nothing.
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {
std::expected<void, SimError> not_yet() { return std::unexpected(SimError::Unsupported); }
}  // namespace

// FIXME: every command below is a placeholder until its mechanics are built.
std::expected<void, SimError> World::build_addon(std::uint32_t, std::uint16_t) { return not_yet(); }
std::expected<void, SimError> World::cancel_construction_unrecorded(std::uint32_t) { return not_yet(); }
std::expected<void, SimError> World::cancel_addon_unrecorded(std::uint32_t) { return not_yet(); }

}  // namespace vornakel::sim
