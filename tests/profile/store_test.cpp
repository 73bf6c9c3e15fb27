/*
 * Tests a store of player profiles from its naming rules down to the file on disk. Some cases fill
 * a store in memory through create, write it with to_bytes and expect from_bytes to return an
 * equal one. Others describe a file field by field, spoil one field and expect one particular
 * error for the whole file. An older progress file is read into a book by name, which load merges
 * when it has to start from a fresh store. The load cases work on real files in a temporary
 * directory and check what remains there as well as what is returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/files.hpp"
#include "fixtures/profiles.hpp"
#include "fixtures/temp_dir.hpp"
#include "profile.hpp"

namespace {

namespace fx = vornakel::fixtures;
using namespace vornakel::profile;
using vornakel::Bytes;

// The expected errors pin the order of the checks as well as the rules. Three spaces give Empty
// although they also start with a space, and a space followed by 25 letters gives TooLong although
// the leading space alone would be Invalid. Reordering the checks changes which error a name with
// two faults reports.
TEST(ProfileNames, ValidationInOrder) {
    struct Case {
        std::string name;
        std::optional<ProfileError> error;
    };
    const std::vector<Case> cases = {
        {"Ada", std::nullopt},
        {"Ada Lovelace", std::nullopt},
        {std::string(24, 'x'), std::nullopt},
        {"\xC3\xA9tienne", std::nullopt},
        {"", ProfileError::Empty},
        {"   ", ProfileError::Empty},
        {"\t\u3000", ProfileError::Empty},
        {std::string(25, 'x'), ProfileError::TooLong},
        {" " + std::string(25, 'x'), ProfileError::TooLong},  // length before the leading space
        {" Ada", ProfileError::Invalid},
        {"Ada ", ProfileError::Invalid},
        {"Ada\u00A0", ProfileError::Invalid},
        {"A\x01" "da", ProfileError::Invalid},
        {"A\x7F" "da", ProfileError::Invalid},
        {"A\u0085da", ProfileError::Invalid},
        {"A\u009Fda", ProfileError::Invalid},
        {"A\"da", ProfileError::Invalid},
        {"A*da", ProfileError::Invalid},
        {"A/da", ProfileError::Invalid},
        {"A:da", ProfileError::Invalid},
        {"A<da", ProfileError::Invalid},
        {"A>da", ProfileError::Invalid},
        {"A?da", ProfileError::Invalid},
        {"A\\da", ProfileError::Invalid},
        {"A|da", ProfileError::Invalid},
        {"A\xFF" "da", ProfileError::Invalid},
        {"Ad\xC3", ProfileError::Invalid},
    };
    for (const Case& c : cases) {
        const auto r = validate_name(c.name);
        if (!c.error) {
            EXPECT_TRUE(r) << c.name;
            continue;
        }
        // This has to be an assertion that ends the test, since the next line reads error(), which
        // may be read only when the name was refused.
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), *c.error) << c.name;
    }
}

TEST(ProfileNames, CreateRefusesWithoutChangingTheStore) {
    ProfileStore s;
    ASSERT_EQ(s.create("Ada", 7), 0u);
    s.selected = 0;
    // A full copy to compare with after each refusal, so that a half-added profile or a moved
    // selection shows up as well as a wrong error.
    const ProfileStore before = s;
    struct Case {
        std::string name;
        ProfileError error;
    };
    // "aDA" collides with the stored "Ada" because ASCII letters are compared without regard to
    // case. The other three names fail validation before the question of duplicates can matter.
    for (const Case& c : {Case{" Bob", ProfileError::Invalid}, Case{std::string(25, 'b'), ProfileError::TooLong},
                          Case{"aDA", ProfileError::Exists}, Case{"", ProfileError::Empty}}) {
        const auto r = s.create(c.name, 9);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
        EXPECT_EQ(s, before) << c.name;
    }
    // Letters outside ASCII are not folded: these are two names.
    ASSERT_TRUE(s.create("\xC3\xA9", 1));
    // The two bytes C3 89 are the capital of C3 A9 above, so folding beyond ASCII would turn this
    // call into an Exists refusal.
    EXPECT_TRUE(s.create("\xC3\x89", 1));

    ProfileStore full;
    // p0 to p255 are 256 different valid names, and create returns the index of the new profile,
    // so the last one gives 255. The next name is valid and new too, which leaves the limit as the
    // one reason to refuse it.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(full.create(fmt::format("p{}", i), 1), static_cast<std::size_t>(i));
    const ProfileStore at_limit = full;
    const auto r = full.create("one more", 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ProfileError::Full);
    EXPECT_EQ(full, at_limit);

    const auto made = s.create("Cleo", 1234);
    ASSERT_TRUE(made);
    // A reference into the profiles container, so no profile may be added while p is still in use.
    const Profile& p = s.profiles[*made];
    EXPECT_EQ(p.created, 1234u);
    EXPECT_EQ(p.progress, Progress{});
    EXPECT_EQ(p.stats, ProfileStats{});
    // Creating a profile does not select it: Ada at 0 stays selected although Cleo was added at
    // index 3.
    EXPECT_EQ(s.selected, 0u);
    // find ignores ASCII case as create does, but it does not trim: "Cleo " with a space at the
    // end matches nothing.
    EXPECT_EQ(s.find("cLEO"), made);
    EXPECT_FALSE(s.find("Cleo "));
    EXPECT_EQ(s.names(), (std::vector<std::string>{"Ada", "\xC3\xA9", "\xC3\x89", "Cleo"}));
}

TEST(ProfileNames, TypingIntoTheNameEntry) {
    NameEntry e;
    // A character that cannot stand at its place is dropped and typing goes on. The first space is
    // dropped because the text is still empty, the second is kept after A, and the tab, the bar,
    // U+0085 and the star vanish. That leaves A, space, b and the two bytes of the accented
    // letter.
    for (char32_t c : {U' ', U'A', U' ', U'b', U'\t', U'|', U'\u0085', U'*', U'\u00e9'})
        e.push(c);
    EXPECT_EQ(e.text, "A b\xC3\xA9");

    // The limit counts bytes, and a character goes in whole or not at all. After 23 letters a
    // two-byte character would make 25, so it is dropped entirely. The one-byte y still fits as
    // the 24th, and z is then refused.
    NameEntry full;
    for (int i = 0; i < 23; ++i)
        full.push(U'x');
    full.push(U'\u00e9');  // two bytes: 25 in all
    EXPECT_EQ(full.text, std::string(23, 'x'));
    full.push(U'y');
    full.push(U'z');
    EXPECT_EQ(full.text, std::string(23, 'x') + "y");
    // Neither a surrogate nor a value above 0x10FFFF has a UTF-8 encoding, so both must leave the
    // text untouched rather than put bytes in it that validate_name would refuse.
    NameEntry surrogate;
    surrogate.push(0xD800);
    surrogate.push(0x110000);
    EXPECT_EQ(surrogate.text, "");
}

TEST(ProfileStats, FromSliceKeepsSixteen) {
    std::vector<std::uint64_t> twenty(20);
    for (std::size_t i = 0; i < twenty.size(); ++i)
        twenty[i] = i + 1;
    // The input holds 1 to 20, so each counter shows which position it came from: Games is
    // position 0 with 1, TimePlayed is position 15 with 16, and 17 to 20 are dropped.
    const auto a = ProfileStats::from_slice(twenty);
    EXPECT_EQ(a[ProfileStats::Games], 1u);
    EXPECT_EQ(a[ProfileStats::TimePlayed], 16u);
    // A short input fills from the front: 7 lands in Losses at position 2, and the 13 counters
    // after it must be zero.
    const auto b = ProfileStats::from_slice(std::vector<std::uint64_t>{5, 6, 7});
    EXPECT_EQ(b[ProfileStats::Losses], 7u);
    for (std::size_t i = 3; i < 16; ++i)
        EXPECT_EQ(b.counters[i], 0u) << i;
}

// The store that the round trip and load tests share. Its values sit in different profiles and
// fields, so a value written to the wrong place makes the comparison fail. A change to the names,
// their order or the selection also affects the tests that expect Bob at index 1.
ProfileStore sample_store() {
    ProfileStore s;
    for (const char* name : {"Ada", "Bob", "Cleo"})
        (void)s.create(name, 1700000000);
    s.profiles[1].stats[ProfileStats::Wins] = 12;
    // This value needs 48 bits, so a counter cut to 32 bits anywhere in writing or reading would
    // not come back equal.
    s.profiles[1].stats[ProfileStats::TimePlayed] = 0xFFFFFFFFFFFFull;
    s.profiles[2].progress[vornakel::campaign_progress::Campaign::ExpVare] = 60;
    s.selected = 1;
    s.options.game_speed = 2.0f;
    s.options.fog = false;
    s.options.game_announcer = 3;
    return s;
}

TEST(ProfileFile, WrittenStoreReadsBackAlike) {
    // The fresh store and the empty one go through the same comparison, so a store without a
    // single profile must also give a file that the reader accepts.
    for (const ProfileStore& s : {sample_store(), ProfileStore::fresh(99), ProfileStore{}}) {
        const Bytes b = s.to_bytes();
        auto back = ProfileStore::from_bytes(b);
        ASSERT_TRUE(back) << error_text(back.error());
        EXPECT_EQ(*back, s);
    }
    // Layout of the head: magic, version 1, count, selected.
    const Bytes b = sample_store().to_bytes();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "VKPF");
    // The shift binds tighter than the bitwise or, so this reads the low byte first. Bytes 6 and 7
    // hold the three profiles, and bytes 8 and 9 hold index 1 for Bob.
    EXPECT_EQ(b[4] | b[5] << 8, 1);
    EXPECT_EQ(b[6] | b[7] << 8, 3);
    EXPECT_EQ(b[8] | b[9] << 8, 1);
}

TEST(ProfileFile, WriterSkipsInvalidNamesAndFindsTheSelection) {
    ProfileStore s = sample_store();
    // Inserting straight into the list goes around create, which would refuse the leading space.
    // The list is now " bad", Ada, Bob, Cleo, so Bob moves from index 1 to 2 in memory but is
    // still the second profile written. The writer has to translate the selected index, not copy
    // it.
    s.profiles.insert(s.profiles.begin(), Profile{" bad", 1, {}, {}});  // only a damaged store has one
    s.selected = 2;  // "Bob", written second
    auto back = ProfileStore::from_bytes(s.to_bytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->names(), (std::vector<std::string>{"Ada", "Bob", "Cleo"}));
    EXPECT_EQ(back->selected, 1u);

    s.selected = 0;  // the invalid profile itself
    // With the selected profile left out of the file, the selection must come back as none instead
    // of sliding to Ada, who takes over index 0.
    back = ProfileStore::from_bytes(s.to_bytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->selected, std::nullopt);
    s.selected = 17;  // out of range
    back = ProfileStore::from_bytes(s.to_bytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->selected, std::nullopt);
}

// A valid file described by its fields. The tests that refuse files start from it and alter one
// thing at a time, so it has to stay acceptable as it stands.
fx::ProfilesFile two_profiles() {
    fx::ProfilesFile f;
    f.profiles = {{"Ada", 5}, {"Bob", 6}};
    f.selected = 1;
    f.settings = {{"game_speed", 2.0f}, {"fog", 0.0f}};
    return f;
}

TEST(ProfileFile, AcceptedVariants) {
    auto plain = ProfileStore::from_bytes(fx::profiles_bin(two_profiles()));
    ASSERT_TRUE(plain) << error_text(plain.error());
    EXPECT_EQ(plain->names(), (std::vector<std::string>{"Ada", "Bob"}));
    EXPECT_EQ(plain->selected, 1u);
    EXPECT_EQ(plain->profiles[1].created, 6u);
    EXPECT_EQ(plain->options.game_speed, 2.0f);
    EXPECT_FALSE(plain->options.fog);
    EXPECT_EQ(plain->options.music_volume, GameOptions{}.music_volume);  // missing keys keep defaults

    auto f = two_profiles();
    // 0xFFFF stands for no selection and is accepted, whereas any other value must be below the
    // number of profiles.
    f.selected = 0xFFFF;
    // Twenty counters are cut to sixteen and three are filled up with zeros, the same rule as
    // from_slice, so the file may hold a different number than the store.
    f.profiles[0].counters = std::vector<std::uint64_t>(20, 4);
    f.profiles[1].counters = {1, 2, 3};
    f.profiles[1].progress = {2, 13, 23, 33, 41, 50};
    f.settings.push_back({"unknown_ky", 1.0f});
    f.settings.push_back({std::string(64, 'k'), 1.0f});  // the longest key a file may hold
    // game_speed now appears twice. The later 9.0 replaces the 2.0 and is then limited to 3.0,
    // which is the value expected below.
    f.settings.push_back({"game_speed", 9.0f});
    // A value that is not a number is passed over, so the default volume stays and the file is
    // still accepted.
    f.settings.push_back({"music_volume", std::numeric_limits<float>::quiet_NaN()});
    auto s = ProfileStore::from_bytes(fx::profiles_bin(f));
    ASSERT_TRUE(s) << error_text(s.error());
    EXPECT_EQ(s->selected, std::nullopt);
    EXPECT_EQ(s->profiles[0].stats.counters, (std::array<std::uint64_t, 16>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
    EXPECT_EQ(s->profiles[1].stats.counters, (std::array<std::uint64_t, 16>{1, 2, 3}));
    EXPECT_EQ(s->profiles[1].progress.next, (std::array<std::uint16_t, 6>{2, 13, 23, 33, 41, 50}));
    EXPECT_EQ(s->options.game_speed, 3.0f);
    EXPECT_EQ(s->options.music_volume, GameOptions{}.music_volume);

    // The smallest file: no profiles, no settings.
    auto empty = ProfileStore::from_bytes(fx::profiles_bin({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->profiles.empty());
}

TEST(ProfileFile, RefusedWhole) {
    using E = ProfileFileError;
    struct Case {
        const char* what;
        Bytes file;
        E error;
    };
    std::vector<Case> cases;
    // Every case starts from a new copy of the valid file and is turned into bytes after its
    // change, so changes do not add up and each error has one cause. The change parameter is auto
    // because each lambda has its own type.
    auto add = [&](const char* what, auto change, E error) {
        auto f = two_profiles();
        change(f);
        cases.push_back({what, fx::profiles_bin(f), error});
    };
    {
        fx::ProfilesFile f;
        f.settings_count = 0;
        f.trailing = {};
        Bytes b = fx::profiles_bin(f);  // 44 bytes
        b.resize(41);
        cases.push_back({"41 bytes", b, E::Size});
        fx::ProfilesFile big;
        // Padding of 262,101 bytes on a file of 44 makes 262,145, one more than 256 KiB.
        big.trailing.assign(262145 - 44, 0);
        cases.push_back({"262,145 bytes", fx::profiles_bin(big), E::Size});
    }
    add("wrong digest", [](fx::ProfilesFile& f) { f.bad_digest = true; }, E::Digest);
    add("version 2", [](fx::ProfilesFile& f) { f.version = 2; }, E::Version);
    add("wrong magic", [](fx::ProfilesFile& f) { f.magic = "VKPR"; }, E::Magic);
    add("selected = count", [](fx::ProfilesFile& f) { f.selected = 2; }, E::Selection);
    // The count alone says 257 while two profiles follow. The expected error is ProfileCount and
    // not Truncated, so the limit has to be tested before the profiles are read.
    add("257 profiles", [](fx::ProfilesFile& f) { f.count = 257; }, E::ProfileCount);
    add("names equal but for case", [](fx::ProfilesFile& f) { f.profiles[1].name = "aDA"; }, E::DuplicateName);
    add("a leading-space name", [](fx::ProfilesFile& f) { f.profiles[1].name = " Bob"; }, E::BadName);
    add("an empty name", [](fx::ProfilesFile& f) { f.profiles[1].name = ""; }, E::BadName);
    add("a name not UTF-8", [](fx::ProfilesFile& f) { f.profiles[1].name = "B\xFF"; }, E::BadName);
    add("a 25-byte name", [](fx::ProfilesFile& f) { f.profiles[1].name = std::string(25, 'b'); }, E::BadName);
    add("a 65-byte key", [](fx::ProfilesFile& f) { f.settings.push_back({std::string(65, 'k'), 1}); }, E::BadKey);
    add("a key not UTF-8", [](fx::ProfilesFile& f) { f.settings.push_back({"fog\xC0", 1}); }, E::BadKey);
    add("257 settings", [](fx::ProfilesFile& f) { f.settings_count = 257; }, E::SettingsCount);
    add("settings not ending at the digest", [](fx::ProfilesFile& f) { f.trailing = {0}; }, E::TrailingBytes);
    add("fewer settings than counted", [](fx::ProfilesFile& f) { f.settings_count = 3; }, E::Truncated);
    // Clearing the settings matters here: it leaves too few bytes after Bob to be taken for a
    // third profile, so reading must run out.
    add("fewer profiles than counted", [](fx::ProfilesFile& f) {
        f.count = 3;
        f.settings.clear();
    }, E::Truncated);
    for (const Case& c : cases) {
        auto r = ProfileStore::from_bytes(c.file);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what << ": " << error_text(r.error());
    }
}

TEST(LegacyProgress, BookAndItsRefusals) {
    fx::CampaignFile f;
    // Three entries with two names: the second Zed replaces the first, so the book holds two and
    // Zed starts at 7 instead of 5.
    f.entries = {{"Zed", {5, 12, 22, 32, 40, 49}}, {"Ann", {1, 15, 22, 32, 40, 49}}, {"Zed", {7, 12, 22, 32, 40, 49}}};
    auto book = read_progress_book(fx::campaign_bin(f));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->size(), 2u);
    EXPECT_EQ(book->at("Zed").next[0], 7);  // a later entry of the same name wins
    EXPECT_EQ(book->at("Ann").next[1], 15);
    EXPECT_TRUE(read_progress_book(fx::campaign_bin({})));  // 40 bytes

    using E = ProfileFileError;
    struct Case {
        const char* what;
        fx::CampaignFile file;
        E error;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change, E error) {
        // Works on a copy of f, so that a change made for one case does not reach the next.
        fx::CampaignFile c = f;
        change(c);
        cases.push_back({what, c, error});
    };
    add("digest", [](fx::CampaignFile& c) { c.bad_digest = true; }, E::Digest);
    // This is the magic of the profile file, so neither format may be read as the other.
    add("magic", [](fx::CampaignFile& c) { c.magic = "VKPF"; }, E::Magic);
    add("version", [](fx::CampaignFile& c) { c.version = 0; }, E::Version);
    add("257 entries", [](fx::CampaignFile& c) { c.count = 257; }, E::ProfileCount);
    // The two bytes open a three-byte UTF-8 sequence whose last byte is absent.
    add("not UTF-8", [](fx::CampaignFile& c) { c.entries[0].name = "\xE2\x82"; }, E::BadName);
    add("trailing byte", [](fx::CampaignFile& c) { c.trailing = {1}; }, E::TrailingBytes);
    add("missing entry", [](fx::CampaignFile& c) { c.count = 4; }, E::Truncated);
    // The size is taken before the padding is added, so the file comes out at exactly 65,537
    // bytes, one over 64 KiB, whatever the entries take up.
    add("too large", [](fx::CampaignFile& c) { c.trailing.assign(65537 - fx::campaign_bin(c).size(), 0); }, E::Size);
    for (const Case& c : cases) {
        auto r = read_progress_book(fx::campaign_bin(c.file));
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
}

TEST(LegacyProgress, MergesOnlyIntoAFreshStore) {
    fx::TempDir dir;
    const auto profiles = dir.path() / "profiles.bin";
    // A new name, and the second fixed name in other letter case.
    fx::CampaignFile book;
    std::string upper(FRESH_NAMES[1]);
    // toupper is undefined for negative values, and char may be signed, hence the cast to unsigned
    // char.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Guards the test itself: a fixed name without lower-case letters would equal its upper-case
    // form, and the match across letter case would go untested.
    ASSERT_NE(upper, FRESH_NAMES[1]);
    book.entries = {{"newcomer", {3, 12, 22, 32, 40, 49}}, {upper, {1, 12, 22, 35, 40, 49}}};
    const auto legacy = dir.write("campaign.bin", fx::campaign_bin(book));

    std::ostringstream err;
    const ProfileStore fresh = ProfileStore::load(profiles, legacy, 500, err);
    EXPECT_EQ(err.str(), "");  // a missing profile file is no fault
    // Two fixed profiles and the newcomer make three. The upper-case entry must find the second
    // fixed profile, which keeps its own spelling and takes over the progress, as the 35 at
    // position 3 shows.
    ASSERT_EQ(fresh.profiles.size(), 3u);
    EXPECT_EQ(fresh.names()[0], FRESH_NAMES[0]);
    EXPECT_EQ(fresh.names()[1], FRESH_NAMES[1]);
    EXPECT_EQ(fresh.profiles[1].progress.next[3], 35);
    EXPECT_EQ(fresh.profiles[2].name, "newcomer");
    EXPECT_EQ(fresh.profiles[2].created, 500u);
    EXPECT_EQ(fresh.profiles[2].progress.next[0], 3);
    EXPECT_EQ(fresh.selected, 0u);

    // With a profile file that loads, the legacy file is not read.
    vornakel::fixtures::write_file(profiles, sample_store().to_bytes());
    // The same legacy path is passed again, so a merge that still took place would add the
    // newcomer and break the equality.
    EXPECT_EQ(ProfileStore::load(profiles, legacy, 500, err), sample_store());
    // Without a legacy path the fresh store stays as it is.
    EXPECT_EQ(ProfileStore::load(dir.path() / "none.bin", std::nullopt, 5, err), ProfileStore::fresh(5));
}

TEST(LegacyProgress, MergeSkipsNamesThatCannotBeProfiles) {
    ProfileStore s = ProfileStore::fresh(1);
    ProgressBook book;
    // The leading space makes this name invalid. Merging has to leave it out and carry on, so that
    // "ok" still arrives right behind the two fixed profiles.
    book[" padded"] = Progress{};
    book["ok"] = Progress{};
    book["ok"].next[0] = 9;
    s.merge_book(book, 2);
    EXPECT_EQ(s.names(), (std::vector<std::string>{std::string(FRESH_NAMES[0]), std::string(FRESH_NAMES[1]), "ok"}));
    EXPECT_EQ(s.profiles[2].progress.next[0], 9);
}

TEST(FreshStore, TwoFixedProfilesTheFirstSelected) {
    const ProfileStore s = ProfileStore::fresh(1234);
    ASSERT_EQ(s.profiles.size(), 2u);
    // Two equal fixed names would clash with the rule that create and the file reader both
    // enforce.
    EXPECT_NE(s.profiles[0].name, s.profiles[1].name);
    for (const Profile& p : s.profiles) {
        EXPECT_TRUE(validate_name(p.name)) << p.name;
        EXPECT_EQ(p.created, 1234u);
    }
    EXPECT_EQ(s.selected, 0u);
    EXPECT_EQ(s.options, GameOptions{});
}

// One damaged byte must not cost every profile at the next save: the refused file is kept aside.
TEST(ProfileStartup, RefusedFileIsKeptAsBad) {
    fx::TempDir dir;
    Bytes bytes = sample_store().to_bytes();
    // Flips one bit just behind the ten bytes of the head. Magic, version, count and selection
    // stay intact, so it is the digest that gives the damage away.
    bytes[12] ^= 0x40;
    const auto path = dir.write("profiles.bin", bytes);
    std::ostringstream err;
    const ProfileStore s = ProfileStore::load(path, std::nullopt, 77, err);
    EXPECT_EQ(s, ProfileStore::fresh(77));
    // The refused file must be moved and not copied: the old path is free for the next save, and
    // the .bad file holds the damaged bytes unchanged.
    EXPECT_FALSE(std::filesystem::exists(path));
    auto kept = vornakel::read_file(dir.path() / "profiles.bin.bad");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, bytes);
    const std::string line = err.str();
    // Exactly one line is reported, and it has to name both the kept file and the reason.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find("profiles.bin.bad"), std::string::npos) << line;
    EXPECT_NE(line.find("digest"), std::string::npos) << line;

    // An oversized file is refused before it is read, and kept the same way.
    const auto big = dir.write("profiles.bin", Bytes(PROFILE_FILE_MAX + 1, 1));
    std::ostringstream err2;
    EXPECT_EQ(ProfileStore::load(big, std::nullopt, 3, err2), ProfileStore::fresh(3));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "profiles.bin.bad"));
    EXPECT_NE(err2.str().find("too large"), std::string::npos) << err2.str();

    // A folder in the file's place is no file: nothing is moved.
    std::filesystem::create_directory(dir.path() / "folder.bin");
    std::ostringstream err3;
    EXPECT_EQ(ProfileStore::load(dir.path() / "folder.bin", std::nullopt, 3, err3), ProfileStore::fresh(3));
    EXPECT_EQ(err3.str(), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.bin"));
}

}  // namespace
