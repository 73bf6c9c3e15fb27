// BLTE containers: both forms, both frame modes, and every refusal.
#include <gtest/gtest.h>

#include "fixtures/storage.hpp"
#include "retail.hpp"

namespace vornakel {
namespace {

// A plain literal ends at its first zero byte when it becomes a string_view, which is why the case
// with an eight-byte header passes its length explicitly.
Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(RetailBlte, DecodesBothFormsAndModes) {
    Bytes big(300000);
    // The shift term changes every 512 bytes, so neighbouring stretches differ: byte 0 is 0 while
    // byte 65,536 is 128. Exchanged neighbouring frames would show.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    struct Case {
        const char* name;
        Bytes container;
        Bytes expected;
    };
    // A frame is a mode byte followed by its payload, and the size stated in a table counts
    // decoded bytes only: "Nabc" is stated as 3. An empty payload or a table without frames
    // decodes to nothing and succeeds, unlike a frame that lacks even its mode byte.
    const Case cases[] = {
        {"single raw frame", fixtures::blte_single('N', bytes_of("abc")), bytes_of("abc")},
        {"single zlib frame", fixtures::blte_single('Z', big), big},
        {"single raw frame, empty payload", fixtures::blte_single('N', {}), {}},
        {"raw then zlib", fixtures::blte_table({{bytes_of("Nabc"), 3}, {fixtures::blte_frame('Z', bytes_of("defg")), 4}}),
         bytes_of("abcdefg")},
        {"many frames", fixtures::blte_frames(big, 65536, "ZNZ"), big},
        {"no frames", fixtures::blte_table({}), {}},
        {"record header before the magic",
         fixtures::archive_record(fixtures::key_of_text("k"), fixtures::blte_single('N', bytes_of("xyz"))), bytes_of("xyz")},
    };
    for (const auto& c : cases) {
        auto r = retail::blte_decode(c.container);
        ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
        EXPECT_EQ(*r, c.expected) << c.name;
    }
    // The header size is 24 bytes per frame plus 12, so 24 * 2 + 12 = 60. It is stored big-endian
    // after the four magic bytes, which puts the low byte at index 7.
    EXPECT_EQ(fixtures::blte_table({{bytes_of("Na"), 1}, {bytes_of("Nb"), 1}})[7], 60);  // H = 60 for two frames
}

TEST(RetailBlte, Refusals) {
    Bytes one = fixtures::blte_table({{bytes_of("Nabc"), 3}});
    Bytes cut = one;
    // Removes one byte of the only frame while the table still states its full length.
    cut.pop_back();
    Bytes corrupt = fixtures::blte_single('Z', bytes_of("a text long enough to compress a little, a text"));
    // A zlib stream ends with a four-byte Adler-32 checksum, so the sixth byte from the end still
    // belongs to the deflate data.
    corrupt[corrupt.size() - 6] ^= 0x55;
    Bytes bad_adler = fixtures::blte_single('Z', bytes_of("checksum"));
    // Here the compressed data is intact and only the checksum is wrong. Decoding must still fail,
    // with the same message as for damaged data.
    bad_adler.back() ^= 1;
    struct Case {
        const char* name;
        Bytes container;
        std::string expected;
    };
    // Messages are compared in full, so the order of the decoder's checks matters too. One frame
    // needs a header size of 36, which makes 37 a bad count, and a stated size of 2,147,483,648
    // for four bytes is refused as too large instead of as a mismatch. Mode byte 0xE9 is expected
    // as the two bytes C3 A9, its UTF-8 form.
    const Case cases[] = {
        {"3 bytes", bytes_of("BLT"), "bad retail format: no BLTE header"},
        {"no magic", bytes_of("XXXXXXXXXXXXXXXXXXXXXXXXXXX"), "bad retail format: no BLTE header"},
        {"7 bytes from the magic", bytes_of("junkBLTE\0\0\0"), "bad retail format: short BLTE header"},
        {"8 bytes, header size 0", bytes_of(std::string_view("BLTE\0\0\0\0", 8)), "bad retail format: empty BLTE frame"},
        {"table header cut", bytes_of(std::string_view("BLTE\0\0\0\x24\x0f\0\0", 11)), "bad retail format: bad BLTE frame table"},
        {"table flag", fixtures::blte_table({{bytes_of("Nabc"), 3}}, {0x0E, {}, {}}), "bad retail format: bad BLTE frame table"},
        {"header size not 24F+12", fixtures::blte_table({{bytes_of("Nabc"), 3}}, {0x0F, 37, {}}),
         "bad retail format: bad BLTE frame count"},
        {"count beyond the data", fixtures::blte_table({}, {0x0F, {}, 1000}), "bad retail format: bad BLTE frame count"},
        {"frame one byte past the end", cut, "bad retail format: BLTE frame out of range"},
        {"empty frame in a table", fixtures::blte_table({{Bytes{}, 0}}), "bad retail format: empty BLTE frame"},
        {"encrypted", fixtures::blte_single('E', bytes_of("k")), "unsupported retail format: encrypted BLTE frame (no keyring)"},
        {"mode F", fixtures::blte_single('F', bytes_of("k")), "unsupported retail format: BLTE frame mode F"},
        {"mode 0xE9", fixtures::blte_single('\xE9', bytes_of("k")), "unsupported retail format: BLTE frame mode \xC3\xA9"},
        {"corrupt zlib", corrupt, "I/O error: corrupt deflate stream"},
        {"bad adler", bad_adler, "I/O error: corrupt deflate stream"},
        {"zlib longer than stated", fixtures::blte_table({{fixtures::blte_frame('Z', bytes_of("abcd")), 3}}),
         "bad retail format: BLTE frame size mismatch"},
        {"zlib shorter than stated", fixtures::blte_table({{fixtures::blte_frame('Z', bytes_of("abcd")), 5}}),
         "bad retail format: BLTE frame size mismatch"},
        {"raw shorter than stated", fixtures::blte_table({{bytes_of("Nabc"), 4}}), "bad retail format: BLTE frame size mismatch"},
        {"stated size beyond any inflate", fixtures::blte_table({{fixtures::blte_frame('Z', bytes_of("abcd")), 1u << 31}}),
         "bad retail format: BLTE frame too large"},
    };
    for (const auto& c : cases) {
        auto r = retail::blte_decode(c.container);
        // Stops before error() is called on a result that holds a value.
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().message(), c.expected) << c.name;
    }
}

TEST(RetailBlte, FirstFrameErrorEndsDecoding) {
    // Frame 1 is encrypted, frame 2 lies beyond the data: frame 1's error is the one reported.
    Bytes c = fixtures::blte_table({{bytes_of("Ek"), 1}, {bytes_of("Nabc"), 3}});
    // The second frame now ends one byte beyond the data. Checking all frame ranges before
    // decoding any would report that error first and fail this test.
    c.pop_back();
    auto r = retail::blte_decode(c);
    ASSERT_FALSE(r);
    // The text field holds the message without its "unsupported retail format: " prefix, which
    // message() adds.
    EXPECT_EQ(r.error().text, "encrypted BLTE frame (no keyring)");
}

TEST(RetailBlte, SingleZlibFrameOfHighRatioGrowsItsBuffer) {
    // A single frame has no table to state its decoded size, so the output buffer has to grow
    // while inflating.
    Bytes zeros(8 * 1024 * 1024, 0);  // far more than the first guess at the output size
    auto r = retail::blte_decode(fixtures::blte_single('Z', zeros));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, zeros);
}

TEST(RetailBlte, DecodeFrameAppends) {
    Bytes out = bytes_of("x");
    ASSERT_TRUE(retail::decode_frame(bytes_of("Nab"), out));
    // The last argument is the decoded size to expect; the call above leaves it out. Each call
    // adds to what out already holds: "x", then "ab", then "cd".
    ASSERT_TRUE(retail::decode_frame(fixtures::blte_frame('Z', bytes_of("cd")), out, 2));
    EXPECT_EQ(out, bytes_of("xabcd"));
    // The frame decodes to two bytes but three are stated.
    auto r = retail::decode_frame(fixtures::blte_frame('Z', bytes_of("ef")), out, 3);
    ASSERT_FALSE(r);
    EXPECT_EQ(out, bytes_of("xabcd"));  // a failed frame leaves the output as it was
}

}  // namespace
}  // namespace vornakel
