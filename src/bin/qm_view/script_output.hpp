// Where the scripted runs write: VK_WALK_DIR as given (empty included), else a folder of the kind's
// name under "script-output" below the per-user data root, never a shared temporary folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "retail_discovery.hpp"

namespace qm_view {

std::filesystem::path script_output_folder(const vornakel::Env& env, std::string_view kind);

}  // namespace qm_view
