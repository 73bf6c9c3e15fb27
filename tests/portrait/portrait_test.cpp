// The portrait tables' reader, the clip player's choices and its generator, and clip paths.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/portdata.hpp"
#include "fixtures/tbl.hpp"
#include "portrait.hpp"

namespace vornakel {
namespace {

namespace fp = fixtures::portdata;

PortData data_of(const fp::Tables& t) {
    auto d = PortData::parse(fp::write_dat(t));
    EXPECT_TRUE(d.has_value());
    return d ? *d : PortData{};
}

PortData weighted(std::uint16_t id, std::array<std::uint8_t, 4> w) {
    fp::Tables t;
    for (std::size_t v = 0; v < 4; ++v)
        t.weights[v][id] = w[v];
    return data_of(t);
}

TEST(PortData, ReadsTheSixArraysOfExactly1320Bytes) {
    fp::Tables t;
    for (std::size_t i = 0; i < fp::IDS; ++i) {
        t.idle[i] = 0x01020304u + static_cast<std::uint32_t>(i);
        t.talking[i] = 0xA0B0C0D0u - static_cast<std::uint32_t>(i);
        for (std::size_t v = 0; v < 4; ++v)
            t.weights[v][i] = static_cast<std::uint8_t>(i + 40 * v);
    }
    const Bytes bytes = fp::write_dat(t);
    ASSERT_EQ(bytes.size(), PORTDATA_SIZE);
    const auto d = PortData::parse(bytes);
    ASSERT_TRUE(d.has_value()) << d.error();
    ASSERT_EQ(d->idle_clips.size(), PORTRAIT_IDS);
    ASSERT_EQ(d->talking_clips.size(), PORTRAIT_IDS);
    for (std::size_t i = 0; i < fp::IDS; ++i) {
        EXPECT_EQ(d->idle_clips[i], t.idle[i]) << i;
        EXPECT_EQ(d->talking_clips[i], t.talking[i]) << i;
        for (std::size_t v = 0; v < 4; ++v)
            EXPECT_EQ(d->variant_weights[v][i], t.weights[v][i]) << i << " " << v;
    }
    for (const std::size_t size : {std::size_t{0}, std::size_t{1319}, std::size_t{1321}, std::size_t{2640}}) {
        Bytes other = bytes;
        other.resize(size);
        const auto bad = PortData::parse(other);
        ASSERT_FALSE(bad.has_value()) << size;
        EXPECT_NE(bad.error().find(std::to_string(size) + " bytes"), std::string::npos) << bad.error();
    }
}

TEST(PortraitPlayer, GeneratorFollowsItsGoldenSequence) {
    PortraitPlayer p;
    p.gen = {0, 0, 0xFFFFFFFFu};
    const std::vector<std::uint32_t> golden = {0x8e7dcbfd, 0x36bcd1fd, 0xf85a00f8, 0x522b4c73,
                                               0x703c9dd4, 0x96c7af2e, 0x73f9b999, 0x74a624d0};
    for (std::size_t i = 0; i < golden.size(); ++i)
        EXPECT_EQ(p.draw(0xFFFFFFFFu), golden[i]) << i;

    // An idle set from the screenshot words: draws 125, 125, 120 and 115 are refused, 84 is
    // variant 2 under weights 50/30/20/0, and all five steps are kept.
    PortraitPlayer idle;
    idle.gen = {0, 0, 0xFFFFFFFFu};
    idle.set(data_of(fp::sample()), 1, false, 2.5);
    EXPECT_EQ(idle.variant, 2);
    EXPECT_EQ(idle.talking, 0);
    EXPECT_EQ(idle.portrait, 1);
    EXPECT_EQ(idle.start, 2.5);
    EXPECT_EQ(idle.gen, (std::array<std::uint32_t, 3>{0x295a2745u, 0x5966ba91u, 0x9a8e4f80u}));
    // Talking from the same words: the first draw is 1.
    PortraitPlayer talk;
    talk.gen = {0, 0, 0xFFFFFFFFu};
    talk.set(data_of(fp::sample()), 1, true, 0.0);
    EXPECT_EQ(talk.variant, 1);
    EXPECT_EQ(talk.last_talk, 1);
    EXPECT_EQ(talk.talking, 1);
}

TEST(PortraitPlayer, TheSameSetAgainChangesNothing) {
    const PortData d = data_of(fp::sample());
    for (const bool talk : {false, true}) {
        PortraitPlayer p;
        p.gen = {7, 8, 9};
        p.set(d, 2, talk, 1.0);
        const PortraitPlayer before = p;
        p.set(d, 2, talk, 5.0);
        EXPECT_EQ(p, before) << talk;
        p.set(d, 2, !talk, 5.0);
        EXPECT_EQ(p.talking, talk ? 0 : 1) << "a new talking state chooses afresh";
        EXPECT_EQ(p.start, 5.0);
        EXPECT_NE(p.gen, before.gen);
    }
}

TEST(PortraitPlayer, IdleVariantsFollowTheWeightsWithoutWrapping) {
    struct Case {
        std::array<std::uint8_t, 4> w;
        std::uint32_t r;
        std::uint8_t variant;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 0},     {{0, 0, 0, 0}, 50, 0},    {{0, 0, 0, 0}, 100, 0},  {{100, 0, 0, 0}, 0, 0},
        {{100, 0, 0, 0}, 100, 0}, {{0, 100, 0, 0}, 0, 0},   {{0, 100, 0, 0}, 1, 1},  {{0, 100, 0, 0}, 100, 1},
        {{10, 10, 10, 10}, 10, 0}, {{10, 10, 10, 10}, 11, 1}, {{10, 10, 10, 10}, 31, 3}, {{10, 10, 10, 10}, 41, 0},
        // 50 + 250 is 300, not 44: draw 60 is variant 1.
        {{50, 250, 0, 0}, 60, 1}, {{200, 200, 200, 200}, 100, 0}, {{0, 0, 255, 255}, 100, 2},
    };
    for (const Case& c : cases) {
        const PortData d = weighted(7, c.w);
        EXPECT_EQ(portrait::idle_variant(d, 7, c.r), c.variant)
            << int(c.w[0]) << "," << int(c.w[1]) << "," << int(c.w[2]) << "," << int(c.w[3]) << " r " << c.r;
    }
    // A portrait id past the tables reads weights 0.
    EXPECT_EQ(portrait::idle_variant(weighted(7, {0, 100, 0, 0}), 500, 50), 0);
    EXPECT_EQ(portrait::idle_variant(PortData{}, 7, 50), 0);

    // Through set: weights 0/100/0/0 give variant 1 for every accepted draw but 0.
    const PortData d = weighted(3, {0, 100, 0, 0});
    for (std::uint32_t k = 1; k <= 40; ++k) {
        PortraitPlayer p;
        p.gen = {k, k * 977u, ~k};
        PortraitPlayer probe = p;
        std::uint32_t r = probe.draw(0x7F);
        while (r > 100)
            r = probe.draw(0x7F);
        p.set(d, 3, false, 0.0);
        EXPECT_EQ(p.variant, r == 0 ? 0 : 1) << k;
        EXPECT_EQ(p.gen, probe.gen) << k;
    }
}

// A seed whose next clip-ended step draws talking value v.
std::uint32_t seed_drawing(std::uint32_t v) {
    for (std::uint32_t s = 0;; ++s)
        if ((((s * 214013u + 2531011u) >> 24) & 0x7F) % 3 == v)
            return s;
}

TEST(PortraitPlayer, ClipEndedNeverRepeatsATalkingClipAndKeepsIdleIdle) {
    const PortData d = data_of(fp::sample());
    const std::uint8_t expect[] = {2, 0, 1};  // a draw equal to the last: 0 -> 2, 1 -> 0, 2 -> 1
    for (std::uint8_t v = 0; v < 3; ++v) {
        PortraitPlayer p;
        p.talking = 1;
        p.portrait = 1;
        p.last_talk = v;
        p.start = 1.0;
        std::uint32_t seed = seed_drawing(v);
        p.clip_ended(d, seed, true, 3.2);
        EXPECT_EQ(p.variant, expect[v]) << int(v);
        EXPECT_EQ(p.last_talk, expect[v]) << int(v);
        EXPECT_EQ(p.talking, 1);
        EXPECT_EQ(p.start, 3.2);
        // A different draw stays as it is.
        p.last_talk = static_cast<std::uint8_t>((v + 1) % 3);
        seed = seed_drawing(v);
        p.clip_ended(d, seed, true, 4.0);
        EXPECT_EQ(p.variant, v);
    }

    // Talk asked on an idle clip: only set makes a portrait talk.
    PortraitPlayer idle;
    idle.talking = 0;
    idle.portrait = 2;
    std::uint32_t seed = 99;
    idle.clip_ended(d, seed, true, 7.0);
    EXPECT_EQ(idle.talking, 0);
    EXPECT_EQ(idle.start, 7.0);
    // A talking clip that ends when talk is over turns idle.
    PortraitPlayer done;
    done.talking = 1;
    done.portrait = 2;
    done.clip_ended(d, seed, false, 8.0);
    EXPECT_EQ(done.talking, 0);

    // Seed 0: 2531011, r 0, variant 0 even under weights 0/100/0/0.
    PortraitPlayer zero;
    zero.talking = 0;
    zero.portrait = 3;
    zero.variant = 1;
    std::uint32_t s0 = 0;
    zero.clip_ended(weighted(3, {0, 100, 0, 0}), s0, false, 1.0);
    EXPECT_EQ(s0, 2531011u);
    EXPECT_EQ(zero.variant, 0);

    // A draw of 101 or more wraps down by 101: seed giving 127 reads as 26 -> variant 1 of 10/20.
    std::uint32_t s = 0;
    while ((((s * 214013u + 2531011u) >> 24) & 0x7F) != 127)
        ++s;
    PortraitPlayer high;
    high.talking = 0;
    high.portrait = 4;
    high.clip_ended(weighted(4, {10, 20, 0, 0}), s, false, 0.0);
    EXPECT_EQ(high.variant, 1);

    // No clip chosen yet: nothing moves, not even the seed.
    PortraitPlayer none;
    std::uint32_t untouched = 5;
    none.clip_ended(d, untouched, false, 9.0);
    EXPECT_EQ(untouched, 5u);
    EXPECT_EQ(none, PortraitPlayer{});
}

TEST(PortraitPaths, NameVariantAndExtension) {
    fp::Tables t = fp::sample();
    t.idle[5] = 7;   // past the six names
    t.idle[6] = 7;
    t.talking[6] = 8;
    t.names.push_back("");                // 7: empty
    t.names.push_back("Bad\\Na\xFFme");  // 8: not UTF-8
    const PortData d = data_of(t);
    StringTable names;
    names.strings = t.names;
    const auto key = [](std::uint16_t id, std::uint8_t v, bool talking) { return portrait::clip_key(id, v, talking); };
    struct Case {
        std::uint32_t key;
        std::uint8_t variant;
        std::optional<std::string> path;
    };
    const std::vector<Case> cases = {
        {key(1, 0, false), 0, "portrait/vev/vevmar0.webm"},
        {key(1, 0, false), 3, "portrait/vev/vevmar3.webm"},
        {key(1, 3, false), 1, "portrait/vev/vevmar1.webm"},  // the argument decides, not the key
        {key(2, 0, true), 2, "portrait/vare/varhydtlk2.webm"},
        {key(3, 0, false), 0, "portrait/ved/vedzea0.webm"},
        {key(0, 0, false), 0, std::nullopt},     // index 0
        {key(4, 0, true), 0, std::nullopt},      // no talking clip
        {key(109, 0, false), 0, std::nullopt},   // last id, none
        {key(110, 0, false), 0, std::nullopt},   // past the tables
        {key(65535, 0, true), 0, std::nullopt},
        {key(5, 0, false), 0, std::nullopt},     // index past the names
    };
    for (const Case& c : cases)
        EXPECT_EQ(portrait::clip_path(d, names, c.key, c.variant), c.path) << std::hex << c.key;
    names.strings.push_back("Late\\Name");  // 7 is still empty
    EXPECT_FALSE(portrait::clip_path(d, names, key(6, 0, false), 0));
    EXPECT_FALSE(portrait::clip_path(d, names, key(6, 0, true), 0));
    EXPECT_EQ(portrait::clip_key(0x1234, 5, true), 0x0105'1234u);
    EXPECT_EQ(portrait::clip_key(0x1234, 5, false), 0x0005'1234u);
}

}  // namespace
}  // namespace vornakel
