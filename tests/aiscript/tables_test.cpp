/*
 * Checks the way from a script file's bytes to decoded instructions. The table parser is fed files
 * built by hand, so its offset rules are tested without the assembler, and then assembled sources
 * in both entry sizes. The decoder gets raw bytes, where truncation, unknown opcodes and texts
 * matter, and a full list of operand signatures. At the end the assembler is checked against the
 * parser and decoder, since other tests write their scripts with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "aiscript.hpp"
#include "core/bytes.hpp"
#include "fixtures/ai_scripts.hpp"

namespace vornakel {
namespace {

using K = AiOperandKind;

// Lowest byte first, as the file stores its numbers: 1000 becomes e8 03 00 00.
Bytes le32(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }

// A file of `size` bytes whose byte k is k mod 251 (so code ranges are recognisable), with the
// table offset at 0 and 16-byte entries written at the table.
struct Entry16 {
    // Four bytes are read from the id, so it must be at least that long. An id of zero bytes has
    // to be built with an explicit length, or the string would be empty.
    std::string id;
    std::uint32_t offset;
};
// The table offset replaces the first four pattern bytes, so size must be at least 4. Within an
// entry the id and offset are written and the remaining bytes keep the pattern, so the extra words
// of a 16-byte entry are not zero here.
Bytes table_file(std::size_t size, std::uint32_t table, const std::vector<Entry16>& entries,
                 std::size_t entry_size = 16) {
    Bytes b(size);
    for (std::size_t k = 0; k < size; ++k) b[k] = static_cast<std::uint8_t>(k % 251);
    const Bytes t = le32(table);
    std::copy(t.begin(), t.end(), b.begin());
    std::size_t at = table;
    for (const Entry16& e : entries) {
        // The checked access throws when an id does not fit in the file; the offset after it must
        // fit as well, as that copy has no check of its own.
        for (std::size_t k = 0; k < 4; ++k) b.at(at + k) = static_cast<std::uint8_t>(e.id[k]);
        const Bytes o = le32(e.offset);
        std::copy(o.begin(), o.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        at += entry_size;
    }
    // Four zero bytes where the next id would stand end the table. They are cut short at the end
    // of the file, so a table may also run right up to it.
    for (std::size_t k = 0; k < 4 && at + k < size; ++k) b[at + k] = 0;
    return b;
}

// The pattern bytes expected for the half-open range from "from" up to "to". It matches table_file
// only where nothing was written over the pattern, so a range has to start at 4 or later and end
// before the table.
Bytes range(std::size_t from, std::size_t to) {
    Bytes b;
    for (std::size_t k = from; k < to; ++k) b.push_back(static_cast<std::uint8_t>(k % 251));
    return b;
}

TEST(AiScriptTable, ShortOrDamagedFilesGiveTheEmptySet) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {0, 0, 0}},
        {"four bytes, offset 4", le32(4)},
        {"four bytes, offset 0", le32(0)},  // the table would start at the offset itself
        {"offset past the end", [] { Bytes b = le32(1000); b.resize(64, 1); return b; }()},
        {"first id zero", table_file(64, 8, {{std::string("\0\0\0\0", 4), 20}, {"ABCD", 30}})},
        {"entry cut by the end", [] { Bytes b = le32(14); b.resize(20, 'A'); return b; }()},
    };
    for (const auto& c : cases) {
        // The files must fail for either entry size. In the cut entry the table starts at 14 of 20
        // bytes: six bytes hold a whole id but half an offset, too few even for an 8-byte entry.
        for (const std::size_t size : {AISCRIPT_ENTRY_SIZE, DVSCRIPT_ENTRY_SIZE}) {
            const AiScriptSet s = aiscript::parse_table(c.file, size);
            EXPECT_TRUE(s.empty()) << c.name << " " << size;
            EXPECT_TRUE(s.by_id.empty()) << c.name;
        }
    }
}

TEST(AiScriptTable, CodeRunsToTheNextOffsetTheTableOrTheEnd) {
    // A@100, B@0, C@40, D@40 (shared), E@250 (past the table), table at 200.
    const Bytes file = table_file(300, 200, {{"AAAA", 100}, {"BBBB", 0}, {"CCCC", 40}, {"DDDD", 40}, {"EEEE", 250}});
    const AiScriptSet s = aiscript::parse_table(file, 16);
    ASSERT_EQ(s.scripts.size(), 5u);
    EXPECT_EQ(s.scripts[0].id, ai_script_id("AAAA"));  // table order
    const AiScript* a = s.get(ai_script_id("AAAA"));
    const AiScript* b = s.get(ai_script_id("BBBB"));
    const AiScript* c = s.get(ai_script_id("CCCC"));
    const AiScript* d = s.get(ai_script_id("DDDD"));
    const AiScript* e = s.get(ai_script_id("EEEE"));
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(Bytes(a->code().begin(), a->code().end()), range(100, 200));
    // C and D share offset 40, and the code of both runs to the next larger offset, 100. Ending at
    // the next entry's offset would leave C empty.
    EXPECT_EQ(Bytes(c->code().begin(), c->code().end()), range(40, 100));
    EXPECT_EQ(Bytes(d->code().begin(), d->code().end()), range(40, 100));
    // Offset 0 means that the entry has no code. It is not read as a range from 0 to 40, which
    // would take in the table offset itself.
    EXPECT_TRUE(b->code().empty());
    EXPECT_TRUE(b->no_code);
    EXPECT_FALSE(a->no_code);
    // Offset 250 lies beyond the table start at 200, so no bytes are left for it. The code is
    // empty as for B, but no_code stays false, which keeps the two cases apart.
    EXPECT_TRUE(e->code().empty());
    EXPECT_FALSE(e->no_code);
    EXPECT_EQ(s.get(ai_script_id("ZZZZ")), nullptr);

    // Without a later offset the last script runs to the table, not to the end of the file.
    const AiScriptSet last = aiscript::parse_table(table_file(120, 60, {{"AAAA", 10}}), 16);
    ASSERT_NE(last.get(ai_script_id("AAAA")), nullptr);
    // From offset 10 to the table at 60 is 50 bytes; running to the end of the file would give
    // 110.
    EXPECT_EQ(last.get(ai_script_id("AAAA"))->code().size(), 50u);
}

TEST(AiScriptTable, BothEntrySizesAndTheLaterDuplicateWins) {
    const std::string source = R"(
.script AAAA
    Goto 0
.script DUPE
    Wait 1
.script DUPE
    Wait 2
    Finish
)";
    for (const std::size_t size : {std::size_t{16}, std::size_t{8}}) {
        // The extra words belong to the script before them, here the second DUPE.
        const auto file = fixtures::assemble_ai_scripts(source + ".extra 7 9\n", size);
        const AiScriptSet s = aiscript::parse_table(file.bytes, size);
        ASSERT_EQ(s.scripts.size(), 3u) << size;
        const AiScript* dupe = s.get(ai_script_id("DUPE"));
        ASSERT_NE(dupe, nullptr);
        // Both duplicates stay in the list, and the lookup by id gives the later one. Its code is
        // four bytes, three for Wait 2 and one for Finish, against three for the first.
        EXPECT_EQ(dupe, &s.scripts[2]) << size;
        EXPECT_EQ(dupe->code().size(), 4u) << size;
        EXPECT_EQ(s.scripts[1].code().size(), 3u) << size;
        // An 8-byte entry has no room for extra words, so they read as zero there.
        const std::array<std::uint32_t, 2> extra =
            size == 16 ? std::array<std::uint32_t, 2>{7, 9} : std::array<std::uint32_t, 2>{0, 0};
        EXPECT_EQ(dupe->extra, extra) << size;
    }
    // A 16-byte file read with 8-byte entries meets the extra words as the next id.
    const auto file = fixtures::assemble_ai_scripts(".script AAAA\n Goto 0\n.script BBBB\n Goto 0\n", 16);
    // With 8-byte steps the second entry starts on the first one's extra words. These are zero,
    // which looks like the end of the table, so BBBB is never reached.
    EXPECT_EQ(aiscript::parse_table(file.bytes, 8).scripts.size(), 1u);
}

std::vector<AiInstruction> decode_hex(std::initializer_list<std::uint8_t> bytes) {
    const Bytes b(bytes);
    return aiscript::decode(b);
}

std::vector<AiOperand> ops(const AiInstruction& i) {
    return std::vector<AiOperand>(i.operand_list().begin(), i.operand_list().end());
}

TEST(AiScriptDecode, TruncationHighOpcodesAndTexts) {
    EXPECT_TRUE(decode_hex({0x02, 0x05}).empty());  // Wait needs two bytes
    EXPECT_TRUE(decode_hex({}).empty());

    // 0x72 is the first value past the known opcodes and decodes as an instruction without
    // operands. The 0x01 after it needs four operand bytes, finds none and is dropped.
    const auto two = decode_hex({0x00, 0x04, 0x00, 0x72, 0x01});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].opcode, 0x00);
    EXPECT_EQ(two[0].position, 0u);
    EXPECT_EQ(ops(two[0]), (std::vector<AiOperand>{{K::U16, 4}}));
    EXPECT_EQ(two[1].opcode, 0x72);
    EXPECT_EQ(two[1].position, 3u);
    EXPECT_TRUE(ops(two[1]).empty());

    // A text with no closing zero ends with the input and is still accepted, unlike a number that
    // is cut short. The operand's value is the length of the text.
    const auto note = decode_hex({0x27, 0x01, 0x00, 0x41, 0x42});
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(ops(note[0]), (std::vector<AiOperand>{{K::U16, 1}, {K::Text, 2}}));

    // A terminated text goes on after its zero byte; an invalid byte counts as U+FFFD's three.
    const auto texts = decode_hex({0x27, 0x02, 0x00, 0x41, 0xff, 0x00, 0x03, 0x06, 0x02, 0x6f, 0x00, 0x05});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(ops(texts[0]), (std::vector<AiOperand>{{K::U16, 2}, {K::Text, 4}}));
    EXPECT_EQ(texts[1].opcode, 0x03);
    EXPECT_EQ(texts[1].position, 6u);
    EXPECT_EQ(ops(texts[2]), (std::vector<AiOperand>{{K::U8, 2}, {K::U16, 111}, {K::U8, 5}}));
    EXPECT_EQ(texts[2].position, 7u);

    // The partly read last instruction is dropped, the earlier ones stay.
    const auto cut = decode_hex({0x03, 0x06, 0x02, 0x6f});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].opcode, 0x03);
}

TEST(AiScriptDecode, OperandsReadAsNumbers) {
    const auto seed = decode_hex({0x69, 0x70, 0x11, 0x01, 0x00});  // SetSeed 70000
    ASSERT_EQ(seed.size(), 1u);
    EXPECT_EQ(ops(seed[0]), (std::vector<AiOperand>{{K::U32, 70000}}));
    // Narrow reads keep the low bits: 70000 is 0x11170, so 16 bits give 0x1170 = 4464 and 8 bits
    // give 0x70 = 112. An operand that is not there reads as 0.
    EXPECT_EQ(seed[0].u16(0), 4464);
    EXPECT_EQ(seed[0].u8(0), 112);
    EXPECT_EQ(seed[0].u16(1), 0);  // missing
    const auto text = decode_hex({0x27, 0x09, 0x01, 'a', 'b', 'c', 0});
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].u16(0), 0x109);
    EXPECT_EQ(text[0].u8(0), 0x09);
    // Read as a number, a text gives its length, here 3.
    EXPECT_EQ(text[0].u16(1), 3);
}

// The signature of every opcode, transcribed apart from the engine's table: b u8, w u16, d u32,
// t text, - none.
constexpr const char* SIGNATURES =
    "w ww w - - bw bwb bwb wb bw bw - bw - - - - - - bw bw bw bw bw bw bw bw - - - - b - - b - "
    "- - - wt - - - - - b w - bw bw - - - - - w - www bw b w wb bw w w - w b w bw bw - w bw w "
    "bw bw - bw b - - - bbw www - - b b - - - - ww www bbw bw - - - - - - - - d ww - www ww - "
    "bw bw -";

TEST(AiScriptDecode, EveryOpcodeReadsItsOperands) {
    std::istringstream in(SIGNATURES);
    std::vector<std::string> sig;
    // A dash becomes an empty signature instead of being skipped, so that a position in the list
    // stays equal to the opcode.
    for (std::string w; in >> w;) sig.push_back(w == "-" ? "" : w);
    ASSERT_EQ(sig.size(), AI_OPCODE_COUNT);
    for (std::size_t op = 0; op < sig.size(); ++op) {
        // The opcode, then operand bytes 0x31 (texts "11"), then a Goto 7 that must follow.
        Bytes code{static_cast<std::uint8_t>(op)};
        std::vector<AiOperand> want;
        for (const char k : sig[op]) {
            // Sizes in bytes; a text gets two characters here and its closing zero on the next
            // line, so its expected value is 2.
            const std::size_t n = k == 'b' ? 1 : k == 'w' ? 2 : k == 'd' ? 4 : 2;
            code.insert(code.end(), n, 0x31);
            if (k == 't') code.push_back(0);
            const std::uint32_t v = k == 'b' ? 0x31 : k == 'w' ? 0x3131 : k == 'd' ? 0x31313131 : 2;
            want.push_back({k == 'b' ? K::U8 : k == 'w' ? K::U16 : k == 'd' ? K::U32 : K::Text, v});
        }
        const std::size_t next = code.size();
        // The Goto shows that exactly the right number of bytes was read: one too few or too many
        // would move its position or change the number of instructions.
        code.insert(code.end(), {0x00, 0x07, 0x00});
        const auto got = aiscript::decode(code);
        ASSERT_EQ(got.size(), 2u) << "opcode " << op;
        EXPECT_EQ(ops(got[0]), want) << "opcode " << op;
        EXPECT_EQ(got[1].position, next) << "opcode " << op;
        EXPECT_EQ(aiscript::opcode_of(AI_OPERANDS[op].name), op);
    }
    EXPECT_EQ(aiscript::opcode_of("Fork"), 0x48);
    EXPECT_FALSE(aiscript::opcode_of("NoSuchOp"));
}

TEST(AiScriptAssembler, LabelsAreOffsetsWithinTheScript) {
    const auto file = fixtures::assemble_ai_scripts(R"(
.script FRST
    Wait 5
.script SCND
    EnableTown        ; offset 0
top:
    Fork top          ; offset 1
    TextNote 2 "a; b"
    Goto top
.nocode THRD
)", 8);
    // EnableTown takes one byte, so "top" is at 1. The count starts anew with each script, and the
    // code of FRST before it does not shift the label.
    EXPECT_EQ(file.at("SCND.top"), 1u);
    const AiScriptSet s = aiscript::parse_table(file.bytes, 8);
    ASSERT_EQ(s.scripts.size(), 3u);
    EXPECT_TRUE(s.scripts[2].no_code);
    const auto ins = aiscript::decode(s.scripts[1].code());
    ASSERT_EQ(ins.size(), 4u);
    EXPECT_EQ(ins[1].u16(0), 1);
    EXPECT_EQ(ins[2].u16(1), 4);  // "a; b": the comment sign inside quotes is text
    EXPECT_EQ(ins[3].u16(0), 1);
    // Bare code without a table follows the same rule: x is at 0, and both jumps hold it as a
    // two-byte operand.
    EXPECT_EQ(fixtures::assemble_ai_code("x:\n Goto x\n Call x\n"), (Bytes{0x00, 0, 0, 0x40, 0, 0}));
}

}  // namespace
}  // namespace vornakel
