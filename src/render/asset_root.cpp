/*
 * Looks for the assets directory in the environment, then the source tree, then the working
 * directory.
 */
#include <cstdlib>
#include <system_error>

#include "core/utf8.hpp"
#include "render.hpp"

namespace vornakel::render {

std::filesystem::path asset_root() {
    if (const char* env = std::getenv("VORNAKEL_ASSETS"); env != nullptr && is_valid_utf8(env))
        return std::filesystem::path(env);
#ifdef VK_SOURCE_DIR
    // With an error code, a failed directory check falls through instead of throwing.
    std::error_code ec;
    std::filesystem::path built = std::filesystem::path(VK_SOURCE_DIR) / "assets";
    if (std::filesystem::is_directory(built, ec))
        return built;
#endif
    return std::filesystem::path("assets");
}

}  // namespace vornakel::render
