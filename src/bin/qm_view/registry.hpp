// The player-ID registry's list as it is shown: the window of rows around the cursor and the
// four buttons with their enabled states.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app.hpp"

namespace qm_view {

// The first visible row for a cursor: it stays the last visible row once it reaches 6.
std::uint64_t registry_top(std::uint64_t cursor);
// The visible rows of the names, the cursor's highlighted.
std::vector<GlueRow> registry_rows(std::span<const std::string> names, std::uint64_t cursor);
// "New ID", "Delete", "Ok", "Cancel"; Delete and Ok only with a profile.
std::vector<GlueButton> registry_buttons(std::size_t profiles);
// The new-ID dialog's Ok: the name without its trailing white space is a valid one.
bool registry_name_acceptable(std::string_view typed);

}  // namespace qm_view
