/*
 * Checks SaveFile and the recording block nested in it: encoding, decoding, writing to disk and
 * refusing bad input. The fixtures RawSave and RawRecording describe the bytes field by field and
 * can hold wrong versions, lengths and digests, which lets the tests build files that the encoder
 * would not write. sample_save() and sample_raw() describe the same save in the two forms and must
 * be changed together. Tests that touch the disk work in a TempDir and look at the loaded value,
 * the error text or the bytes left in the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fixtures/lobby.hpp"
#include "fixtures/save_file.hpp"
#include "fixtures/temp_dir.hpp"
#include "replay.hpp"

namespace vornakel::replay {
namespace {

using fixtures::RawEntry;
using fixtures::RawRecording;
using fixtures::RawSave;
using multiplayer::GameSetup;
using multiplayer::SetupOccupant;
using multiplayer::SetupSlot;
using sim::Race;
namespace ra = sim::rec_act;

// The encoded form of the setup in sample_save(). In the slots {2, 0, 0, 0, 3} and {1, 0, 2, 1, 7}
// the first number tells human (2) from computer (1), and the third is the race.
Bytes valid_setup_bytes() {
    return fixtures::setup_bytes(fixtures::RawSetup{9, {}, {{2, 0, 0, 0, 3}, {1, 0, 2, 1, 7}}, {}});
}

// A digest of consecutive byte values: hash_of(0x40) is 40, 41, 42 and so on up to 5F. No two
// bytes are equal, so a shifted or reversed digest is noticed.
Sha256Digest hash_of(std::uint8_t first) {
    Sha256Digest h{};
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(first + i);
    return h;
}

// The same save as a SaveFile value and field by field.
SaveFile sample_save() {
    SaveFile s;
    s.map_index = 7;
    s.map_name = "maps/(2)Dünen.qmm";
    // The zero byte and the 0xFF show that the map is carried as raw bytes with a length, not as
    // text.
    s.map_bytes = {'M', 'A', 'P', 0, 1, 2, 0xFF};
    s.races = {Race::Vedadod, Race::Vare, Race::Neutral};
    s.local_player = 1;
    s.save_tick = 1234;
    // Two actions share tick 3, which is allowed: ticks may repeat but not go back. The seed is
    // not set, so it keeps its default, which sample_raw() has to spell out.
    s.recording.acts = {{3, ra::Cheat{1, 15}}, {3, ra::Cancel{0x01020304}}, {90, ra::Cheat{0, 2}}};
    s.recording.map_hash = hash_of(0x40);
    s.setup = GameSetup{multiplayer::GameType::TeamMelee,
                        {{SetupOccupant::human(0), Race::Vare, 0, 3}, {SetupOccupant::computer(), Race::Vedadod, 1, 7}}};
    return s;
}
// The twin of sample_save(), written with plain numbers: races 2, 0, 3 stand for Vedadod, Vare and
// Neutral. Serialised, it has to equal what encode() gives for the other.
RawSave sample_raw() {
    RawSave r;
    r.map_index = 7;
    r.map_name = "maps/(2)Dünen.qmm";
    r.map_bytes = {'M', 'A', 'P', 0, 1, 2, 0xFF};
    r.races = {2, 0, 3};
    r.local_player = 1;
    r.save_tick = 1234;
    RawRecording rec;
    rec.seed = sim::RANDOM_START;
    rec.map_hash = hash_of(0x40);
    rec.entries = {{3, fixtures::cheat_act(1, 15)}, {3, fixtures::cancel_act(0x01020304)}, {90, fixtures::cheat_act(0, 2)}};
    // The recording is a complete block with its own magic, version and digest, so it is
    // serialised first and then placed in the save as bytes.
    r.recording = fixtures::recording_block(rec);
    r.setup = valid_setup_bytes();
    return r;
}

// The text load() gives for a file it could read but not accept. It is the same whatever the fault
// is.
std::string not_a_save(const std::filesystem::path& p) { return p.string() + ": not a Vornakel save/replay"; }

TEST(SaveFile, SaveThenLoadGivesEqualFieldsInAnOwnerOnlyFile) {
    fixtures::TempDir dir;
    const auto path = dir.path() / "first.vksave";
    const SaveFile s = sample_save();
    ASSERT_TRUE(s.save(path));
    const auto back = SaveFile::load(path);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, s);
    EXPECT_EQ(back->recording.seed, sim::RANDOM_START);
    EXPECT_EQ(back->recording.acts.size(), 3u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from the mode. 0600 leaves reading and writing to the
    // owner and nothing to others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Saving goes through a temporary file next to the target, which must be gone afterwards.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST(SaveFile, WritesTheLayoutOfVersionFive) {
    const auto bytes = sample_save().encode();
    ASSERT_TRUE(bytes) << bytes.error();
    // Compared with independently built bytes, so a change to the order or width of a field fails
    // here even if encoder and decoder still agree.
    EXPECT_EQ(*bytes, fixtures::save_file_bytes(sample_raw()));
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "VSKV");
    const Bytes block = encode_recording(sample_save().recording);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "1SKV");
}

// Each row goes through decode() in memory and load() from disk, and the two must agree on whether
// it is a save.
TEST(SaveFile, LoadTableOfVersionsBoundsAndDigests) {
    const Bytes setup = valid_setup_bytes();
    struct Case {
        const char* name;
        RawSave raw;
        bool loads;
    };
    // The change is made before the bytes are built, so the digest fits the changed content. A
    // refusal then comes from the field a row names, and the rows that stay within the limits
    // still load. The wrong digest row replaces the digest itself.
    auto edit = [](std::uint16_t version, auto f) {
        RawSave r = fixtures::raw_save(version);
        f(r);
        return r;
    };
    auto same = [](RawSave&) {};
    // Limits are tried on both sides: 12 and 13 races, 8 MiB and one byte more, names of 1024 and
    // 1025 bytes, ticks 2,100,000 and 2,100,001. The rows named as going past the body state a
    // count or length larger than the data behind it. The local player may equal the race count,
    // here 2, but not exceed it.
    std::vector<Case> cases = {
        {"version 5", edit(5, same), true},
        {"version 1 without setup and index", edit(1, same), true},
        {"version 1 bytes labelled 2", edit(1, [](RawSave& r) { r.version = 2; }), false},
        {"version 2 with a setup", edit(2, [&](RawSave& r) { r.setup = setup; }), true},
        {"version 4 has no index", edit(4, [](RawSave& r) { r.write_index = true; }), false},
        {"version 0", edit(5, [](RawSave& r) { r.version = 0; }), false},
        {"version 6", edit(5, [](RawSave& r) { r.version = 6; }), false},
        {"magic in reading order", edit(5, [](RawSave& r) { r.magic = fixtures::file_magic("VSKV"); }), false},
        {"wrong digest", edit(5, [](RawSave& r) { r.digest = Sha256Digest{}; }), false},
        {"byte after the index", edit(5, [](RawSave& r) { r.trailing = {0}; }), false},
        {"race count 12", edit(5, [](RawSave& r) { r.races.assign(12, 1); }), true},
        {"race count 13", edit(5, [](RawSave& r) { r.races.assign(13, 1); }), false},
        {"race count past the body", edit(5, [](RawSave& r) { r.race_count = 4; }), false},
        {"setup length 65", edit(5, [&](RawSave& r) { r.setup = setup, r.setup.resize(65); }), false},
        {"setup past the body", edit(5, [&](RawSave& r) { r.setup = setup, r.setup_length = 40; }), false},
        {"setup that does not decode", edit(5, [](RawSave& r) { r.setup = {0, 1, 1, 0, 0, 0, 0}; }), false},
        {"map of 8 MiB", edit(5, [](RawSave& r) { r.map_bytes.assign(MAX_MAP_BYTES, 'm'); }), true},
        {"map of 8 MiB + 1", edit(5, [](RawSave& r) { r.map_bytes.assign(MAX_MAP_BYTES + 1, 'm'); }), false},
        {"map length past the body", edit(5, [](RawSave& r) { r.map_length = 4096; }), false},
        {"map name of 1024 bytes", edit(5, [](RawSave& r) { r.map_name.assign(1024, 'n'); }), true},
        {"map name of 1025 bytes", edit(5, [](RawSave& r) { r.map_name.assign(1025, 'n'); }), false},
        {"map name not UTF-8", edit(5, [](RawSave& r) { r.map_name = "map\xC3("; }), false},
        {"map name past the body", edit(5, [](RawSave& r) { r.map_name_length = 1000; }), false},
        {"local player = race count", edit(5, [](RawSave& r) { r.local_player = 2; }), true},
        {"local player above it", edit(5, [](RawSave& r) { r.local_player = 3; }), false},
        {"save tick 2,100,000", edit(5, [](RawSave& r) { r.save_tick = 2'100'000; }), true},
        {"save tick 2,100,001", edit(5, [](RawSave& r) { r.save_tick = 2'100'001; }), false},
        {"recording past the body", edit(5, [](RawSave& r) { r.recording_length = 100000; }), false},
        {"recording length short", edit(5, [](RawSave& r) { r.recording_length = 81; }), false},
        {"recording that does not decode", edit(5, [](RawSave& r) {
             RawRecording rec;
             // Recording blocks are accepted from version 2 on, so the inner block is refused and
             // the whole save with it.
             rec.version = 1;
             r.recording = fixtures::recording_block(rec);
         }), false},
    };
    fixtures::TempDir dir;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Bytes bytes = fixtures::save_file_bytes(c.raw);
        EXPECT_EQ(SaveFile::decode(bytes).has_value(), c.loads) << c.name;
        // The index goes into the name, so no case reads a file left by another.
        const auto path = dir.path() / ("case" + std::to_string(i) + ".vkrep");
        fixtures::write_file(path, bytes);
        const auto loaded = SaveFile::load(path);
        ASSERT_EQ(loaded.has_value(), c.loads) << c.name;
        if (!loaded) {
            // The file was there and readable, so the kind has to be NotASave rather than
            // Unreadable.
            EXPECT_EQ(loaded.error().kind, SaveLoadError::Kind::NotASave) << c.name;
            EXPECT_EQ(loaded.error().text, not_a_save(path)) << c.name;
        }
    }
    // The cases that need a look at the fields.
    const auto v1 = SaveFile::decode(fixtures::save_file_bytes(fixtures::raw_save(1)));
    // Version 1 has neither a setup nor a map index. Both must come back empty instead of as zero
    // values.
    ASSERT_TRUE(v1);
    EXPECT_FALSE(v1->setup);
    EXPECT_FALSE(v1->map_index);
    EXPECT_EQ(v1->races, (std::vector<Race>{Race::Vare, Race::Veveda}));
    const auto v2 = SaveFile::decode(fixtures::save_file_bytes(edit(2, [&](RawSave& r) { r.setup = setup; })));
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->setup, GameSetup::decode(setup));
    EXPECT_FALSE(v2->map_index);
}

TEST(SaveFile, MapIndexRaceBytesAndAnEmptySetup) {
    struct Case {
        std::uint32_t index;
        // The largest 32-bit value stands for no index. Zero and 0xFFFFFFFE are ordinary indexes
        // and must not be taken for a missing one.
        std::optional<std::uint32_t> want;
    } cases[] = {{0xFFFFFFFF, std::nullopt}, {0, 0}, {0xFFFFFFFE, 0xFFFFFFFE}};
    for (const auto& c : cases) {
        RawSave r = fixtures::raw_save(5);
        r.map_index = c.index;
        const auto s = SaveFile::decode(fixtures::save_file_bytes(r));
        ASSERT_TRUE(s) << c.index;
        EXPECT_EQ(s->map_index, c.want) << c.index;
        EXPECT_FALSE(s->setup);
    }
    RawSave r = fixtures::raw_save(5);
    // Race bytes 0, 1 and 2 have their own races. The others here, 3, 7 and 255, are all read as
    // Neutral, so an unknown race does not make the file unreadable.
    r.races = {0, 1, 2, 3, 7, 255};
    const auto s = SaveFile::decode(fixtures::save_file_bytes(r));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->races, (std::vector<Race>{Race::Vare, Race::Veveda, Race::Vedadod, Race::Neutral, Race::Neutral,
                                           Race::Neutral}));
}

TEST(SaveFile, EveryChangedOrCutByteIsRefused) {
    const Bytes good = fixtures::save_file_bytes(sample_raw());
    // The unchanged bytes must decode, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(SaveFile::decode(good));
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes b = good;
        // Flips the lowest bit, so the byte is sure to change, by the smallest step.
        b[i] ^= 0x01;
        // Bytes under the digest fail it; the magic and the version fail their own checks (5
        // read as 4 leaves the map-list index over).
        EXPECT_FALSE(SaveFile::decode(b)) << "byte " << i;
    }
    // Tries each shorter length from 0 up; the full length is left out because it decodes.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(SaveFile::decode(ByteSpan(good).first(n))) << n << " of " << good.size();
}

TEST(SaveFile, LongMapNameIsCutToWholeCharacters) {
    SaveFile s = sample_save();
    // 1022 bytes, a three-byte character over the 1024 limit, then five more.
    s.map_name = std::string(1022, 'a') + "\xE2\x82\xAC" + "bbbbb";
    // 1022 + 3 + 5 bytes. The limit of 1024 falls after the second byte of the three-byte
    // character.
    ASSERT_EQ(s.map_name.size(), 1030u);
    fixtures::TempDir dir;
    const auto path = dir.path() / "long.vksave";
    ASSERT_TRUE(s.save(path));
    const auto back = SaveFile::load(path);
    ASSERT_TRUE(back) << back.error().text;
    // The cut goes back to byte 1022. Keeping 1024 bytes would leave part of a character at the
    // end, and a name that is not UTF-8 is refused on load.
    EXPECT_EQ(back->map_name, std::string(1022, 'a'));
}

// The encoder drops the races after the twelfth instead of failing. Writing all 14 would give a
// file that the decoder refuses, since it takes at most 12.
TEST(SaveFile, RacesBeyondTwelveAreNotWritten) {
    SaveFile s = sample_save();
    s.races.assign(14, Race::Veveda);
    const auto bytes = s.encode();
    ASSERT_TRUE(bytes);
    const auto back = SaveFile::decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->races.size(), 12u);
}

TEST(SaveFile, MissingOrUnreadableFileGivesItsSystemError) {
    fixtures::TempDir dir;
    const auto missing = dir.path() / "none.vksave";
    const auto got = SaveFile::load(missing);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, SaveLoadError::Kind::Unreadable);
    // The path, then the operating system's own words for the error.
    EXPECT_EQ(got.error().text, missing.string() + ": No such file or directory");

    const auto folder = dir.path() / "folder.vksave";
    std::filesystem::create_directory(folder);
    const auto dir_got = SaveFile::load(folder);
    ASSERT_FALSE(dir_got);
    EXPECT_EQ(dir_got.error().kind, SaveLoadError::Kind::Unreadable);
    // rfind with position 0 tests whether the text starts with the path. The rest is left open
    // because the system's message for reading a folder may differ.
    EXPECT_EQ(dir_got.error().text.rfind(folder.string() + ": ", 0), 0u) << dir_got.error().text;

    const auto empty = dir.write("empty.vksave", std::string_view{});
    const auto empty_got = SaveFile::load(empty);
    ASSERT_FALSE(empty_got);
    // An empty file can be opened and read, so it is reported as not being a save, without a
    // system error.
    EXPECT_EQ(empty_got.error().text, not_a_save(empty));
}

TEST(SaveFile, AFileLargerThanAnySaveIsRefusedUnread) {
    fixtures::TempDir dir;
    // The file starts with the right magic, so a look at the first four bytes alone would not
    // refuse it.
    const auto path = dir.write("huge.vkrep", std::string_view("VSKV"));
    // Grows the file to 2 GiB without writing that much data. The wide type is needed because 2
    // shifted by 30 does not fit in a 32-bit int.
    std::filesystem::resize_file(path, std::uintmax_t{2} << 30);  // sparse
    const auto got = SaveFile::load(path);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, SaveLoadError::Kind::NotASave);
    EXPECT_EQ(got.error().text, not_a_save(path));
}

// Reads a whole file in binary mode, for comparing its content before and after a save. A file
// that cannot be opened gives an empty result.
Bytes file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The target must keep its old bytes if the new save cannot be completed.
TEST(SaveFile, AFailedWriteLeavesThePreviousFile) {
    fixtures::TempDir dir;
    const auto path = dir.path() / "slot.vksave";
    SaveFile first = sample_save();
    ASSERT_TRUE(first.save(path));
    const Bytes before = file_bytes(path);

    // The temporary's name is taken by a folder.
    std::filesystem::create_directory(path.string() + ".tmp");
    SaveFile second = sample_save();
    // Makes the second save differ from the first, so the comparison below would notice if it had
    // replaced the file.
    second.save_tick = 99;
    const auto written = second.save(path);
    ASSERT_FALSE(written);
    // The error names the temporary file, which is where the write failed, and not the target.
    EXPECT_NE(written.error().message().find(".tmp"), std::string::npos) << written.error().message();
    EXPECT_EQ(file_bytes(path), before);
}

TEST(SaveFile, WhatNoLoadWouldTakeBackIsNotWritten) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*edit)(SaveFile&);
        const char* reason;
    } cases[] = {
        {"map above 8 MiB", [](SaveFile& s) { s.map_bytes.assign(MAX_MAP_BYTES + 1, 0); }, "map larger than 8388608 bytes"},
        {"tick above the limit", [](SaveFile& s) { s.save_tick = MAX_SAVE_TICK + 1; }, "save point past tick 2100000"},
        {"local player past the races", [](SaveFile& s) { s.local_player = 4; }, "local player 4 past the 3 players"},
        {"ticks going back", [](SaveFile& s) { s.recording.acts = {{5, ra::Cheat{}}, {3, ra::Cheat{}}}; },
         "recorded actions out of tick order"},
    };
    fixtures::TempDir dir;
    const auto path = dir.path() / "slot.vksave";
    // A good save is put in place first, so that each refused one can be shown to leave it alone.
    ASSERT_TRUE(sample_save().save(path));
    const Bytes before = file_bytes(path);
    for (const auto& c : cases) {
        SaveFile s = sample_save();
        c.edit(s);
        const auto written = s.save(path);
        ASSERT_FALSE(written) << c.name;
        // The message is the path, a colon and the reason. The numbers in a reason come from the
        // save: local player 4 with the sample's three races.
        EXPECT_EQ(written.error().message(), path.string() + ": " + c.reason) << c.name;
        EXPECT_EQ(file_bytes(path), before) << c.name;
    }
    // The limits themselves are written and load.
    SaveFile edge = sample_save();
    edge.save_tick = MAX_SAVE_TICK;
    // Equal to the number of races in the sample, the highest value allowed. The table above
    // refuses 4.
    edge.local_player = 3;
    edge.map_bytes.assign(MAX_MAP_BYTES, 1);
    const auto bytes = edge.encode();
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(SaveFile::decode(*bytes), edge);
}

// The seed has eight different bytes, so a wrong byte order shows. Two entries share tick 7.
RawRecording sample_recording() {
    RawRecording r;
    r.seed = 0x1122334455667788;
    r.map_hash = hash_of(1);
    r.entries = {{0, fixtures::cheat_act(0, 1)}, {7, fixtures::cancel_act(9)}, {7, fixtures::cheat_act(1, 2)}};
    return r;
}

TEST(RecordingBlock, DecodesTheFieldsOfEveryAcceptedVersion) {
    // The same fields are written under each version number from 2 to 5 and must give the same
    // recording.
    for (std::uint16_t version : {2, 3, 4, 5}) {
        RawRecording raw = sample_recording();
        raw.version = version;
        const auto rec = decode_recording(fixtures::recording_block(raw));
        ASSERT_TRUE(rec) << version;
        EXPECT_EQ(rec->seed, 0x1122334455667788u);
        EXPECT_EQ(rec->map_hash, hash_of(1));
        const std::vector<sim::ActEntry> want = {{0, ra::Cheat{0, 1}}, {7, ra::Cancel{9}}, {7, ra::Cheat{1, 2}}};
        EXPECT_EQ(rec->acts, want) << version;
    }
    const Bytes empty = fixtures::recording_block(RawRecording{});
    // A block without entries is exactly as long as the stated minimum, so a shorter one can be
    // refused before its fields are read.
    EXPECT_EQ(empty.size(), MIN_RECORDING_BYTES);
    EXPECT_TRUE(decode_recording(empty));
}

TEST(RecordingBlock, EncodeDecodeRoundTrip) {
    Recording r;
    r.map_hash = hash_of(9);
    r.acts = {{1, ra::Issue{4, sim::Order::Patrol{{1, 2}, {3, 4}, true}}},
              {1, ra::Cast{5, sim::Spell::Lockdown, sim::SpellTarget::unit_id(6)}},
              {2000000, ra::Beacon{1, -5, 6}}};
    const Bytes block = encode_recording(r);
    const auto back = decode_recording(block);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    // The seed was not set above, so the default must survive the round trip.
    EXPECT_EQ(back->seed, sim::RANDOM_START);
}

TEST(RecordingBlock, RefusesEveryFault) {
    // Starts from the valid recording, applies one change and builds the block afterwards. The
    // digest covers the change, so the fault itself has to be found.
    auto with = [](auto f) {
        RawRecording r = sample_recording();
        f(r);
        return fixtures::recording_block(r);
    };
    const Bytes good = with([](RawRecording&) {});
    // One byte less than the smallest block.
    Bytes short_block(good.begin(), good.begin() + 81);
    Bytes last_changed = good;
    // Changed after the block was built, so the stored digest no longer fits. Going through the
    // helper would have produced a matching one.
    last_changed.back() ^= 0x80;
    Bytes cut_entry_tick = with([](RawRecording& r) {
        // The count promises a fourth entry, but only four bytes follow, while a tick takes eight.
        r.count = 4;
        r.trailing = {1, 2, 3, 4};  // half a tick
    });
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"as written", good, true},
        {"81 bytes", short_block, false},
        {"wrong magic", with([](RawRecording& r) { r.magic = fixtures::file_magic("VKSV"); }), false},
        {"version 1", with([](RawRecording& r) { r.version = 1; }), false},
        {"version 6", with([](RawRecording& r) { r.version = 6; }), false},
        {"bad digest", last_changed, false},
        {"count above the entries", with([](RawRecording& r) { r.count = 4; }), false},
        {"tick cut short", cut_entry_tick, false},
        {"action cut short", with([](RawRecording& r) { r.entries[1].act.pop_back(); }), false},
        {"undecodable action", with([](RawRecording& r) { r.entries[2].act = {24, 0, 0}; }), false},
        {"a trailing byte", with([](RawRecording& r) { r.trailing = {0}; }), false},
        {"count below the entries", with([](RawRecording& r) { r.count = 2; }), false},
        {"ticks 5 then 3", with([](RawRecording& r) {
             // Both entries are well formed; the second tick being lower than the first is the
             // only fault.
             r.entries = {{5, fixtures::cheat_act(0, 1)}, {3, fixtures::cheat_act(0, 1)}};
         }), false},
        {"ticks 3, 3, 5", with([](RawRecording& r) {
             // Equal ticks next to each other are fine, since several actions can fall in one
             // tick.
             r.entries = {{3, fixtures::cheat_act(0, 1)}, {3, fixtures::cheat_act(0, 1)}, {5, fixtures::cheat_act(0, 1)}};
         }), true},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_recording(c.bytes).has_value(), c.accepted) << c.name;
}

TEST(RecordingBlock, ACountAboveTenMillionIsRefusedWithItsEntriesPresent) {
    // 10,000,001 whole entries: only the count bound can refuse this block.
    constexpr std::uint32_t count = MAX_RECORDED_ACTS + 1;
    RawRecording r;
    // An entry is 11 bytes: a tick of 8, then the cheat's tag, player and code. The resize fills
    // them with zeros, so only the tag at offset 8 needs writing. The whole comes to 110,000,011
    // bytes.
    r.raw_entries.resize(std::size_t{count} * 11);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* e = r.raw_entries.data() + i * 11;
        e[8] = 20;  // a cheat at tick 0
    }
    // The count matches the entries present, so a mismatch cannot be what refuses the block.
    r.count = count;
    EXPECT_FALSE(decode_recording(fixtures::recording_block(r)));
}

}  // namespace
}  // namespace vornakel::replay
