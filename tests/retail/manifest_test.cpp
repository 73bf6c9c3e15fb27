// The ENCODING and ROOT manifests.
#include <gtest/gtest.h>

#include "fixtures/storage.hpp"
#include "retail.hpp"

namespace vornakel {
namespace {

using fixtures::EncodingRecord;
using fixtures::key_of_text;

// Copies the characters one for one, so bytes such as 0xFF that are not valid UTF-8 reach the
// parser unchanged.
Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Joins prefix and number, so ("c", 7) gives "c7"; different numbers give different key texts.
std::string seed(std::string_view prefix, int i) {
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

// Record i has i % 3 + 1 encoded keys, so entries of 38, 54 and 70 bytes mix and page ends fall at
// varying points. The keys use i * 10 + k with k at most 2, which keeps their texts distinct
// across records.
TEST(RetailEncoding, ReadsEntriesAcrossPages) {
    std::vector<EncodingRecord> records;
    for (int i = 0; i < 200; ++i) {
        EncodingRecord r{key_of_text(seed("c", i)), static_cast<std::uint32_t>(i * 1000), {}};
        for (int k = 0; k <= i % 3; ++k)
            r.ekeys.push_back(key_of_text(seed("e", i * 10 + k)));
        records.push_back(r);
    }
    // The 200 entries take 10784 bytes in total, which needs at least eleven pages of 1024 bytes.
    Bytes manifest = fixtures::encoding_manifest(records, 1);  // 1 KiB pages: many of them
    retail::EncodingMap map;
    ASSERT_TRUE(retail::parse_encoding_manifest(manifest, map));
    ASSERT_EQ(map.size(), 200u);
    for (const auto& r : records) {
        const auto& e = map.at(r.ckey);
        EXPECT_EQ(e.size, r.size);
        EXPECT_EQ(e.ekeys, r.ekeys);
    }
}

// Builds a manifest by hand: header, skipped bytes, page index, pages.
Bytes manifest(std::uint16_t page_kib, const std::vector<Bytes>& pages, std::size_t skip = 5) {
    // The fixed header is 22 bytes: magic at 0, version at 2, key lengths at 3 and 4, page sizes
    // at 5 and 7, page count at 9, skip length at 18. HeaderErrors patches bytes by these offsets,
    // so a change in field order or width must be carried over there.
    ByteWriter w;
    w.u8('E');
    w.u8('N');
    w.u8(1);
    w.u8(16);
    w.u8(16);
    w.u16be(page_kib);
    w.u16be(page_kib);
    w.u32be(static_cast<std::uint32_t>(pages.size()));
    w.u32be(0);
    w.u8(0);
    w.u32be(static_cast<std::uint32_t>(skip));
    w.zeros(skip);
    // The index takes 32 bytes per page and stays zero; parsing still succeeds, so these tests do
    // not depend on its contents.
    w.zeros(32 * pages.size());
    for (const auto& p : pages) {
        w.bytes(p);
        // Zero padding brings the page to its full size and also reads as a zero key count after
        // the last entry. A page must not be larger than page_kib * 1024, or this unsigned
        // subtraction wraps round.
        w.zeros(std::size_t{page_kib} * 1024 - p.size());
    }
    return w.take();
}

// An entry is 22 fixed bytes plus 16 per encoded key: one key gives 38 bytes, two give 54. The key
// count is little-endian while the size after it is big-endian.
Bytes entry(const retail::Key16& ckey, std::uint32_t size, const std::vector<retail::Key16>& ekeys) {
    ByteWriter w;
    w.u16le(static_cast<std::uint16_t>(ekeys.size()));
    w.u32be(size);
    w.bytes(ByteSpan(ckey));
    for (const auto& k : ekeys)
        w.bytes(ByteSpan(k));
    return w.take();
}

Bytes join(std::vector<Bytes> parts) {
    Bytes out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(RetailEncoding, PageRules) {
    auto c1 = key_of_text("c1"), c2 = key_of_text("c2"), e1 = key_of_text("e1"), e2 = key_of_text("e2");
    // A zero key count ends its page: the entry after it is not read.
    Bytes ended = join({Bytes(2, 0), entry(c2, 1, {e1})});
    // The same content key in a later page replaces the earlier entry.
    Bytes m = manifest(1, {join({entry(c1, 10, {e1}), Bytes(2, 0)}), ended, entry(c1, 20, {e2, e1})});
    // Page one stores c1 with size 10, page two ends at its leading zero count before c2, and page
    // three stores c1 again with size 20. One entry is left, with its keys in file order, e2
    // before e1.
    retail::EncodingMap map;
    ASSERT_TRUE(retail::parse_encoding_manifest(m, map));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(c1).size, 20u);
    EXPECT_EQ(map.at(c1).ekeys, (std::vector<retail::Key16>{e2, e1}));

    // Fewer than 22 bytes left in a page end it without error.
    Bytes tail = join({Bytes(1024 - 21, 0)});
    Bytes last = entry(c2, 3, {e1});
    std::copy(last.begin(), last.begin() + 21, tail.end() - 21);
    retail::EncodingMap map2;
    ASSERT_TRUE(retail::parse_encoding_manifest(manifest(1, {tail}), map2));
    EXPECT_TRUE(map2.empty());

    // Pages and counts of zero add nothing.
    retail::EncodingMap map3;
    // With no pages and no skipped bytes the manifest is just the 22-byte header, which is still
    // accepted.
    EXPECT_TRUE(retail::parse_encoding_manifest(manifest(0, {}, 0), map3));
    EXPECT_TRUE(map3.empty());
}

TEST(RetailEncoding, EntryBeyondItsPageKeepsEarlierEntries) {
    auto c1 = key_of_text("c1"), e1 = key_of_text("e1");
    Bytes page = entry(c1, 1, {e1});
    std::vector<retail::Key16> many(62, e1);  // 22 + 16 * 62 = 1014: from offset 38 it passes 1024
    Bytes over = entry(key_of_text("c2"), 1, many);
    // Cutting the second entry to 986 bytes fills the page exactly, while its count still claims
    // 62 keys. It would end at 38 + 1014 = 1052, past the page end.
    over.resize(1024 - page.size());
    Bytes m = manifest(1, {join({page, over})});
    retail::EncodingMap map;
    auto r = retail::parse_encoding_manifest(m, map);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "bad retail format: ENCODING entry out of range");
    // Entries go into the caller's map as they are read, so a failed parse can leave it partly
    // filled.
    EXPECT_TRUE(map.contains(c1));
}

TEST(RetailEncoding, HeaderErrors) {
    Bytes good = manifest(1, {entry(key_of_text("c"), 1, {key_of_text("e")})});
    // Works on a fresh copy each time, so a case differs from the good manifest in one byte only.
    auto changed = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    Bytes short_pages = good;
    // The single page ends exactly at the end of the data, so dropping one byte is enough to cut
    // it.
    short_pages.pop_back();
    struct Case {
        const char* name;
        Bytes data;
        std::string expected;
    };
    // The 0xFF cases set the top byte of a big-endian field: a page count of 1 becomes 0xFF000001,
    // far more than the data can hold.
    const Case cases[] = {
        {"21 bytes", Bytes(good.begin(), good.begin() + 21), "bad retail format: ENCODING header"},
        {"magic", changed(1, 'M'), "bad retail format: ENCODING header"},
        {"format 2", changed(2, 2), "bad retail format: ENCODING header"},
        {"content key length", changed(3, 9), "unsupported retail format: CKey/EKey lengths 9/16"},
        {"encoded key length", changed(4, 32), "unsupported retail format: CKey/EKey lengths 16/32"},
        {"last page cut", short_pages, "bad retail format: ENCODING pages out of range"},
        {"page count huge", changed(9, 0xFF), "bad retail format: ENCODING pages out of range"},
        {"skip huge", changed(18, 0xFF), "bad retail format: ENCODING pages out of range"},
        {"page size huge", changed(5, 0xFF), "bad retail format: ENCODING pages out of range"},
    };
    for (const auto& c : cases) {
        retail::EncodingMap map;
        auto r = retail::parse_encoding_manifest(c.data, map);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().message(), c.expected) << c.name;
    }
}

TEST(RetailRoot, ParsesLines) {
    const std::string k1 = "0123456789ABCDEF0123456789abcdef";
    const std::string k2 = std::string(32, '2');
    const std::string text =
        "Arr\\Units.DAT|" + k1 + "\n"           // stored lower case with '/'
        "a|b/pipe.txt|" + k2 + "\r\r\n"          // split at the last '|'
        " spaced path |  " + k2 + "  \n"          // the path is not trimmed, the key is
        "short|" + std::string(31, '3') + "\n"    // 31 digits: skipped
        "no bar " + k2 + "\n"                     // skipped
        "\xff\xfe" "bad.bin|" + k2 + "\n"         // invalid UTF-8 replaced
        "dup|" + k1 + "\n"
        "DUP|" + k2;                              // last line without "\n": the later key wins
    retail::PathMap paths;
    ASSERT_TRUE(retail::parse_root_manifest(bytes_of(text), paths));
    auto key1 = *retail::parse_key(k1), key2 = *retail::parse_key(k2);
    // Eight lines give five paths: two are skipped, and "dup" and "DUP" fall together once
    // lower-cased.
    EXPECT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths.at("arr/units.dat"), key1);
    EXPECT_EQ(paths.at("a|b/pipe.txt"), key2);
    EXPECT_EQ(paths.at(" spaced path "), key2);
    // Each invalid byte becomes its own U+FFFD, encoded as EF BF BD. The literal is split because
    // a hex escape would otherwise take in the "bad" that follows as further digits.
    EXPECT_EQ(paths.at("\xEF\xBF\xBD\xEF\xBF\xBD" "bad.bin"), key2);
    EXPECT_EQ(paths.at("dup"), key2);
}

TEST(RetailRoot, NoValidLineIsAnError) {
    // Empty text, text with only malformed lines and text with only blank lines all end in the
    // same error.
    for (std::string text : {std::string(), "x|" + std::string(31, 'a') + "\nno bar\n", std::string("\n\n\n")}) {
        retail::PathMap paths;
        auto r = retail::parse_root_manifest(bytes_of(text), paths);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().message(), "bad retail format: empty ROOT manifest");
    }
}

TEST(RetailText, KeysAndNormalisation) {
    retail::Key16 k{};
    k[0] = 0xAB;
    k[15] = 0x01;
    // Output is lower case with two digits per byte, while parse_key also takes upper case.
    EXPECT_EQ(retail::hex(k), "ab000000000000000000000000000001");
    EXPECT_EQ(retail::parse_key("AB000000000000000000000000000001"), k);
    EXPECT_FALSE(retail::parse_key("abcd"));
    EXPECT_FALSE(retail::parse_key(std::string(31, 'a') + "g"));
    // Only ASCII letters are lower-cased, so Ç stays as it is.
    EXPECT_EQ(retail::normalise("A\\B/Ç.TXT"), "a/b/Ç.txt");
    // Each backslash becomes one slash, and repeated slashes are not merged.
    EXPECT_EQ(retail::normalise("//x\\\\"), "//x//");
    // The number is padded to at least three digits; longer ones are kept whole.
    EXPECT_EQ(retail::archive_name(12), "data.012");
    EXPECT_EQ(retail::archive_name(1234), "data.1234");
}

}  // namespace
}  // namespace vornakel
