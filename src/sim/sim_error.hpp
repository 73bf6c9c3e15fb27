// The one error type of the World's commands.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace vornakel::sim {

// The one error of every World command; its display text is the variant name.
enum class SimError : std::uint8_t {
    BadUnit = 0,
    BadOwner,
    NotEnoughMinerals,
    NotEnoughGas,
    NotEnoughSupply,
    MissingRequirements,
    MissingTech,
    ProducerBusy,
    QueueFull,
    InvalidTarget,
    OutOfRange,
    NotEnoughEnergy,
    Unpowered,
    Unsupported,
};
std::string_view to_string(SimError e);
std::ostream& operator<<(std::ostream& os, SimError e);

}  // namespace vornakel::sim
