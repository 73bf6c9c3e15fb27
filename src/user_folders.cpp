/*
 * Turns the environment into the paths of per-user files. save_dirs picks the root, data_root
 * steps back from the saves folder to that root, and the path functions append a fixed file name
 * to it. input_language_tag stands apart and works on a locale string alone.
 */
#include "user_folders.hpp"

namespace vornakel {
namespace {

// The folder holding the saves folder: the data root itself.
std::optional<std::filesystem::path> data_root(const Env& env) {
    // A root of /srv/game gives /srv/game/saves here and /srv/game as the answer; going through
    // save_dirs keeps both in step.
    const std::filesystem::path saves = save_dirs(env).saves;
    if (!saves.has_filename())
        return std::nullopt;
    return saves.parent_path();
}

}  // namespace

SaveDirs save_dirs(const Env& env) {
    // The argument of value_or is evaluated in either case, so the cache root is computed even
    // when the variable is set.
    const std::filesystem::path root = env.utf8("VORNAKEL_SAVES")
                                           .transform([](std::string s) {
                                               return std::filesystem::path(std::move(s));
                                           })
                                           .value_or(retail::user_cache_root(env));
    return {root / "saves", root / "replays"};
}

std::optional<std::filesystem::path> profile_save_path(const Env& env) {
    return data_root(env).transform([](const auto& root) { return root / "profiles.bin"; });
}

std::optional<std::filesystem::path> hotkey_save_path(const Env& env) {
    return data_root(env).transform([](const auto& root) { return root / "hotkeys.bin"; });
}

std::optional<std::filesystem::path> legacy_progress_path(const Env& env) {
    return data_root(env).transform([](const auto& root) { return root / "campaign.bin"; });
}

std::filesystem::path saved_locale_path(const Env& env) {
    if (auto root = data_root(env))
        return *root / "locale.txt";
    return retail::user_cache_root(env) / "locale.txt";
}

std::string input_language_tag(std::string_view locale) {
    // Two characters, not two bytes: a multi-byte first character stays whole.
    std::size_t end = 0;
    // For the bytes C3 A9 61 62 the end moves to 2, then to 3, so three bytes are kept.
    for (int n = 0; n < 2 && end < locale.size(); ++n) {
        ++end;
        while (end < locale.size() && (static_cast<unsigned char>(locale[end]) & 0xC0) == 0x80)
            ++end;
    }
    std::string tag(locale.substr(0, end));
    // Bytes of multi-byte characters lie outside a to z and pass unchanged.
    for (char& c : tag)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return tag;
}

}  // namespace vornakel
