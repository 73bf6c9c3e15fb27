// The per-user folders and files, and the language tag of the text fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "user_folders.hpp"

namespace vornakel {
namespace {

// Each row turns a small map into an environment and checks every path built from it.
// VORNAKEL_SAVES is used as the data root itself, while XDG_CACHE_HOME gets "vornakel" below it
// and HOME gets ".cache/vornakel". They are tried in that order. A set but empty VORNAKEL_SAVES
// still wins over HOME and gives bare relative names, whereas one that is not UTF-8 counts as
// absent, so "/srv/\xFF" with XDG_CACHE_HOME "/c" ends in "/c/vornakel".
TEST(UserFolders, PathsFollowTheDataRoot) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string saves, replays, profiles, hotkeys, locale;
    };
    const Case cases[] = {
        {"VORNAKEL_SAVES",
         {{"VORNAKEL_SAVES", "/srv/vk"}, {"XDG_CACHE_HOME", "/c"}},
         "/srv/vk/saves",
         "/srv/vk/replays",
         "/srv/vk/profiles.bin",
         "/srv/vk/hotkeys.bin",
         "/srv/vk/locale.txt"},
        {"VORNAKEL_SAVES with a trailing slash",
         {{"VORNAKEL_SAVES", "/srv/vk/"}},
         "/srv/vk/saves",
         "/srv/vk/replays",
         "/srv/vk/profiles.bin",
         "/srv/vk/hotkeys.bin",
         "/srv/vk/locale.txt"},
        {"relative VORNAKEL_SAVES",
         {{"VORNAKEL_SAVES", "vk"}},
         "vk/saves",
         "vk/replays",
         "vk/profiles.bin",
         "vk/hotkeys.bin",
         "vk/locale.txt"},
        {"empty VORNAKEL_SAVES is the working folder",
         {{"VORNAKEL_SAVES", ""}, {"HOME", "/h"}},
         "saves",
         "replays",
         "profiles.bin",
         "hotkeys.bin",
         "locale.txt"},
        {"non-UTF-8 VORNAKEL_SAVES is ignored",
         {{"VORNAKEL_SAVES", "/srv/\xFF"}, {"XDG_CACHE_HOME", "/c"}},
         "/c/vornakel/saves",
         "/c/vornakel/replays",
         "/c/vornakel/profiles.bin",
         "/c/vornakel/hotkeys.bin",
         "/c/vornakel/locale.txt"},
        {"XDG_CACHE_HOME",
         {{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}},
         "/c/vornakel/saves",
         "/c/vornakel/replays",
         "/c/vornakel/profiles.bin",
         "/c/vornakel/hotkeys.bin",
         "/c/vornakel/locale.txt"},
        {"HOME",
         {{"HOME", "/h"}},
         "/h/.cache/vornakel/saves",
         "/h/.cache/vornakel/replays",
         "/h/.cache/vornakel/profiles.bin",
         "/h/.cache/vornakel/hotkeys.bin",
         "/h/.cache/vornakel/locale.txt"},
        {"VORNAKEL_SAVES is the root folder",
         {{"VORNAKEL_SAVES", "/"}},
         "/saves",
         "/replays",
         "/profiles.bin",
         "/hotkeys.bin",
         "/locale.txt"},
    };
    for (const Case& c : cases) {
        const Env env = Env::from(c.env);
        const SaveDirs dirs = save_dirs(env);
        EXPECT_EQ(dirs.saves.string(), c.saves) << c.name;
        EXPECT_EQ(dirs.replays.string(), c.replays) << c.name;
        // The profile, hotkey and legacy paths are optional. The "(none)" stand-by turns an absent
        // path into an ordinary mismatch, so the remaining rows still run.
        EXPECT_EQ(profile_save_path(env).value_or("(none)").string(), c.profiles) << c.name;
        EXPECT_EQ(hotkey_save_path(env).value_or("(none)").string(), c.hotkeys) << c.name;
        EXPECT_EQ(saved_locale_path(env).string(), c.locale) << c.name;
        // 11 is the length of "hotkeys.bin", so the cut leaves the folder with its separator:
        // "/srv/vk/hotkeys.bin" becomes "/srv/vk/" and then "/srv/vk/campaign.bin". With an empty
        // root nothing is left in front and the result is "campaign.bin". A renamed hotkey file
        // needs a new length here.
        const std::string legacy = c.hotkeys.substr(0, c.hotkeys.size() - 11) + "campaign.bin";
        EXPECT_EQ(legacy_progress_path(env).value_or("(none)").string(), legacy) << c.name;
    }
    // Neither variable usable: below the temporary folder.
    const Env bare = Env::from({});
    // The expected value is computed, because the temporary folder differs between machines.
    EXPECT_EQ(save_dirs(bare).saves, std::filesystem::temp_directory_path() / "vornakel/saves");
}

// Guards against caching: a path helper that remembered its first answer would still return "/one"
// after the change.
TEST(UserFolders, EveryCallReadsTheEnvironmentAgain) {
    std::string saves = "/one";
    // The lambda holds `saves` by reference, so assigning to the string changes what the const
    // `env` reports on its next lookup.
    const Env env([&](const std::string& name) -> std::optional<std::string> {
        if (name == "VORNAKEL_SAVES")
            return saves;
        // Every other name is reported as unset, which keeps the real environment of the test
        // machine out of the result.
        return std::nullopt;
    });
    EXPECT_EQ(saved_locale_path(env).string(), "/one/locale.txt");
    saves = "/two";
    EXPECT_EQ(saved_locale_path(env).string(), "/two/locale.txt");
    EXPECT_EQ(save_dirs(env).replays.string(), "/two/replays");
}

// The tag is the first two characters with ASCII letters in upper case, and a shorter locale gives
// a shorter tag. Characters are counted, not bytes: é takes two bytes, so a cut after two bytes
// would lose the "F" in the row with "fr" behind it.
TEST(UserFolders, InputLanguageTag) {
    struct Case {
        std::string locale, tag;
    };
    const Case cases[] = {
        {"enus", "EN"},
        {"zhtw", "ZH"},
        {"d", "D"},
        {"", ""},
        {"Fr", "FR"},
        {"1a2", "1A"},
        {"\xC3\xA9" "fr", "\xC3\xA9" "F"},          // é stays whole and unchanged
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},  // two CJK characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(input_language_tag(c.locale), c.tag) << c.locale;
}

}  // namespace
}  // namespace vornakel
