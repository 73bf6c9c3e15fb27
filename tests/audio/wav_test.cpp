// The WAVE reader on files of the fixture kit's writer, and the conversion to mono 44.1 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio.hpp"
#include "fixtures/wav.hpp"

namespace vornakel {
namespace {

namespace wav = fixtures::wav;
using Values = std::vector<std::int32_t>;

Bytes pcm16(const Values& v) { return wav::sample_bytes(16, v); }
wav::Chunk fmt(wav::Format f) { return {"fmt ", wav::fmt_body(f), {}}; }
// A declared size, when given, stands in the chunk header in place of the real byte count, which
// lets a case announce more data than follows.
wav::Chunk data(Bytes b, std::optional<std::uint32_t> declared = {}) { return {"data", std::move(b), declared}; }

// The expected values are those of the file itself: samples still interleaved, with rate and
// channel count not yet converted.
struct Parsed {
    Samples samples;
    std::uint32_t rate;
    std::uint16_t channels;
};

TEST(WavParse, Cases) {
    const wav::Format mono22{1, 1, 22050, 16};
    Bytes short_fmt = wav::fmt_body(mono22);
    // In a fmt chunk the bits per sample occupy bytes 14 and 15, so 14 bytes end just before them.
    short_fmt.resize(14);
    Bytes no_riff = wav::file(mono22, Values{1});
    no_riff[0] = 'X';
    Bytes no_wave = wav::file(mono22, Values{1});
    // Byte 11 is the last letter of WAVE, so a check of only the first letters would miss this
    // one.
    no_wave[11] = 'X';
    struct Case {
        std::string name;
        Bytes in;
        std::optional<Parsed> out;
    };
    // Narrowing keeps the high bits: an 8-bit 0xFF gives (255 - 128) x 256 = 32512, and 24-bit
    // 0x123456 gives 0x1234. A value of -1 stays -1, as an arithmetic shift does, where division
    // would give 0. A chunk that runs past the end stops the walk but does not undo data found
    // earlier, so the outcome depends on whether a data chunk came before it.
    const std::vector<Case> cases = {
        {"8-bit bytes are offset by 128", wav::file({1, 1, 11025, 8}, Values{0x00, 0x80, 0xFF}),
         Parsed{{-32768, 0, 32512}, 11025, 1}},
        {"16-bit stereo stays interleaved", wav::file({1, 2, 22050, 16}, Values{1000, -1001, -3, 0}),
         Parsed{{1000, -1001, -3, 0}, 22050, 2}},
        {"24-bit keeps the top 16 bits", wav::file({1, 1, 48000, 24}, Values{0x800000, 0x123456, -1}),
         Parsed{{-32768, 0x1234, -1}, 48000, 1}},
        {"32-bit keeps the top 16 bits", wav::file({1, 1, 8000, 32}, Values{0x40000000, -1, 0x0000FFFF}),
         Parsed{{16384, -1, 0}, 8000, 1}},
        {"a trailing partial sample is dropped",
         wav::riff({fmt(mono22), data(Bytes{0x01, 0x02, 0x03})}), Parsed{{0x0201}, 22050, 1}},
        {"an empty data chunk gives no samples", wav::riff({fmt(mono22), data({})}), Parsed{{}, 22050, 1}},
        {"an odd LIST chunk is skipped with its pad byte",
         wav::riff({{"LIST", Bytes{'a', 'b', 'c'}, {}}, fmt(mono22), data(pcm16({7, -7}))}),
         Parsed{{7, -7}, 22050, 1}},
        {"a later data chunk replaces an earlier one",
         wav::riff({fmt(mono22), data(pcm16({1})), data(pcm16({2, 3}))}), Parsed{{2, 3}, 22050, 1}},
        {"a later fmt chunk replaces an earlier one",
         wav::riff({fmt(mono22), fmt({1, 2, 11025, 16}), data(pcm16({4, 5}))}), Parsed{{4, 5}, 11025, 2}},
        {"a short fmt chunk is skipped", wav::riff({fmt(mono22), {"fmt ", short_fmt, {}}, data(pcm16({6}))}),
         Parsed{{6}, 22050, 1}},
        {"data past the end stops the walk after an earlier data chunk",
         wav::riff({fmt(mono22), data(pcm16({8})), data(pcm16({9}), 1000)}), Parsed{{8}, 22050, 1}},
        {"a chunk after the cut one is not read",
         wav::riff({fmt(mono22), {"junk", Bytes(4, 0), 1000}, data(pcm16({9}))}), std::nullopt},
        {"data one byte past the end", wav::riff({fmt({1, 1, 11025, 8}), data(Bytes{1, 2}, 3)}), std::nullopt},
        {"data past the end without an earlier data chunk", wav::riff({fmt(mono22), data(pcm16({1, 2}), 8)}),
         std::nullopt},
        {"float tag with 32 bits", wav::file({3, 1, 44100, 32}, Values{0x3F800000}), std::nullopt},
        {"extensible tag with 16 bits", wav::file({0xFFFE, 1, 44100, 16}, Values{1}), std::nullopt},
        {"12 bits", wav::file({1, 1, 44100, 12}, Values{1}), std::nullopt},
        {"no fmt chunk", wav::riff({data(pcm16({1}))}), std::nullopt},
        {"no data chunk", wav::riff({fmt(mono22)}), std::nullopt},
        {"rate 0", wav::file({1, 1, 0, 16}, Values{1}), std::nullopt},
        {"channels 0", wav::file({1, 0, 44100, 16}, Values{1}), std::nullopt},
        {"not RIFF", no_riff, std::nullopt},
        {"not WAVE", no_wave, std::nullopt},
        {"fewer than 20 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0},
         std::nullopt},
        // 1801 samples at 1 Hz would become more than thirty minutes at 44.1 kHz; 1800 are allowed.
        {"a conversion above the output cap", wav::file({1, 1, 1, 8}, Values(1801, 128)), std::nullopt},
        {"a conversion at the output cap", wav::file({1, 1, 1, 8}, Values(1800, 128)),
         Parsed{Samples(1800, 0), 1, 1}},
    };
    for (const Case& c : cases) {
        const auto w = Wav::parse(c.in);
        // This must be an ASSERT: the checks below dereference both optionals, and once presence
        // agrees, testing one of them is enough.
        ASSERT_EQ(w.has_value(), c.out.has_value()) << c.name;
        if (!w)
            continue;
        EXPECT_EQ(w->samples, c.out->samples) << c.name;
        EXPECT_EQ(w->rate, c.out->rate) << c.name;
        EXPECT_EQ(w->channels, c.out->channels) << c.name;
    }
}

TEST(WavToMono44k, Cases) {
    struct Case {
        std::string name;
        Samples samples;
        std::uint32_t rate;
        std::uint16_t channels;
        Samples out;
    };
    // At 11025 Hz each source step is split into four: -32768 to 0 moves by 8192 and 0 to 32512 by
    // 8128. The last sample has no successor, so it is repeated. Two different roundings apply:
    // averaging channels truncates, so (1000 - 1001) / 2 gives 0 and -3 / 2 gives -1, while
    // interpolation rounds halves away from zero, so midway between 0 and 1 gives 1. At 88200 Hz
    // five samples make round(2.5) = 3.
    const Case cases[] = {
        {"the three 8-bit samples at 11025 Hz, four times over", {-32768, 0, 32512}, 11025, 1,
         {-32768, -24576, -16384, -8192, 0, 8128, 16256, 24384, 32512, 32512, 32512, 32512}},
        {"stereo frames average toward zero", {1000, -1001, -3, 0, 7, 8}, 44100, 2, {0, -1, 7}},
        {"a trailing partial frame is dropped", {3, 6, 9, 100}, 44100, 3, {6}},
        {"fewer samples than channels", {5, 5}, 44100, 3, {}},
        {"one sample at 22050 Hz gives two equal ones", {1234}, 22050, 1, {1234, 1234}},
        {"halves round away from zero", {0, 1, 0, -1}, 22050, 1, {0, 1, 1, 1, 0, -1, -1, -1}},
        {"88200 Hz keeps every other sample", {0, 10, 20, 30, 40}, 88200, 1, {0, 20, 40}},
        {"rate 0 gives nothing", {1, 2}, 0, 1, {}},
        {"channel count 0 counts as 1", {4, 5}, 44100, 0, {4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Wav{c.samples, c.rate, c.channels}.to_mono_44k()), c.out) << c.name;

}

// The conversion as plainly written: floating-point positions for every rate.
Samples reference_44k(const Samples& mono, std::uint32_t rate) {
    // Needs at least one sample and a rate above 0: with n at 0, n - 1 would wrap to a huge index,
    // and the rate is a divisor.
    const std::size_t n = mono.size();
    const double ratio = 44100.0 / rate;
    const auto len = static_cast<std::size_t>(std::round(static_cast<double>(n) * ratio));
    Samples out(len);
    for (std::size_t j = 0; j < len; ++j) {
        // Output sample j lies at this position in the source. At 22050 Hz the ratio is 2, so j =
        // 3 gives 1.5, halfway between samples 1 and 2.
        const double p = static_cast<double>(j) / ratio;
        const auto f = static_cast<std::size_t>(std::floor(p));
        // Both indices stop at the last sample, so output positions beyond it hold its value
        // instead of reading past the end.
        const float a = mono[std::min(f, n - 1)], b = mono[std::min(f + 1, n - 1)];
        const float t = static_cast<float>(p - static_cast<double>(f));
        out[j] = static_cast<std::int16_t>(std::clamp(std::round(a + (b - a) * t), -32768.0f, 32767.0f));
    }
    return out;
}

TEST(WavToMono44k, EveryRateMatchesThePlainFormula) {
    // Noise with the extremes and every small difference, so each rounding case occurs.
    Samples mono = {-32768, 32767, -32768, -32768, 32767, 32767, 0, -1, 1, -2, 2, -3, 3};
    std::uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Every third sample is full-range noise and the others lie between -8 and 7. The
        // subtraction is unsigned and may wrap, but the cast to 16 bits restores the small
        // negative: 3 - 8 becomes -5.
        mono.push_back(static_cast<std::int16_t>(i % 3 == 0 ? static_cast<int>(seed >> 16) : (seed >> 28) - 8));
    }
    // 22050, 14700 and 11025 divide 44100 into exactly 2, 3 and 4. 22051 is just off a whole
    // ratio: the 20013 samples must give 40024, where doubling would give 40026.
    for (const std::uint32_t rate : {22050u, 11025u, 8000u, 32000u, 48000u, 14700u, 96000u, 1u + 22050u}) {
        const Samples got = Wav{mono, rate, 1}.to_mono_44k();
        ASSERT_EQ(got, reference_44k(mono, rate)) << rate;
    }
    // A single frame at the direct rates.
    EXPECT_EQ((Wav{{-5}, 11025, 1}.to_mono_44k()), (Samples{-5, -5, -5, -5}));
}

TEST(WavToMono44k, AToneOfTheFixtureKitKeepsItsLength) {
    // 0.25 s at 22050 Hz in stereo: 5513 frames become round(5513 x 2) at 44.1 kHz.
    const auto w = Wav::parse(wav::tone({1, 2, 22050, 16}, 5513, 50));
    ASSERT_TRUE(w.has_value());
    const Samples mono = w->to_mono_44k();
    // Checked with ASSERT because the lines below index into the result.
    ASSERT_EQ(mono.size(), 11026u);
    EXPECT_EQ(mono[0], 24575);  // three quarters of full scale, both channels alike
    // At twice the rate, output sample 50 falls exactly on source frame 25, so no neighbouring
    // value is blended in.
    EXPECT_EQ(mono[50], -24575);
}

TEST(SoundBank, GetNamesOnlyWhatItHolds) {
    SoundBank bank;
    bank.sounds.emplace("ui_click", Samples{1, 2, 3});
    const auto got = bank.get("ui_click");
    ASSERT_TRUE(got.has_value());
    // Copied into Samples so that the contents are compared, whatever type the bank hands out.
    EXPECT_EQ(Samples(got->begin(), got->end()), (Samples{1, 2, 3}));
    // An unknown name gives no value at all, which callers can tell apart from a sound that has no
    // samples.
    EXPECT_FALSE(bank.get("ui_move").has_value());
    EXPECT_FALSE(SoundBank{}.get("ui_click").has_value());
}

}  // namespace
}  // namespace vornakel
