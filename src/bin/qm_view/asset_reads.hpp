// Whole-file reads of the start-up stages from the asset folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "core/bytes.hpp"
#include "core/files.hpp"

namespace qm_view {

// Regular files only, so that a FIFO or device named like an asset cannot block start-up; a file
// larger than `cap` is refused before anything is allocated.
std::expected<vornakel::Bytes, vornakel::FileError> read_asset(const std::filesystem::path& path,
                                                               std::uint64_t cap);

}  // namespace qm_view
