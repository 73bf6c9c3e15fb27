// Render calibration fixtures: a stored per-pixel, per-channel signed correction of one known
// capture, read from "<id>.vkal" and checked before use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel {

// Three signed samples per pixel (red, green, blue), rows from the top.
struct CalibrationFixture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::int16_t> samples;
};

namespace calibration {

inline constexpr std::uint64_t MAX_FILE_SIZE = 64'000'000;
inline constexpr std::uint32_t MAX_SIDE = 10'000;
inline constexpr std::size_t HEADER_SIZE = 17;
inline constexpr std::size_t DIGEST_SIZE = 32;

// Whether `id` is one of the known capture ids (exact text).
bool known_id(std::string_view id);

// The folder fixtures are read from: "VK_CALIBRATION_DIR" as given, else "fixtures/calibration"
// below the source folder.
std::filesystem::path fixture_folder();

// A fixture file's bytes, checked: magic, sizes, digest, the zlib stream and its exact length.
// Allocates nothing but the samples.
std::optional<CalibrationFixture> parse(ByteSpan bytes);

// The fixture of capture `id` in `folder`; nothing for an unknown id (the folder is not looked
// at), a missing, unreadable or oversized file, or bytes parse refuses.
std::optional<CalibrationFixture> load_from(const std::filesystem::path& folder, std::string_view id);
// The same in fixture_folder().
std::optional<CalibrationFixture> load(std::string_view id);

}  // namespace calibration

}  // namespace vornakel
