// The music folder's tracks as the bank reads them: real Ogg Vorbis files decoded once and shared,
// bad files absent and remembered, and a decoded track looping in the mixer without a seam.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio.hpp"
#include "fixtures/ogg.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav.hpp"

namespace vornakel {
namespace {

namespace ogg = fixtures::ogg;

Bytes cut(Bytes b, std::size_t n) {
    b.resize(std::min(n, b.size()));
    return b;
}

TEST(MusicBank, ATrackDecodesOnceAndIsShared) {
    fixtures::TempDir dir;
    const Bytes file = ogg::tone({2, 44100}, 30000, 330.0);
    dir.write("music/title.ogg", file);
    MusicBank bank(dir.path() / "music");
    EXPECT_EQ(bank.file_of("title"), dir.path() / "music" / "title.ogg");

    const std::optional<SharedSamples> first = bank.track("title");
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(*first);
    EXPECT_EQ(**first, *audio::decode_ogg(file));
    EXPECT_EQ(bank.file_reads, 1u);
    // Another file at the same place is not read again: the bank keeps what it decoded.
    dir.write("music/title.ogg", ogg::tone({1, 44100}, 100));
    const std::optional<SharedSamples> again = bank.track("title");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->get(), first->get());
    EXPECT_EQ(bank.file_reads, 1u);
    // The loader without a bank gives the same samples.
    const std::optional<SharedSamples> loaded = MusicBank::load(dir.path() / "music" / "title.ogg");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ((*loaded)->size(), 100u);
}

TEST(MusicBank, BadFilesAreAbsentAndRemembered) {
    struct Case {
        std::string name;
        std::function<void(const fixtures::TempDir&, const std::string&)> make;
    };
    const Bytes whole = ogg::tone({1, 44100}, 3 * 44100);
    // The start of the last page: what comes before it is whole pages without the stream's end.
    std::size_t last_page = 0;
    for (std::size_t i = 0; i + 4 <= whole.size(); ++i)
        if (whole[i] == 'O' && whole[i + 1] == 'g' && whole[i + 2] == 'g' && whole[i + 3] == 'S')
            last_page = i;
    ASSERT_GT(last_page, 0u);
    ASSERT_TRUE(audio::decode_ogg(cut(whole, last_page)).has_value()) << "the decoder alone takes the pages before";
    const auto write = [](Bytes b) {
        return [b](const fixtures::TempDir& d, const std::string& f) { d.write(f, b); };
    };
    const std::vector<Case> cases = {
        {"missing", [](const fixtures::TempDir&, const std::string&) {}},
        {"empty", write({})},
        {"a WAVE file", write(fixtures::wav::tone({1, 1, 44100, 16}, 4410, 100))},
        {"text", write(Bytes{'h', 'e', 'l', 'l', 'o'})},
        {"cut inside the headers", write(cut(whole, 60))},
        {"cut amid the audio", write(cut(whole, whole.size() * 2 / 3))},
        {"cut one byte short", write(cut(whole, whole.size() - 1))},
        {"cut before the last page", write(cut(whole, last_page))},
        {"headers without audio", write(ogg::headers_only({1, 44100}))},
        {"a folder", [](const fixtures::TempDir& d, const std::string& f) {
             std::filesystem::create_directories(d.path() / f);
         }},
        {"a FIFO nobody writes", [](const fixtures::TempDir& d, const std::string& f) {
             std::filesystem::create_directories((d.path() / f).parent_path());
             ASSERT_EQ(::mkfifo((d.path() / f).c_str(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        fixtures::TempDir dir;
        c.make(dir, "music/vare1.ogg");
        MusicBank bank(dir.path() / "music");
        EXPECT_FALSE(MusicBank::load(bank.file_of("vare1")).has_value()) << c.name;
        EXPECT_FALSE(bank.track("vare1").has_value()) << c.name;
        ASSERT_TRUE(bank.tracks.contains("vare1")) << c.name;
        EXPECT_FALSE(bank.tracks.at("vare1").has_value()) << c.name;
        // A good file put there later is not looked at: the absence is cached.
        std::filesystem::remove_all(dir.path() / "music" / "vare1.ogg");
        dir.write("music/vare1.ogg", whole);
        EXPECT_FALSE(bank.track("vare1").has_value()) << c.name;
        EXPECT_EQ(bank.file_reads, 1u) << c.name;
    }
    // The whole stream itself is a track.
    fixtures::TempDir dir;
    dir.write("music/vare1.ogg", whole);
    EXPECT_TRUE(MusicBank(dir.path() / "music").track("vare1").has_value());
}

TEST(MusicBank, ADecodedTrackLoopsInTheMixerWithoutASeam) {
    fixtures::TempDir dir;
    // Not a whole number of periods, so the end falls inside one.
    dir.write("music/veveda2.ogg", ogg::tone({1, 22050}, 2500, 300.0));
    MusicBank bank(dir.path() / "music");
    const std::optional<SharedSamples> track = bank.track("veveda2");
    ASSERT_TRUE(track.has_value());
    const Samples& s = **track;
    ASSERT_EQ(s.size(), 5000u);
    ASSERT_NE(s.front(), s.back());

    Mixer mixer;
    mixer.apply(AudioMessage{AudioMessage::Volumes{1.0f, 1.0f}});
    mixer.apply(AudioMessage{AudioMessage::Music{*track}});
    Samples out;
    Samples period(PERIOD_FRAMES);
    for (int i = 0; i < 12; ++i) {  // past the end twice
        mixer.mix(std::span<std::int16_t, PERIOD_FRAMES>(period.data(), PERIOD_FRAMES));
        out.insert(out.end(), period.begin(), period.end());
    }
    for (std::size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ(out[k], s[k % s.size()]) << k;
}

}  // namespace
}  // namespace vornakel
