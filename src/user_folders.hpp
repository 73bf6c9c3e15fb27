// Where per-user data lies: the saves and replays folders, the profile, key-binding and locale
// files. Each call reads the environment again, so a changed VORNAKEL_SAVES counts from the next
// call on. Nothing here creates a folder or touches a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "retail_discovery.hpp"

namespace vornakel {

struct SaveDirs {
    std::filesystem::path saves;
    std::filesystem::path replays;
};

// The data root is VORNAKEL_SAVES when set (empty included: the working folder), else the
// per-user cache root; the folders are its "saves" and "replays".
SaveDirs save_dirs(const Env& env);

// "profiles.bin" and "hotkeys.bin" in the parent of the saves folder; nothing only when that
// folder has no parent.
std::optional<std::filesystem::path> profile_save_path(const Env& env);
std::optional<std::filesystem::path> hotkey_save_path(const Env& env);
// The legacy campaign progress file "campaign.bin", in the same folder.
std::optional<std::filesystem::path> legacy_progress_path(const Env& env);

// "locale.txt" in the same folder; in the per-user cache root when the saves folder has no
// parent.
std::filesystem::path saved_locale_path(const Env& env);

// The first two characters of the locale, ASCII letters in upper case ("enus" gives "EN").
std::string input_language_tag(std::string_view locale);

}  // namespace vornakel
