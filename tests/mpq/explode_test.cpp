// The DCL decompressor and the shim around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/mpq.hpp"
#include "qm_shim.h"

using vornakel::Bytes;
using vornakel::ByteSpan;
namespace fx = vornakel::fixtures;

namespace {

struct Exploded {
    std::int32_t result = 0;
    std::uint32_t written = 0;
    Bytes out;
};

// Decodes into a zero-filled buffer, then trims it to the count the shim reported. Comparing `out`
// with the expected bytes thus checks the count too, and output written before an error can still
// be inspected.
Exploded run_explode(ByteSpan in, std::size_t capacity) {
    Exploded e;
    e.out.assign(capacity, 0);
    e.result = qm_pklib_explode(in.data(), static_cast<std::int32_t>(in.size()), e.out.data(),
                                static_cast<std::int32_t>(capacity), &e.written);
    e.out.resize(e.written);
    return e;
}

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Text with repeats, every byte value now and then, and a stretch of noise.
Bytes mixed_data(std::size_t n, std::uint64_t seed) {
    vornakel::Lcg rng{seed};
    Bytes out;
    const std::string words[] = {"scenario ", "trigger ", "mineral ", "the ", "wav\\", "\r\n", "QM"};
    while (out.size() < n) {
        std::uint32_t r = rng.next();
        if (r % 7 == 0) {
            for (int i = 0; i < 16; ++i)
                out.push_back(static_cast<std::uint8_t>(rng.next() >> 24));
        } else {
            const std::string& w = words[r % 7];
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    // An entry is appended whole while the size is below n, so noise can overshoot by up to 15
    // bytes; the cut leaves exactly n.
    out.resize(n);
    return out;
}

}  // namespace

TEST(Explode, DecodesTheWellKnownExampleStream) {
    // The first two bytes are the header, literal mode 0 and dictionary 4, the pair that
    // RefusesCorruptInput spoils. Thirteen characters from the six bytes after it are too many for
    // literals alone, so a copy has to work as well.
    const Bytes in = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
    Exploded e = run_explode(in, 64);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(std::string(e.out.begin(), e.out.end()), "AIAIAIAIAIAIA");
}

TEST(Explode, RoundTripsTheEncoderInEveryModeAndDictionarySize) {
    const Bytes mixed = mixed_data(20000, 7);
    // The first round of 256 values holds no repeat and has to travel as literals; the next two
    // rounds can be matched at distance 256.
    Bytes every_byte;
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < 256; ++b)
            every_byte.push_back(static_cast<std::uint8_t>(b));
    const Bytes runs(9000, 'z');  // long overlapping copies, lengths up to the maximum
    struct Case {
        const char* name;
        const Bytes* data;
    } inputs[] = {{"mixed", &mixed}, {"every byte", &every_byte}, {"runs", &runs}};
    for (const Case& c : inputs)
        for (bool text : {false, true})
            for (unsigned dict : {4u, 5u, 6u})
                for (bool matches : {false, true}) {
                    Bytes packed = fx::implode(*c.data, text, dict, matches);
                    Exploded e = run_explode(packed, c.data->size());
                    EXPECT_EQ(e.result, 0) << c.name << " text=" << text << " dict=" << dict;
                    EXPECT_EQ(e.out, *c.data) << c.name << " text=" << text << " dict=" << dict
                                              << " matches=" << matches;
                }
}

// An empty stream is not an empty input: it still carries a header and an end code, so it succeeds
// with no bytes, while the zero-length input in the next test fails as too short.
TEST(Explode, EmptyStreamGivesNothing) {
    Exploded e = run_explode(fx::implode({}, false, 4), 16);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.written, 0u);
}

TEST(Explode, RefusesCorruptInput) {
    const Bytes good = fx::implode(text_bytes("hello hello hello"), false, 6);
    Bytes bad_mode = good;
    bad_mode[0] = 2;
    Bytes bad_dict = good;
    bad_dict[1] = 7;
    Bytes small_dict = good;
    small_dict[1] = 3;
    // The end code takes 16 bits with its flag bit, so losing two bytes is sure to cut into it.
    Bytes truncated(good.begin(), good.end() - 2);
    // A copy of 3 bytes from distance 2 with nothing written yet.
    const Bytes too_far = {0x00, 0x04, 0x3F, 0x00};
    struct Case {
        const char* name;
        Bytes in;
        std::int32_t result;
    } cases[] = {
        {"literal mode 2", bad_mode, QM_EXPLODE_BAD_HEADER},
        {"dictionary 7", bad_dict, QM_EXPLODE_BAD_HEADER},
        {"dictionary 3", small_dict, QM_EXPLODE_BAD_HEADER},
        {"empty input", {}, QM_EXPLODE_SHORT_INPUT},
        {"one byte", {0x00}, QM_EXPLODE_SHORT_INPUT},
        {"no end code", truncated, QM_EXPLODE_SHORT_INPUT},
        {"distance before the start", too_far, QM_EXPLODE_BAD_DATA},
    };
    for (const Case& c : cases) {
        Exploded e = run_explode(c.in, 64);
        EXPECT_EQ(e.result, c.result) << c.name;
    }
}

TEST(Explode, HandsOnTheBytesDecodedBeforeAnError) {
    Bytes data = text_bytes("abcdefgh");
    // Without matches each byte is a 9-bit literal, a flag bit and eight data bits. Eight of them
    // and the 16-bit end code fill 88 bits, or 11 bytes after the header. Cutting three leaves 64
    // bits, room for seven literals; the test asks only for a true, non-empty and incomplete
    // prefix.
    Bytes packed = fx::implode(data, false, 4, false);
    packed.resize(packed.size() - 3);  // the last literal and the end code are cut off
    Exploded e = run_explode(packed, 64);
    EXPECT_EQ(e.result, QM_EXPLODE_SHORT_INPUT);
    EXPECT_GT(e.written, 0u);
    EXPECT_LT(e.written, data.size());
    EXPECT_EQ(e.out, Bytes(data.begin(), data.begin() + e.written));
}

TEST(Explode, OutputBeyondTheCapacityIsDropped) {
    Bytes data = mixed_data(10000, 3);
    Exploded e = run_explode(fx::implode(data), 1000);
    // Too little room is no error: the status stays 0 and the count stops at the capacity, so a
    // cut result looks just like one that fits exactly.
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.written, 1000u);
    EXPECT_EQ(e.out, Bytes(data.begin(), data.begin() + 1000));
}

TEST(Explode, WriteCallbackKeepsExactlyTheCapacity) {
    std::uint8_t out[6] = {0};
    // The array has six bytes but the stated capacity is four, so the last two would show a write
    // past the limit. The first call stores abc; the second has room for one byte, stores d and
    // drops e and f.
    qm_buffers b{nullptr, 0, 0, out, 4, 0};
    char chunk[] = "abcdef";
    unsigned int n = 3;
    qm_write(chunk, &n, &b);
    EXPECT_EQ(b.out_pos, 3u);
    qm_write(chunk + 3, &n, &b);
    EXPECT_EQ(b.out_pos, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string("abcd\0\0", 6));
}

TEST(Explode, ReadCallbackDeliversWhatIsLeft) {
    const std::uint8_t in[5] = {1, 2, 3, 4, 5};
    qm_buffers b{in, 5, 0, nullptr, 0, 0};
    char buf[8] = {0};
    unsigned int want = 3;
    EXPECT_EQ(qm_read(buf, &want, &b), 3u);
    EXPECT_EQ(qm_read(buf, &want, &b), 2u);
    // The second read fills the buffer from its start again, so 4 and 5 replace 1 and 2.
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(qm_read(buf, &want, &b), 0u);
}

TEST(Explode, RefusesAMissingWorkArea) {
    qm_buffers b{};
    EXPECT_EQ(qm_explode(qm_read, qm_write, nullptr, &b), static_cast<unsigned>(QM_EXPLODE_BAD_WORK));
}
