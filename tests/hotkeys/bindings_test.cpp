// The default binding table, the key-binding file and its loader and writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/hotkeys_file.hpp"
#include "fixtures/temp_dir.hpp"
#include "hotkey_data.hpp"

namespace vornakel {
namespace {

namespace fs = std::filesystem;
using fixtures::HotkeysFile;

// A file of these codes, changed by `tweak`.
Bytes hk(std::vector<std::uint16_t> codes, const std::function<void(HotkeysFile&)>& tweak = {}) {
    // Entry i of the codes belongs to action i. The tweak runs after the codes are in and before
    // the bytes are built, so a case can contradict them, for example by setting n to 2 for two
    // codes, whose highest action id is 1.
    HotkeysFile f;
    f.codes = std::move(codes);
    // Calling an empty std::function throws, and most callers pass no tweak.
    if (tweak)
        tweak(f);
    return hotkeys_bin(f);
}

unsigned mode_of(const fs::path& p) {
    // Zeroed first, so a failed stat, which only records a failure here, yields mode 0 and not
    // stack garbage.
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file-type bits, so files and folders compare directly with plain
    // permission values.
    return st.st_mode & 0777;
}

ActionDef action(std::string key, std::uint16_t code) {
    ActionDef a;
    a.label = "action";
    a.default_text = std::move(key);
    a.default_code = code;
    return a;
}

TEST(KeyBindings, TheDefaultTableRunsToTheHighestActionId) {
    HotkeyData hk;
    // The ids are out of order and have gaps: the table's length comes from the highest id, 5,
    // plus one for action 0, not from the three entries.
    hk.actions = {{2, action("b", 'b')}, {5, action("1", '1')}, {4, action("", 0)}};
    const Bindings t = hk.default_bindings();
    // Has to stop the test on failure, because the lines below index up to 5.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[2], (KeyBind{U'b', 98}));
    EXPECT_EQ(t[5], (KeyBind{U'1', 49}));
    for (std::size_t i : {0u, 1u, 3u, 4u})  // 4: an empty default key
        EXPECT_FALSE(t[i].has_value()) << i;

    // U+00E9 takes two bytes in UTF-8. The bind must hold the decoded character, not the first
    // byte 0xC3.
    hk.actions = {{0, action("\xC3\xA9", 0xE9)}};  // a key that is no ASCII character stays whole
    EXPECT_EQ(hk.default_bindings(), (Bindings{KeyBind{U'\u00E9', 0xE9}}));
    // With no actions the highest id counts as 0, which leaves one unbound entry.
    EXPECT_EQ(HotkeyData{}.default_bindings(), Bindings(1));
}

// Actions 0 to 3: unbound, "b", the digit "1", "m".
const Bindings DEFAULTS = {std::nullopt, KeyBind{U'b', 98}, KeyBind{U'1', 49}, KeyBind{U'm', 109}};

TEST(KeyBindings, TheFileIsLaidOverTheDefaultsOrRefusedWhole) {
    struct Case {
        const char* name;
        Bytes file;
        std::optional<Bindings> expected;  // nothing: refused
    };
    // Ids run from 0, so n = 4096 means 4097 codes. Only action 3 is bound; the zeros unbind
    // actions 0 to 2, and the entries past the four defaults are dropped.
    const auto n4096 = [] {
        std::vector<std::uint16_t> codes(4097, 0);
        codes[3] = 'q';
        return hk(codes);
    }();
    // The flip is made on the finished bytes, unlike a tweak, so nothing else in the file is
    // adjusted to the new code.
    Bytes flipped_code = hk({0, 'x'});
    flipped_code[10] ^= 0x01;
    // A letter code (65 to 90, 97 to 122) is accepted for any action; the bind shows the
    // upper-case character but keeps the code, so 97 gives 'A' with 97. 0 unbinds. Another code
    // passes only where it equals that action's own default: 49 is fine for action 2 and refuses
    // the file for action 3. The rule holds for entries beyond the defaults too, although accepted
    // ones are ignored there. Defaults the file does not reach are copied untouched, lower-case
    // character included.
    const Case cases[] = {
        {"one code, 42 bytes", hk({'a'}),
         Bindings{KeyBind{U'A', 97}, DEFAULTS[1], DEFAULTS[2], DEFAULTS[3]}},
        {"upper-case letters stay", hk({'Z', 'B'}),
         Bindings{KeyBind{U'Z', 90}, KeyBind{U'B', 66}, DEFAULTS[2], DEFAULTS[3]}},
        {"a short file overlays its own entries", hk({0, 'z'}),
         Bindings{std::nullopt, KeyBind{U'Z', 122}, DEFAULTS[2], DEFAULTS[3]}},
        {"0 unbinds, a saved non-letter default stays", hk({0, 0, '1', 'm'}),
         Bindings{std::nullopt, std::nullopt, DEFAULTS[2], KeyBind{U'M', 109}}},
        {"extra entries are ignored", hk({'a', 'b', 'c', 'd', 'e', 'f'}),
         Bindings{KeyBind{U'A', 97}, KeyBind{U'B', 98}, KeyBind{U'C', 99}, KeyBind{U'D', 100}}},
        {"n = 4096 at 8,234 bytes", n4096,
         Bindings{std::nullopt, std::nullopt, std::nullopt, KeyBind{U'Q', 113}}},
        {"40 bytes: no code", hk({}, [](HotkeysFile& f) { f.n = 0; }), std::nullopt},
        {"code 49 where it is no default", hk({0, 0, 0, '1'}), std::nullopt},
        {"code 49 on an unbound default", hk({'1'}), std::nullopt},
        {"code 49 beyond the defaults", hk({0, 0, 0, 0, '1'}), std::nullopt},
        {"code 64 ('@')", hk({'@'}), std::nullopt},
        {"code 91 ('[')", hk({'['}), std::nullopt},
        {"code 96 ('`')", hk({'`'}), std::nullopt},
        {"code 123 ('{')", hk({'{'}), std::nullopt},
        {"n = 4097", hk(std::vector<std::uint16_t>(4098, 0)), std::nullopt},
        {"n above the codes", hk({'a', 'b'}, [](HotkeysFile& f) { f.n = 2; }), std::nullopt},
        {"n below the codes", hk({'a', 'b'}, [](HotkeysFile& f) { f.n = 0; }), std::nullopt},
        {"an odd byte after the codes", hk({'a'}, [](HotkeysFile& f) { f.trailing = {0}; }), std::nullopt},
        {"wrong magic", hk({'a'}, [](HotkeysFile& f) { f.magic = "VKHL"; }), std::nullopt},
        {"version 2", hk({'a'}, [](HotkeysFile& f) { f.version = 2; }), std::nullopt},
        {"version 0", hk({'a'}, [](HotkeysFile& f) { f.version = 0; }), std::nullopt},
        {"bad digest", hk({'a'}, [](HotkeysFile& f) { f.bad_digest = true; }), std::nullopt},
        {"a flipped code byte", flipped_code, std::nullopt},
        {"39 bytes", Bytes(39, 0), std::nullopt},
    };
    // A file is 40 bytes plus two per code: 40 + 2 * 1 = 42 and 40 + 2 * 4097 = 8234. These checks
    // pick cases by index, so a row inserted above the seventh shifts what they measure.
    EXPECT_EQ(cases[0].file.size(), 42u);
    EXPECT_EQ(n4096.size(), 8234u);
    EXPECT_EQ(cases[6].file.size(), 40u);
    for (const Case& c : cases)
        EXPECT_EQ(hotkey_data::read_bindings(c.file, DEFAULTS), c.expected) << c.name;

    // Any one flipped byte of a good file refuses it.
    const Bytes good = hk({'a', 0, '1', 'k'});
    // Without this the loop below would also pass on a file refused for some other reason.
    ASSERT_TRUE(hotkey_data::read_bindings(good, DEFAULTS).has_value());
    for (std::size_t i = 0; i < good.size(); ++i) {
        // A fresh copy each round keeps exactly one byte different from the good file.
        Bytes b = good;
        // The changed byte can still look valid: 'a' (0x61) becomes 'q' (0x71), a letter that the
        // code rule alone would accept.
        b[i] ^= 0x10;
        EXPECT_FALSE(hotkey_data::read_bindings(b, DEFAULTS).has_value()) << "byte " << i;
    }
}

TEST(KeyBindings, TheLoaderReadsOnlyFilesOfAcceptedSizes) {
    fixtures::TempDir dir;
    // Only action 0 is replaced; the other three show that a loaded file is still laid over the
    // defaults passed in.
    const Bindings one_code = {KeyBind{U'A', 97}, DEFAULTS[1], DEFAULTS[2], DEFAULTS[3]};
    struct Case {
        const char* name;
        std::optional<Bytes> file;  // nothing: no file
        Bindings expected;
    };
    Bytes padded = hk({'a'});
    // Appends zero bytes to a good 42-byte file until it is one byte over 65,536.
    padded.resize(65537);
    const Case cases[] = {
        {"42 bytes", hk({'a'}), one_code},
        {"no file", std::nullopt, DEFAULTS},
        {"39 bytes", Bytes(39, 'x'), DEFAULTS},
        {"40 bytes", hk({}, [](HotkeysFile& f) { f.n = 0; }), DEFAULTS},
        {"65,537 bytes", padded, DEFAULTS},
        {"refused", hk({'a'}, [](HotkeysFile& f) { f.bad_digest = true; }), DEFAULTS},
    };
    for (const Case& c : cases) {
        const fs::path path = dir.path() / "hotkeys.bin";
        // All cases share one path, so the previous case's file must go or "no file" would read
        // it. Removing a path that does not exist is no error.
        fs::remove(path);
        if (c.file)
            dir.write("hotkeys.bin", *c.file);
        EXPECT_EQ(hotkey_data::load_bindings_from(path, DEFAULTS), c.expected) << c.name;
    }
    // A missing path, like a missing or refused file, gives the defaults back and no error.
    EXPECT_EQ(hotkey_data::load_bindings_from(std::nullopt, DEFAULTS), DEFAULTS);
    EXPECT_EQ(hotkey_data::load_bindings_from(dir.path(), DEFAULTS), DEFAULTS);  // a folder
}

TEST(KeyBindings, TheStartUpLoaderReadsTheDataRootsFile) {
    fixtures::TempDir dir;
    // Must be on disk before the load; the variable set next points the loader at this folder.
    dir.write("hotkeys.bin", hk({'q'}));
    ::setenv("VORNAKEL_SAVES", dir.path().c_str(), 1);
    // Read while the variable is set and compared after it is cleared, so later tests in this
    // process do not inherit the folder.
    const Bindings loaded = hotkey_data::load_bindings();
    ::unsetenv("VORNAKEL_SAVES");
    // Nothing in this program stores panel data: one unbound default entry, replaced.
    EXPECT_EQ(loaded, (Bindings{KeyBind{U'Q', 113}}));
}

TEST(KeyBindings, SaveThenLoadRoundTripsIntoAnOwnerOnlyFile) {
    fixtures::TempDir dir;
    // Neither "new" nor "root" exists yet, so the save has to create both levels.
    const fs::path path = dir.path() / "new" / "root" / "hotkeys.bin";
    const Bindings table = {KeyBind{U'b', 98}, std::nullopt, KeyBind{U'1', 49}, KeyBind{U'M', 109}, std::nullopt,
                            KeyBind{U'Z', 122}};
    ASSERT_TRUE(hotkey_data::save_bindings(path, table).has_value());
    // Six entries, the unbound ones included, since an entry's position is its action id: 40 + 2 *
    // 6 = 52.
    EXPECT_EQ(fs::file_size(path), 52u);
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(mode_of(path.parent_path()), 0700u);
    EXPECT_EQ(mode_of(path.parent_path().parent_path()), 0700u);
    // Neither spelling of a temporary name may remain beside the finished file.
    EXPECT_FALSE(fs::exists(dir.path() / "new" / "root" / "hotkeys.bin.tmp"));
    EXPECT_FALSE(fs::exists(dir.path() / "new" / "root" / "hotkeys.tmp"));

    // Letters come back upper case; the digit is kept because it is that action's default.
    const Bindings defaults = {std::nullopt, KeyBind{U'x', 120}, KeyBind{U'1', 49}, std::nullopt, std::nullopt,
                               std::nullopt, KeyBind{U'w', 119}};
    // Entry 1 was saved unbound and stays so in spite of its default 'x', while entry 6 lies past
    // the six saved codes and falls back to 'w' in lower case.
    const Bindings expected = {KeyBind{U'B', 98}, std::nullopt,     KeyBind{U'1', 49},  KeyBind{U'M', 109},
                               std::nullopt,      KeyBind{U'Z', 122}, KeyBind{U'w', 119}};
    EXPECT_EQ(hotkey_data::load_bindings_from(path, defaults), expected);

    // A second save replaces the file and keeps it owner-only; an empty table still makes a
    // readable file.
    ASSERT_TRUE(hotkey_data::save_bindings(path, {}).has_value());
    // A file with no code at all is refused on reading, so the empty table is written as one code:
    // 40 + 2 = 42. That code is 0 and unbinds action 0 only; the rest come from the defaults.
    EXPECT_EQ(fs::file_size(path), 42u);
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(hotkey_data::load_bindings_from(path, defaults),
              (Bindings{std::nullopt, defaults[1], defaults[2], std::nullopt, std::nullopt, std::nullopt, defaults[6]}));
}

TEST(KeyBindings, ASaveThatCannotMakeItsFolderChangesNothing) {
    fixtures::TempDir dir;
    // A regular file stands where the save needs a parent folder, so creating that folder must
    // fail.
    const fs::path blocker = dir.write("data", std::string_view("a file where a folder should be"));
    const auto saved = hotkey_data::save_bindings(blocker / "hotkeys.bin", Bindings{KeyBind{U'A', 97}});
    ASSERT_FALSE(saved.has_value());
    // The error names the folder that could not be made, not the hotkeys.bin below it.
    EXPECT_EQ(saved.error().path, blocker.string());
    // The blocking text is 31 characters long, so an unchanged size shows that it was not
    // truncated or replaced.
    EXPECT_EQ(fs::file_size(blocker), 31u);
}

}  // namespace
}  // namespace vornakel
