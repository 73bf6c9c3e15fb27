// Unit voices: which table entries are whose clips of which kind, and the clip loader's
// candidates, cache and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/fifo.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav.hpp"
#include "voice.hpp"

namespace vornakel {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::uint16_t>;

// Plain bytes, because voice_ids takes the kind as a number; that lets a row below ask for kind 9,
// which matches nothing.
constexpr std::uint8_t READY = 0, WHAT = 1, PISSED = 2, YES = 3, DEATH = 4;

// The rows sit on the edges of the building ranges: 106 to 129, 130 to 153 and 154 to 175 each
// share one folder, with no folder at 105 and 176. Several types may share a folder, as 6, 30 and
// 31 do.
TEST(VoiceFolders, UnitTypesAndPacks) {
    const struct {
        std::uint16_t type;
        std::optional<std::string_view> folder;
    } rows[] = {
        {0, "veveda/marine"},  {4, "veveda/goliath"}, {6, "veveda/tank"},   {10, std::nullopt},
        {30, "veveda/tank"},   {31, "veveda/tank"},   {36, "vare/egg"},     {59, "vare/egg"},
        {62, "vare/devourer"}, {97, "vare/egg"},      {103, "vare/lurker"}, {104, std::nullopt},
        {105, std::nullopt},   {106, "veveda/bldg"},  {129, "veveda/bldg"}, {130, "vare/bldg"},
        {153, "vare/bldg"},    {154, "vedadod/bldg"}, {175, "vedadod/bldg"}, {176, std::nullopt},
        {0xFFFF, std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(voice::voice_folder(r.type), r.folder) << r.type;
    // Number 0 means no announcer pack, and 6 lies past the last one; both give no folder.
    EXPECT_EQ(voice::announcer_folder(0), std::nullopt);
    EXPECT_EQ(voice::announcer_folder(2), "Pallek");
    EXPECT_EQ(voice::announcer_folder(5), "suri");
    EXPECT_EQ(voice::announcer_folder(6), std::nullopt);
}

// Codes are tried in a fixed order, not by their place in the name: "tmayesrdy.wav" holds "yes"
// first but is Ready. Case and extension do not matter, and a code after the first dot does not
// count, so "tma.yes.wav" has no kind.
TEST(VoiceKinds, TheFirstCodeInOrderWins) {
    const struct {
        const char* name;
        std::optional<VoiceKind> kind;
    } rows[] = {
        {"tmardy00.wav", VoiceKind::Ready}, {"tmayesrdy.wav", VoiceKind::Ready}, {"TMAWHT01.WAV", VoiceKind::What},
        {"tmapss03.wav", VoiceKind::Pissed}, {"tmayes02.wav", VoiceKind::Yes},   {"tmaDie00.wav", VoiceKind::Death},
        {"tmadth.wav", VoiceKind::Death},    {"fir1.wav", VoiceKind::Attack},     {"zmin.wav", VoiceKind::Attack},
        {"hit.wav", VoiceKind::Hit},         {"lkd.ogg", VoiceKind::Special},     {"tma.yes.wav", std::nullopt},
        {"tmabeep.wav", std::nullopt},       {"", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(voice::kind_of_name(r.name), r.kind) << r.name;
}

TEST(VoiceIds, EntriesOfTheFolderAndKindInTableOrder) {
    SfxTable table;
    // An id is the entry's index in this table, which is why the expected lists below hold these
    // row numbers.
    table.entries = {
        "veveda\\marine\\xwht01.wav",     // 0: What of the marine, with '\' separators
        "veveda/marine.wav",              // 1: two parts, never a voice
        "Veveda/Marine/TMaRdyYes.wav",    // 2: Ready before Yes, any case
        "veveda/marine/tmaDie00.wav",     // 3: Death after lowering
        "vare/dronex/zdrwht00.wav",       // 4: the second part must match whole
        "vare/drone/zdrwht00.wav",        // 5
        "veveda/marine/sub/tmawht02.wav",  // 6: deeper paths count by their last part
        "other/marine/xwht.wav",          // 7
        "veveda/marine/tmapss00.wav",     // 8
        "veveda/marine/",                 // 9: no name
        "vedadod/bldg/pgawht.wav",        // 10
    };
    // Type 0 is the marine, 41 the drone and 175 a vedadod building; 10 and 176 have no folder and
    // so get an empty list. Ids come in ascending order, such as {0, 6}.
    const struct {
        std::uint16_t type;
        std::uint8_t kind;
        Ids ids;
    } rows[] = {
        {0, WHAT, {0, 6}}, {0, READY, {2}},   {0, YES, {}},   {0, DEATH, {3}}, {0, PISSED, {8}},
        {41, WHAT, {5}},   {10, WHAT, {}},    {175, WHAT, {10}}, {176, WHAT, {}}, {0, 9, {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(voice::voice_ids(table, r.type, r.kind), r.ids) << r.type << " " << int(r.kind);
}

// The bank answers from an index and voice_ids scans the table; the scan is the reference here.
TEST(VoiceIds, TheBankIndexGivesWhatTheScanGives) {
    SfxTable table;
    const char* folders[] = {"veveda/marine", "Vare\\Drone", "vedadod/bldg", "veveda/bldg", "misc", "vare/egg"};
    const char* codes[] = {"wht", "PSS", "yes", "rdy", "die", "att", "hit", "lkd", "zzz"};
    // The folder changes with each entry and the code after each six, so 54 entries in a row cover
    // each pair once and 300 cover each at least five times. "misc" and "zzz" add entries that
    // belong to no unit or no kind.
    for (std::size_t i = 0; i < 300; ++i)
        table.entries.push_back(std::string(folders[i % 6]) + "/x" + codes[(i / 6) % 9] + std::to_string(i) + ".wav");
    // The folder need not exist: ids depend on the names in the table alone.
    VoiceBank bank(fs::path("unused"), table);
    for (std::uint16_t type = 0; type <= 230; ++type)
        for (std::uint8_t kind = 0; kind <= 7; ++kind) {
            const Ids scan = voice::voice_ids(table, type, kind);
            EXPECT_EQ(bank.ids(type, static_cast<VoiceKind>(kind)), scan) << type << " " << int(kind);
            // Asked again on purpose, so that an answer given after the first lookup is compared
            // as well.
            EXPECT_EQ(bank.ids(type, static_cast<VoiceKind>(kind)), scan) << type << " " << int(kind);
        }
    // Without these two checks the loop would also pass if both sides were empty for each type.
    EXPECT_FALSE(bank.ids(0, VoiceKind::What).empty());
    EXPECT_FALSE(bank.ids(41, VoiceKind::Pissed).empty());
}

// A path is refused when it is absolute, is empty, or has an empty, "." or ".." part, and a
// trailing slash counts as an empty part. "veveda/marine/.." style paths are refused by their
// parts, without working out where they lead. Three dots are an ordinary name.
TEST(VoicePaths, OnlyPathsInsideTheFolder) {
    const struct {
        const char* path;
        bool inside;
    } rows[] = {
        {"veveda/marine/a.wav", true}, {"a.wav", true},          {"/etc/a.wav", false}, {"veveda//a.wav", false},
        {"veveda/../../a.wav", false}, {"./veveda/a.wav", false}, {"veveda/marine/", false}, {"", false},
        {"..", false},                 {"a/.../b.wav", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(voice::path_stays_inside(r.path), r.inside) << r.path;
}

// A voices folder with a table and files whose lengths tell them apart.
struct Bank {
    // The order of these members matters: root is built from dir and bank from root. On
    // destruction the bank goes first and the temporary folder last.
    fixtures::TempDir dir;
    fs::path root = dir.path() / "voices";
    VoiceBank bank{root, table()};

    // Ids used by the tests: 0 is an advisor line, 1 a unit voice, 2 has a ".." part and 3 is
    // absolute.
    static SfxTable table() {
        SfxTable t;
        t.entries = {"vedadod/advisor/xline01.wav", "veveda/marine/tmawht00.wav", "veveda/../outside.wav",
                     "/abs.wav"};
        return t;
    }
    // The frame count comes back from length(), so each test gives its files different counts to
    // tell which one was loaded.
    void tone(const fs::path& relative, std::size_t frames) {
        fixtures::write_file(root / relative, fixtures::wav::tone({}, frames, 8));
    }
    // Begins like a WAV file but stops after six bytes: it can be read and then fails to decode.
    void junk(const fs::path& relative) { fixtures::write_file(root / relative, Bytes{'R', 'I', 'F', 'F', 1, 2}); }
    // Goes through the bank's cache like any other request, so asking for a length can itself fix
    // the later answers.
    std::optional<std::size_t> length(std::uint16_t id) {
        const auto c = bank.clip(id);
        return c ? std::optional(c->size()) : std::nullopt;
    }
};

TEST(VoiceBankClip, AnnouncerThenClassicThenDefault) {
    Bank b;
    b.tone("vedadod/advisor/xline01.wav", 100);
    b.tone("sd/vedadod/advisor/xline01.wav", 200);
    b.tone("qml/announcers/Pallek/xline01.wav", 300);
    b.bank.set_announcer(2);
    // Classic is still off here, so the "sd" copy is no candidate, although the file exists.
    EXPECT_EQ(b.bank.candidates(0), (std::vector<fs::path>{b.root / "qml/announcers/Pallek/xline01.wav",
                                                           b.root / "vedadod/advisor/xline01.wav"}));
    EXPECT_EQ(b.length(0), 300u);
    fs::remove(b.root / "qml/announcers/Pallek/xline01.wav");
    b.bank.set_announcer(1);  // another pack empties the cache; Tovrin has no file
    EXPECT_EQ(b.length(0), 100u);
    // The default file with 100 frames is still there; the classic copy wins because it comes
    // earlier among the candidates.
    b.bank.set_classic(true);
    EXPECT_EQ(b.length(0), 200u);
    // Not an advisor line: no announcer candidate.
    EXPECT_EQ(b.bank.candidates(1), (std::vector<fs::path>{b.root / "sd/veveda/marine/tmawht00.wav",
                                                           b.root / "veveda/marine/tmawht00.wav"}));
}

TEST(VoiceBankClip, TheFirstReadableCandidateDecides) {
    Bank b;
    b.bank.set_classic(true);
    b.tone("veveda/marine/tmawht00.wav", 100);
    b.junk("sd/veveda/marine/tmawht00.wav");
    EXPECT_EQ(b.length(1), std::nullopt);  // corrupt first candidate: silence, not the default
    // A folder or a FIFO in the first place is no file: the next candidate is read, never blocking.
    fs::remove(b.root / "sd/veveda/marine/tmawht00.wav");
    fs::create_directories(b.root / "sd/veveda/marine/tmawht00.wav");
    // Off and on again ends at the same setting but empties the cache; otherwise the silence
    // stored above would be returned.
    b.bank.set_classic(false);
    b.bank.set_classic(true);
    EXPECT_EQ(b.length(1), 100u);
    // The empty folder has to go before a FIFO can be made under the same name.
    fs::remove(b.root / "sd/veveda/marine/tmawht00.wav");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a loader
    // that opened it plainly would hang.
    fixtures::Fifo fifo(b.root / "sd/veveda/marine/tmawht00.wav");
    b.bank.set_classic(false);
    b.bank.set_classic(true);
    EXPECT_EQ(b.length(1), 100u);
    EXPECT_FALSE(fifo.reader_blocked());
}

TEST(VoiceBankClip, TheCacheKeepsAbsencesUntilASettingChanges) {
    Bank b;
    EXPECT_EQ(b.length(1), std::nullopt);
    b.tone("veveda/marine/tmawht00.wav", 100);
    EXPECT_EQ(b.length(1), std::nullopt);  // looked for once
    b.bank.set_classic(false);             // the same value keeps the cache
    b.bank.set_announcer(0);
    EXPECT_EQ(b.length(1), std::nullopt);
    // A real change of setting drops the stored absence, so the file written in the meantime is
    // found.
    b.bank.set_classic(true);
    EXPECT_EQ(b.length(1), 100u);  // no classic file: the default
    fs::remove(b.root / "veveda/marine/tmawht00.wav");
    EXPECT_EQ(b.length(1), 100u);  // a present clip is kept too
    b.bank.set_classic(false);
    // The setter itself empties the cache, before another clip is asked for.
    EXPECT_TRUE(b.bank.clips.empty());
    EXPECT_EQ(b.length(1), std::nullopt);
    EXPECT_EQ(b.length(99), std::nullopt);  // unknown id
}

TEST(VoiceBankClip, PathsLeavingTheFolderHaveNoCandidates) {
    Bank b;
    fixtures::write_file(b.dir.path() / "outside.wav", fixtures::wav::tone({}, 100, 8));
    EXPECT_TRUE(b.bank.candidates(2).empty());
    EXPECT_TRUE(b.bank.candidates(3).empty());
    EXPECT_EQ(b.length(2), std::nullopt);
    // No file exists for id 1, yet it has candidates: the list is made without looking at the
    // disk, so the empty lists above come from the path check.
    EXPECT_FALSE(b.bank.candidates(1).empty());
}

}  // namespace
}  // namespace vornakel
