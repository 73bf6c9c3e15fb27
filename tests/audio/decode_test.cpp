// The sound decoders as sounds from the cache and from user maps reach them: WAVE through the
// dispatcher, Ogg Vorbis streams of the fixture kit's encoder, and what neither takes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio.hpp"
#include "fixtures/ogg.hpp"
#include "fixtures/wav.hpp"

namespace vornakel {
namespace {

namespace wav = fixtures::wav;
namespace ogg = fixtures::ogg;
using Values = std::vector<std::int32_t>;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes cut(Bytes b, std::size_t n) {
    b.resize(std::min(n, b.size()));
    return b;
}

TEST(DecodeSound, Cases) {
    struct Case {
        std::string name;
        Bytes in;
        std::optional<std::size_t> length;  // none: refused
        Samples first = {};                 // the first samples, when given
    };
    const Bytes mono_44100 = ogg::tone({1, 44100}, 4410);
    const std::vector<Case> cases = {
        {"24-bit samples keep their top 16 bits", wav::file({1, 1, 44100, 24}, Values{0x800000, 0x123456}), 2,
         {-32768, 0x1234}},
        {"32-bit samples keep their top 16 bits", wav::file({1, 1, 44100, 32}, Values{0x40000000, -1}), 2,
         {16384, -1}},
        {"float tag at 32 bits", wav::file({3, 1, 44100, 32}, Values{0x3F800000}), std::nullopt},
        {"float tag at 16 bits", wav::file({3, 1, 44100, 16}, Values{1}), std::nullopt},
        {"extensible tag at 16 bits", wav::file({0xFFFE, 1, 44100, 16}, Values{1}), std::nullopt},
        {"extensible tag at 32 bits", wav::file({0xFFFE, 1, 44100, 32}, Values{1}), std::nullopt},
        {"8-bit 11025 Hz becomes four times as long", wav::file({1, 1, 11025, 8}, Values(1001, 0x80)), 4004},
        {"one sample at 22050 Hz gives two equal ones", wav::file({1, 1, 22050, 16}, Values{1234}), 2,
         {1234, 1234}},
        {"12-bit is refused though RIFF is there", wav::file({1, 1, 44100, 12}, Values{1}), std::nullopt},
        {"an empty data chunk gives no samples", wav::file({1, 1, 44100, 16}, Values{}), 0},
        {"Ogg mono 44100 Hz", mono_44100, 4410},
        {"Ogg stereo 44100 Hz", ogg::tone({2, 44100}, 4410), 4410},
        {"Ogg mono 22050 Hz", ogg::tone({1, 22050}, 2205), 4410},
        {"Ogg stereo 22050 Hz", ogg::tone({2, 22050}, 3001), 6002},
        {"Ogg stereo 11025 Hz", ogg::tone({2, 11025}, 1000), 4000},
        {"Ogg headers without audio packets", ogg::headers_only({1, 44100}), std::nullopt},
        {"Ogg headers alone, cut before the setup", cut(ogg::headers_only({2, 22050}), 60), std::nullopt},
        {"OggS and nothing that decodes", text("OggS not a stream at all"), std::nullopt},
        {"OggS alone", text("OggS"), std::nullopt},
        {"neither format", text("ID3 and some more bytes"), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = audio::decode_sound(c.in);
        ASSERT_EQ(got.has_value(), c.length.has_value()) << c.name;
        if (!got)
            continue;
        EXPECT_EQ(got->size(), *c.length) << c.name;
        ASSERT_GE(got->size(), c.first.size()) << c.name;
        EXPECT_EQ(Samples(got->begin(), got->begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first)
            << c.name;
    }
}

TEST(DecodeOgg, TheToneComesBackAsATone) {
    // Half-scale 441 Hz in both channels: a period of 100 samples at 44.1 kHz, after a 2:1 resample.
    const auto mono = audio::decode_ogg(ogg::tone({2, 22050}, 22050, 441.0));
    ASSERT_TRUE(mono.has_value());
    ASSERT_EQ(mono->size(), 44100u);
    double energy = 0, peak = 0;
    for (std::size_t i = 4410; i < 39690; ++i) {
        const double want = 16383.5 * std::sin(2.0 * 3.14159265358979 * 441.0 * static_cast<double>(i) / 44100.0);
        energy += (mono->at(i) - want) * (mono->at(i) - want);
        peak = std::max(peak, std::abs(static_cast<double>(mono->at(i))));
    }
    EXPECT_NEAR(peak, 16384, 1500);
    // The error of a lossy coder is a small part of the signal's power.
    EXPECT_LT(std::sqrt(energy / 35280.0), 1500.0);
    // The dispatcher hands "OggS" bytes to the same decoder.
    EXPECT_EQ(audio::decode_sound(ogg::tone({2, 22050}, 22050, 441.0)), mono);
}

TEST(DecodeOgg, ATruncatedStreamGivesNothingOrTheSamplesBeforeTheCut) {
    // Five seconds: several pages of audio after the headers.
    const Bytes whole = ogg::tone({2, 44100}, 5 * 44100);
    const auto full = audio::decode_ogg(whole);
    ASSERT_TRUE(full.has_value());
    ASSERT_EQ(full->size(), 5u * 44100);
    std::size_t partial = 0;
    for (std::size_t n = 0; n < whole.size(); n += 251) {
        const auto part = audio::decode_ogg(cut(whole, n));
        if (!part)
            continue;
        ASSERT_LT(part->size(), full->size()) << n;
        // What came before the cut is what the whole stream gives there.
        ASSERT_TRUE(std::equal(part->begin(), part->end(), full->begin())) << n;
        ++partial;
    }
    EXPECT_GT(partial, 0u) << "cuts after the headers keep the pages before them";
}

TEST(DecodeOgg, ADamagedPageAmidTheAudioIsADecodingError) {
    Bytes stream = ogg::tone({2, 44100}, 5 * 44100);
    std::vector<std::size_t> pages;
    for (std::size_t i = 0; i + 4 <= stream.size(); ++i)
        if (std::equal(stream.begin() + static_cast<std::ptrdiff_t>(i), stream.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                       "OggS"))
            pages.push_back(i);
    ASSERT_GE(pages.size(), 5u);
    // The checksum no longer matches: the page is lost and the stream has a hole.
    stream[pages[pages.size() - 2] + 40] ^= 0x55;
    EXPECT_FALSE(audio::decode_ogg(stream).has_value());
}

}  // namespace
}  // namespace vornakel
