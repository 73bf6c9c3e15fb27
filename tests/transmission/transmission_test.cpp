// Message texts as display lines, the timed message log, and finding a map's sound files.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/temp_dir.hpp"
#include "transmission.hpp"

namespace vornakel::transmission {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(TransmissionLines, BothLineFunctions) {
    const struct {
        std::string text;
        Lines text_lines, clean_lines;
    } rows[] = {
        {"\r\nHello\r\n\r\nWorld\r\n", {"Hello", "", "World"}, {"Hello", "World"}},
        // A line of control codes and spaces is blank; a colour code inside a line goes.
        {"A\n\x03 \x04\t \nB", {"A", "", "B"}, {"A", "B"}},
        {"  Re\x03" "d  \x07", {"  Red"}, {"  Red"}},
        {"a\rb", {"a", "b"}, {"a", "b"}},
        // Both ends of both control ranges.
        {"\x1F" "a\x01" "b\x7F" "c\x1E" "d\xC2\x80" "e\xC2\xA1", {"abcde\xC2\xA1"}, {"abcde\xC2\xA1"}},
        {"a\r\n\r\nb", {"a", "", "b"}, {"a", "b"}},
        // U+0085 and U+009F go, U+00A0 (white space, not a control) stays inside a line.
        {"x\xC2\x85y\xC2\x9F\xC2\xA0z", {"xy\xC2\xA0z"}, {"xy\xC2\xA0z"}},
        // Bytes that are not UTF-8 are kept.
        {"\xFF\xFE ok \xC3", {"\xFF\xFE ok \xC3"}, {"\xFF\xFE ok \xC3"}},
        {"", {}, {}},
        {" \r\n\t\x01\n  ", {}, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(text_lines(r.text), r.text_lines) << r.text;
        EXPECT_EQ(clean_lines(r.text), r.clean_lines) << r.text;
    }
}

TEST(TransmissionLines, CharactersAreCountedNotBytes) {
    EXPECT_EQ(shown_characters("  \xC3\xA9t\xC3\xA9 \r\n\r\n x"), 4u);
    EXPECT_EQ(shown_characters(std::string(100, 'a')), 100u);
    EXPECT_EQ(shown_characters(""), 0u);
}

TEST(TransmissionLog, KeepsTheNewestElevenLines) {
    TextLog log;
    for (int i = 0; i < 12; ++i)
        log.push(std::to_string(i), 1000 + i, 500);
    ASSERT_EQ(log.lines.size(), 11u);
    EXPECT_EQ(log.lines.front(), (TextLine{"1", 1501}));
    EXPECT_EQ(log.lines.back(), (TextLine{"11", 1511}));

    std::string fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen += "line " + std::to_string(i) + "\r\n";
    log.push(fifteen, 0, 4000);
    ASSERT_EQ(log.lines.size(), 11u);
    EXPECT_EQ(log.lines.front(), (TextLine{"line 4", 4000}));
    EXPECT_EQ(log.lines.back(), (TextLine{"line 14", 4000}));

    log.push("\r\n \x02", 0, 1);  // no lines: nothing pushed, nothing dropped
    EXPECT_EQ(log.lines.back().text, "line 14");
    log.push("late", std::numeric_limits<std::uint64_t>::max() - 5, 10);
    EXPECT_EQ(log.lines.back().expires, std::numeric_limits<std::uint64_t>::max());
}

TEST(TransmissionFiles, FindMapWavByPreference) {
    fixtures::TempDir dir;
    const fs::path map = dir.path() / "maps" / "abc.chk";
    const fs::path wav = dir.path() / "maps/abc/wav/beep01.wav", ogg = dir.path() / "maps/abc/wav/beep01.ogg";
    fixtures::write_file(ogg, Bytes{1});
    EXPECT_EQ(find_map_wav(map, "Sound\\Misc\\Beep01.WAV", true), ogg);  // only the ".ogg" file
    fixtures::write_file(wav, Bytes{1});
    EXPECT_EQ(find_map_wav(map, " Sound\\Misc\\Beep01.WAV ", true), wav);
    EXPECT_EQ(find_map_wav(map, "beep01", false), ogg);
    EXPECT_EQ(find_map_wav(map, "Sound\\", true), std::nullopt);
    EXPECT_EQ(find_map_wav(map, "other.wav", true), std::nullopt);
    // A folder under the name is not a sound file.
    fs::remove(ogg);
    fs::create_directories(ogg);
    fs::remove(wav);
    EXPECT_EQ(find_map_wav(map, "beep01", false), std::nullopt);
}

}  // namespace
}  // namespace vornakel::transmission
