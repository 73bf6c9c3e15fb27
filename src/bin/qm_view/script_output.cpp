/*
 * Picks the folder for a run's output; when VK_WALK_DIR is set, kind has no effect and different
 * kinds share it.
 */
#include "script_output.hpp"

#include <string>
#include <utility>

#include "user_folders.hpp"

namespace qm_view {

std::filesystem::path script_output_folder(const vornakel::Env& env, std::string_view kind) {
    if (auto walk = env.utf8("VK_WALK_DIR"))
        return std::filesystem::path(std::move(*walk));
    return vornakel::save_dirs(env).saves.parent_path() / "script-output" / kind;
}

}  // namespace qm_view
