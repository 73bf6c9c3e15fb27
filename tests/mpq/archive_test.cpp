// The archive reader on archives the fixture kit writes.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/fifo.hpp"
#include "fixtures/memory.hpp"
#include "fixtures/mpq.hpp"
#include "fixtures/temp_dir.hpp"
#include "mpq.hpp"

using vornakel::Bytes;
using vornakel::ByteSpan;
using vornakel::retail::MpqArchive;
namespace fx = vornakel::fixtures;
namespace retail = vornakel::retail;

namespace {

// Repeatable test data: the same seed gives the same bytes. Repeated words make it compressible,
// and single random bytes break up the pattern. Five bytes are copied from each word, which stays
// in bounds even for the shortest, four zeros plus the literal's own terminator. The loop can
// overshoot n by up to four bytes, so the result is cut at the end.
Bytes sample(std::size_t n, std::uint64_t seed) {
    vornakel::Lcg rng{seed};
    Bytes out;
    const char* words[] = {"unit ", "sound\\", "zerg ", "12345", "\0\0\0\0", "trigger "};
    while (out.size() < n) {
        std::uint32_t r = rng.next();
        if (r % 5 == 0)
            out.push_back(static_cast<std::uint8_t>(r >> 24));
        else
            out.insert(out.end(), words[r % 6], words[r % 6] + 5);
    }
    out.resize(n);
    return out;
}

// Reports a failed open without ending the test, because the fatal ASSERT macros cannot be used in
// a function that returns a value. The caller then gets an empty archive, whose lookups fail with
// ordinary test messages.
MpqArchive open_bytes(const Bytes& archive) {
    auto a = MpqArchive::from_bytes(archive, "test.qmm");
    if (!a)
        ADD_FAILURE() << a.error().message();
    return a ? std::move(*a) : *MpqArchive::from_bytes(fx::write_mpq({}), "empty");
}

// Leaves the other fields at the kit's defaults; tests set flags such as single_unit or encrypted
// afterwards.
fx::MpqFile file(std::string name, Bytes data, fx::MpqPacking packing) {
    fx::MpqFile f;
    f.name = std::move(name);
    f.data = std::move(data);
    f.packing = packing;
    return f;
}

}  // namespace

// Ties the two constants both to the names they derive from, with hash type 3, and to their
// literal values, so a fault in the hash cannot hide behind matching constants.
TEST(MpqCrypt, TableKeysAreTheHashesOfTheTableNames) {
    EXPECT_EQ(retail::mpq_hash("(hash table)", 3), retail::MPQ_HASH_TABLE_KEY);
    EXPECT_EQ(retail::mpq_hash("(block table)", 3), retail::MPQ_BLOCK_TABLE_KEY);
    EXPECT_EQ(retail::MPQ_HASH_TABLE_KEY, 0xC3AF3770u);
    EXPECT_EQ(retail::MPQ_BLOCK_TABLE_KEY, 0xEC83B3A3u);
}

// Compares the reader's hash with the kit's own function, then with itself on an upper-case copy,
// for types 0 to 3. The empty name is included.
TEST(MpqCrypt, HashAgreesWithTheKitAndIgnoresCase) {
    for (const char* name : {"queledit\\scenario.chk", "staredit\\wav\\alert.wav", "", "a"})
        for (unsigned type = 0; type < 4; ++type) {
            EXPECT_EQ(retail::mpq_hash(name, type), fx::mpq_string_hash(name, type)) << name;
            std::string upper(name);
            // The cast to unsigned char matters in general, as toupper is undefined for negative
            // char values.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(retail::mpq_hash(upper, type), retail::mpq_hash(name, type)) << name;
        }
}

// The cipher works on whole 32-bit words. Of 103 bytes, 25 words or 100 bytes are changed, and the
// last three pass through untouched in both directions.
TEST(MpqCrypt, DecryptUndoesEncryptAndLeavesTrailingBytes) {
    Bytes plain = sample(103, 5);
    Bytes data = plain;
    fx::mpq_encrypt(data, 0x12345678);
    EXPECT_NE(Bytes(data.begin(), data.begin() + 100), Bytes(plain.begin(), plain.begin() + 100));
    EXPECT_EQ(Bytes(data.begin() + 100, data.end()), Bytes(plain.begin() + 100, plain.end()));
    retail::mpq_decrypt(data, 0x12345678);
    EXPECT_EQ(data, plain);
}

// Builds an archive from every combination of five packings, two storage layouts, three encryption
// modes and three contents, which makes 90 files, and does so with the header at 0 and at 512. The
// second position shows that offsets are taken relative to the header and not to the start of the
// data.
TEST(MpqArchive, ReadsBackEveryKindOfFileByteExact) {
    const Bytes big = sample(4096 * 3 + 777, 1);  // several sectors and a short last one
    const Bytes tiny = sample(40, 2);
    // Random bytes hardly shrink, which exercises sectors that gain nothing from compression. The
    // top byte is used because the low bits of a linear congruential generator repeat quickly.
    const Bytes noise = [] {
        Bytes n(5000);
        vornakel::Lcg rng{9};
        for (auto& b : n)
            b = static_cast<std::uint8_t>(rng.next() >> 24);
        return n;
    }();
    using P = fx::MpqPacking;
    int checked = 0;
    for (std::size_t header_at : {std::size_t{0}, std::size_t{512}}) {
        std::vector<fx::MpqFile> files;
        for (P p : {P::Plain, P::Zlib, P::Implode, P::ImplodeTyped, P::RawTyped})
            for (bool single : {false, true})
                for (int crypt = 0; crypt < 3; ++crypt)
                    for (const Bytes* d : {&big, &tiny, &noise}) {
                        fx::MpqFile f = file("", *d, p);
                        f.single_unit = single;
                        f.encrypted = crypt > 0;
                        // Mode 0 is unencrypted, 1 encrypted with the plain key, and 2 encrypted
                        // with the adjusted key as well.
                        f.adjusted_key = crypt > 1;
                        f.implode_text = files.size() % 2 == 0;
                        // The running count makes each name unique, so no two files compete for
                        // the same hash entry.
                        f.name = fmt::format("dir\\f{}.bin", files.size());
                        files.push_back(f);
                    }
        fx::MpqLayout layout;
        layout.header_offset = header_at;
        // Leaves room for all 90 files; MPQ hash tables have a power of two as their size.
        layout.hash_slots = 256;
        MpqArchive a = open_bytes(fx::write_mpq(files, layout));
        EXPECT_EQ(a.header_offset(), header_at);
        for (const fx::MpqFile& f : files) {
            auto got = a.read_file(f.name);
            ASSERT_TRUE(got.has_value()) << f.name << " packing " << static_cast<int>(f.packing)
                                         << " single " << f.single_unit << " crypt " << f.encrypted
                                         << f.adjusted_key << " at " << header_at;
            EXPECT_EQ(*got, f.data) << f.name;
            ++checked;
        }
    }
    // Guards the loops themselves: 180 reads must really have happened, or a shortened list would
    // pass unnoticed.
    EXPECT_EQ(checked, 2 * 5 * 2 * 3 * 3);
}

// The leading type byte selects the decoder, in sectored and single-unit files alike. An
// unsupported type makes the read fail; it must not hand back the undecoded bytes.
TEST(MpqArchive, SectorTypeBytesDecideTheDecoding) {
    const Bytes data = sample(3000, 4);
    using P = fx::MpqPacking;
    struct Case {
        const char* name;
        P packing;
        std::uint8_t type;
        bool readable;
    } cases[] = {
        {"0x02 inflates", P::Zlib, 0x02, true},
        {"0x08 explodes", P::ImplodeTyped, 0x08, true},
        {"0x00 copies the rest", P::RawTyped, 0x00, true},
        {"0x41 is refused", P::OtherTyped, 0x41, false},
        {"0x10 (bzip2) is refused", P::OtherTyped, 0x10, false},
    };
    for (const Case& c : cases) {
        for (bool single : {false, true}) {
            fx::MpqFile f = file("x.bin", data, c.packing);
            f.other_type = c.type;
            f.single_unit = single;
            f.always_compress = true;
            MpqArchive a = open_bytes(fx::write_mpq({f}));
            auto got = a.read_file("x.bin");
            EXPECT_EQ(got.has_value(), c.readable) << c.name << " single " << single;
            if (got && c.readable) {
                EXPECT_EQ(*got, data) << c.name;
            }
        }
    }
}

// Folding has to happen in two places, the table lookup and the decryption key. The file is
// encrypted so that a mistake in the second shows up as wrong content even when the entry is
// found. The bare name "scenario.chk" finds nothing, because the lookup hashes the whole path
// although the key uses its last component.
TEST(MpqArchive, LowerCaseNameWithSlashesFindsTheUpperCaseEntry) {
    const Bytes data = sample(900, 3);
    fx::MpqFile f = file("QUELEDIT\\SCENARIO.CHK", data, fx::MpqPacking::Zlib);
    f.encrypted = true;  // the key comes from the last component, also case-blind
    MpqArchive a = open_bytes(fx::write_mpq({f}));
    for (const char* name : {"queledit/scenario.chk", "QUELEDIT\\SCENARIO.CHK", "Queledit\\Scenario.chk"}) {
        auto got = a.read_file(name);
        ASSERT_TRUE(got.has_value()) << name;
        EXPECT_EQ(*got, data) << name;
    }
    EXPECT_FALSE(a.read_file("queledit\\other.chk").has_value());
    EXPECT_FALSE(a.read_file("scenario.chk").has_value());
}

// Three ways in which an entry leads to no data: the block index 0xFFFFFFFE, which marks a deleted
// entry, a block without the exists flag, and index 99 in an archive of four files. The last file
// shows that these entries do not keep a later lookup from succeeding.
TEST(MpqArchive, DeletedAbsentAndOutOfRangeBlocksGiveNothing) {
    const Bytes data = sample(100, 8);
    fx::MpqFile deleted = file("deleted.txt", data, fx::MpqPacking::Plain);
    deleted.block_index = 0xFFFFFFFEu;
    fx::MpqFile gone = file("gone.txt", data, fx::MpqPacking::Plain);
    gone.exists = false;
    fx::MpqFile far = file("far.txt", data, fx::MpqPacking::Plain);
    far.block_index = 99;
    fx::MpqFile kept = file("kept.txt", data, fx::MpqPacking::Plain);
    MpqArchive a = open_bytes(fx::write_mpq({deleted, gone, far, kept}));
    EXPECT_FALSE(a.read_file("deleted.txt").has_value());
    EXPECT_FALSE(a.read_file("gone.txt").has_value());
    EXPECT_FALSE(a.read_file("far.txt").has_value());
    EXPECT_FALSE(a.read_file("never.txt").has_value());
    EXPECT_EQ(a.read_file("kept.txt"), data);
}

// An empty file is a successful read with no bytes, and callers must be able to tell it from a
// failed one. There is no sector to decode here, whatever packing is stated.
TEST(MpqArchive, ZeroLengthFilesYieldEmptyData) {
    using P = fx::MpqPacking;
    for (P p : {P::Zlib, P::Implode, P::Plain}) {
        fx::MpqFile f = file("empty", {}, p);
        MpqArchive a = open_bytes(fx::write_mpq({f}));
        auto got = a.read_file("empty");
        ASSERT_TRUE(got.has_value()) << static_cast<int>(p);
        EXPECT_TRUE(got->empty());
    }
}

// A lookup normally ends at a slot that was never used. With four files in four slots there is
// none, so the search must stop after one full round or it would never return.
TEST(MpqArchive, AFullTableWithoutTheNameEndsTheSearch) {
    std::vector<fx::MpqFile> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(file(fmt::format("f{}", i), sample(10, i), fx::MpqPacking::Plain));
    fx::MpqLayout layout;
    layout.hash_slots = 4;
    MpqArchive a = open_bytes(fx::write_mpq(files, layout));
    EXPECT_FALSE(a.read_file("missing").has_value());
    for (const auto& f : files)
        EXPECT_EQ(a.read_file(f.name), f.data);
}

// The header claims 64 slots while only 16 fit before the block table. The reader shortens the
// table instead of rejecting the archive, and the file must still be found with the shorter one.
TEST(MpqArchive, HashTableIsCutToTheSpaceBeforeTheBlockTable) {
    const Bytes data = sample(300, 6);
    fx::MpqLayout layout;
    layout.hash_slots = 16;
    layout.stated_hash_count = 64;
    MpqArchive a = open_bytes(fx::write_mpq({file("a.txt", data, fx::MpqPacking::Zlib)}, layout));
    EXPECT_EQ(a.hashes().size(), 16u);
    EXPECT_EQ(a.read_file("a.txt"), data);
}

// Each row changes one thing in a working archive, or supplies data with no header at all, and
// fixes both the error kind and the full message. A damaged archive is Bad, while a version the
// reader does not handle is Unsupported.
TEST(MpqArchive, OpenErrorsNameTheProblem) {
    Bytes good = fx::write_mpq({file("a", sample(10, 1), fx::MpqPacking::Plain)});
    Bytes v4 = good;
    // Byte 12 is the low byte of the format version.
    v4[12] = 4;
    // One byte less than the 32-byte header.
    Bytes short_header(good.begin(), good.begin() + 31);
    Bytes far_tables = good;
    far_tables[16] = 0xF0;  // hash table offset far past the end
    far_tables[17] = 0xFF;
    Bytes far_blocks = good;
    // The low byte of the block count. At 16 bytes an entry, 255 blocks need 4080 bytes, more than
    // this small archive has left.
    far_blocks[28] = 0xFF;  // block count far past the end
    struct Case {
        const char* name;
        Bytes data;
        vornakel::RetailError::Kind kind;
        std::string message;
    } cases[] = {
        {"no magic", Bytes(600, 0x20), vornakel::RetailError::Bad,
         "bad retail format: maps/x.qmm: no MPQ header"},
        {"three bytes", Bytes{'M', 'P', 'Q'}, vornakel::RetailError::Bad,
         "bad retail format: maps/x.qmm: no MPQ header"},
        {"short header", short_header, vornakel::RetailError::Bad,
         "bad retail format: short MPQ header"},
        {"version 4", v4, vornakel::RetailError::Unsupported,
         "unsupported retail format: maps/x.qmm: MPQ version 4"},
        {"hash table out of range", far_tables, vornakel::RetailError::Bad,
         "bad retail format: MPQ tables out of range"},
        {"block table out of range", far_blocks, vornakel::RetailError::Bad,
         "bad retail format: MPQ tables out of range"},
    };
    for (const Case& c : cases) {
        auto a = MpqArchive::from_bytes(c.data, "maps/x.qmm");
        ASSERT_FALSE(a.has_value()) << c.name;
        EXPECT_EQ(a.error().kind, c.kind) << c.name;
        EXPECT_EQ(a.error().message(), c.message) << c.name;
    }
    // Versions 0 to 3 all open when only that byte changes. The cast to int prints a number, as a
    // uint8_t would be streamed as a character.
    for (std::uint8_t v : {0, 1, 2, 3}) {
        Bytes ok = good;
        ok[12] = v;
        EXPECT_TRUE(MpqArchive::from_bytes(ok, "v").has_value()) << int(v);
    }
}

// Goes through the file system once, with data longer than one sector. For an absent file only the
// start of the message is compared, since the rest may depend on the operating system.
TEST(MpqArchive, OpensFromDiskAndReportsAnUnreadableFile) {
    fx::TempDir dir;
    const Bytes data = sample(5000, 11);
    auto path = dir.write("Maps/m.qmm", fx::write_mpq({file("x", data, fx::MpqPacking::Implode)}));
    auto a = MpqArchive::open(path);
    ASSERT_TRUE(a.has_value()) << a.error().message();
    EXPECT_EQ(a->read_file("x"), data);
    auto missing = MpqArchive::open(dir.path() / "nope.qmm");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, vornakel::RetailError::Io);
    EXPECT_TRUE(missing.error().message().starts_with("I/O error: ")) << missing.error().message();
}

// The size cap is checked before anything is allocated: a sparse file past it is refused as
// damaged without its gigabyte ever being read.
TEST(MpqArchive, AnArchivePastTheSizeCapIsRefusedBeforeAnyAllocation) {
    fx::TempDir dir;
    auto path = dir.write("Maps/huge.qmm", fx::write_mpq({file("x", sample(100, 3), fx::MpqPacking::Plain)}));
    // One byte past the cap, the smallest size that has to be refused.
    std::filesystem::resize_file(path, vornakel::retail::MPQ_MAX_ARCHIVE_SIZE + 1);
    // Peak memory never goes down during a process, so only its growth across the call says
    // anything about this open. The 64 MiB allowed below leaves room for unrelated allocations
    // while still catching a read of the whole file.
    const std::uint64_t before = fx::peak_rss_bytes();
    auto a = MpqArchive::open(path);
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().kind, vornakel::RetailError::Bad);
    EXPECT_EQ(a.error().message(), fmt::format("bad retail format: {}: larger than {} bytes", path.string(),
                                               vornakel::retail::MPQ_MAX_ARCHIVE_SIZE));
    EXPECT_LT(fx::peak_rss_bytes(), before + (64u << 20));
    // A pipe named like a map is refused without waiting on it.
    fx::Fifo fifo(dir.path() / "Maps/pipe.qmm");
    // Opening a pipe for reading normally blocks until a writer appears, so the file type has to
    // be checked first; otherwise this call could hang the test run.
    auto piped = MpqArchive::open(fifo.path());
    ASSERT_FALSE(piped.has_value());
    EXPECT_EQ(piped.error().message(), "I/O error: " + fifo.path().string() + ": not a regular file");
    EXPECT_FALSE(fifo.reader_blocked());
}

namespace {

// Writes the offsets as little-endian 32-bit values, the form of the table in front of a sectored
// file. For example, 4108 is 0x100C and becomes 0C 10 00 00.
Bytes sector_table(std::initializer_list<std::uint32_t> offsets) {
    Bytes out;
    for (std::uint32_t o : offsets)
        for (unsigned k = 0; k < 4; ++k)
            out.push_back(static_cast<std::uint8_t>(o >> (8 * k)));
    return out;
}

// The first argument is taken by value, so appending changes a copy and the test data can be
// reused in other rows.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Any failure must yield no data at all, even when earlier sectors decoded well. The 5000 bytes
// make two sectors of 4096 and 904 bytes. Their table has three offsets, the last marking the end,
// so it takes 12 bytes and the first sector starts at 12.
TEST(MpqArchive, DamagedFilesAreNeverReturnedInPart) {
    const Bytes data = sample(5000, 21);
    const Bytes head = Bytes(data.begin(), data.begin() + 4096);
    const Bytes tail = Bytes(data.begin() + 4096, data.end());
    Bytes cut_stream = fx::implode(head, false, 6, false);
    cut_stream.resize(cut_stream.size() / 2);  // decodes some bytes, then runs out
    const Bytes tail_stream = fx::implode(tail);
    const Bytes zhead = [&] {
        fx::MpqFile f = file("z", head, fx::MpqPacking::Zlib);
        f.single_unit = true;
        Bytes a = fx::write_mpq({f});
        return *MpqArchive::from_bytes(a, "z")->read_file("z");  // sanity: the kit's zlib works
    }();
    ASSERT_EQ(zhead, head);

    using P = fx::MpqPacking;
    struct Case {
        const char* name;
        P packing;
        bool single;
        // Placed in the archive as the file's stored bytes. In the backwards row the second sector
        // would run from 4108 to 4012, and subtracting those as unsigned 32-bit numbers wraps to
        // 4294967200. The overlong table row holds only 8 of the 12 bytes its table needs.
        Bytes stored;
        // The length stated in the block entry, which need not agree with the stored bytes. In the
        // last row 100 stored bytes claim to hold 2000000, and in the one before 1 MiB claims 300
        // MiB, so this number cannot be trusted as an allocation size.
        std::uint32_t size;
    } cases[] = {
        {"imploded sector that fails after some output", P::Implode, false,
         cat(cat(sector_table({12, 12 + std::uint32_t(cut_stream.size()),
                               12 + std::uint32_t(cut_stream.size() + tail_stream.size())}),
                 cut_stream),
             tail_stream),
         5000},
        {"single-unit stream that fails after some output", P::Implode, true, cut_stream, 4096},
        // The first sector is whole (stored as it is), the second one's end is bad.
        {"sector offsets going backwards", P::Zlib, false,
         cat(cat(sector_table({12, 12 + 4096, 12 + 4000}), head), tail), 5000},
        {"sector offset past the data", P::Zlib, false,
         cat(cat(sector_table({12, 12 + 4096, 12 + 4096 + 5000}), head), tail), 5000},
        {"offset table longer than the data", P::Zlib, false, sector_table({12, 12}), 5000},
        {"zlib stream shorter than the file", P::Zlib, true,
         cat(Bytes{0x02}, [&] {
             // Only 100 bytes go into this stream while the row states 200, so zlib ends cleanly
             // but too early. A stream that ends without an error is therefore not enough; its
             // output length has to be compared as well.
             fx::MpqFile f = file("q", Bytes(head.begin(), head.begin() + 100), P::Zlib);
             f.single_unit = true;
             f.always_compress = true;
             Bytes a = fx::write_mpq({f});
             // The stored zlib stream of the kit's archive: after the 32-byte header, past the
             // type byte.
             return Bytes(a.begin() + 33, a.begin() + 33 + 200);
         }()),
         200},
        {"plain data shorter than the file", P::Plain, false, Bytes(50, 7), 100},
        {"stated size beyond any sane bound", P::Zlib, true, Bytes(1 << 20, 0), 300u << 20},
        {"stated size far beyond the stored size", P::Zlib, true, Bytes(100, 0), 2000000},
    };
    for (const Case& c : cases) {
        fx::MpqFile f = file("bad", {}, c.packing);
        f.single_unit = c.single;
        f.raw_stored = c.stored;
        f.stated_size = c.size;
        MpqArchive a = open_bytes(fx::write_mpq({f}));
        EXPECT_FALSE(a.read_file("bad").has_value()) << c.name;
    }
}

// The decoder appends to the output. On success it adds exactly the expected number of bytes, and
// on failure it leaves the buffer as it was, which lets a caller collect several sectors in one
// buffer.
TEST(MpqSector, DecodesByTypeByteAndRefusesShortOutput) {
    const Bytes data = sample(1000, 40);
    fx::MpqFile z = file("z", data, fx::MpqPacking::Zlib);
    z.single_unit = true;
    Bytes archive = fx::write_mpq({z});
    // A single-unit file right behind the 32-byte header: its stored bytes are the sector.
    auto a = MpqArchive::from_bytes(archive, "z");
    ASSERT_TRUE(a.has_value());
    const retail::MpqBlock& b = a->blocks().at(0);
    const Bytes zsector(archive.begin() + 32, archive.begin() + 32 + b.stored_size);
    // Confirms that the slice really begins with the zlib type byte, since the rows below rest on
    // it.
    ASSERT_EQ(zsector[0], 0x02);
    const Bytes isector = cat(Bytes{0x08}, fx::implode(data));
    const Bytes raw = cat(Bytes{0x00}, data);
    const Bytes bad = cat(Bytes{0x41}, data);
    struct Case {
        const char* name;
        const Bytes* sector;
        // Asking for less than a stream holds succeeds with the first part, asking for more fails.
        // A sector whose length equals this value is taken as stored without a type byte. That is
        // why the type 0 row asks for 1002: its sector is 1001 bytes long, so 1001 would be copied
        // whole, type byte included.
        std::size_t expected;
        bool ok;
    } cases[] = {
        {"zlib", &zsector, 1000, true},       {"zlib, more than it holds", &zsector, 1001, false},
        {"zlib, first part", &zsector, 600, true}, {"implode", &isector, 1000, true},
        {"implode, more than it holds", &isector, 1200, false},
        {"type 0", &raw, 1000, true},         {"type 0, more than it holds", &raw, 1002, false},
        {"type 0x41", &bad, 1000, false},     {"stored as it is", &data, 1000, true},
    };
    for (const Case& c : cases) {
        // The marker byte stands for earlier output and shows whether the call overwrote or
        // removed it.
        Bytes out = {0xEE};
        bool ok = retail::decompress_sector(*c.sector, c.expected, out);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (ok) {
            // Fatal, because the next comparison skips the marker and relies on this length.
            ASSERT_EQ(out.size(), 1 + c.expected) << c.name;
            EXPECT_EQ(Bytes(out.begin() + 1, out.end()), Bytes(data.begin(), data.begin() + c.expected))
                << c.name;
        } else {
            EXPECT_EQ(out, Bytes{0xEE}) << c.name;
        }
    }
    Bytes out;
    // An empty sector is refused even when nothing is expected, as there is no type byte to read.
    EXPECT_FALSE(retail::decompress_sector({}, 0, out));
}

TEST(MpqArchive, SectorShiftAbove54MakesSectoredFilesUnreadable) {
    const Bytes data = sample(700, 30);
    fx::MpqFile sectored = file("s", data, fx::MpqPacking::Zlib);
    sectored.raw_stored = sector_table({8, 8});  // never looked at
    fx::MpqFile plain = file("p", data, fx::MpqPacking::Plain);
    Bytes archive = fx::write_mpq({sectored, plain});
    // Byte 14 is the low byte of the sector shift. The sector size is 512 shifted left by it, so
    // 54 gives 2^63, the last power that fits in 64 bits, and 55 would give 2^64. The archive
    // still opens, and the plain file, which is not split into sectors, stays readable.
    archive[14] = 55;
    MpqArchive a = open_bytes(archive);
    EXPECT_FALSE(a.read_file("s").has_value());
    EXPECT_EQ(a.read_file("p"), data);
}
