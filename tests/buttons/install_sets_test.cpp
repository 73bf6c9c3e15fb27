// The command-button table of the retail executable: every layout check, the 101-set threshold,
// and the start-up step's line and cell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <sstream>
#include <string>

#include "button_sets.hpp"
#include "fixtures/pe.hpp"
#include "fixtures/temp_dir.hpp"

namespace vornakel {
namespace {

using button_sets::TableError;
using fixtures::PeButton;
using fixtures::PeImage;
using fixtures::PeSet;

// Builds the bytes of a test executable in a fixed order. sets_change edits the button sets before
// they are laid out, and image_change edits headers and sections after the layout but before the
// bytes are written. Both may be left empty, hence the checks: calling an empty std::function
// throws.
Bytes image_with(const std::function<void(std::vector<PeSet>&)>& sets_change,
                 const std::function<void(PeImage&)>& image_change = {}) {
    // 101 filled sets is the smallest number the parser accepts, so emptying a single one is
    // enough to make the table fail.
    auto sets = fixtures::sample_button_sets(101);
    if (sets_change)
        sets_change(sets);
    PeImage image = fixtures::button_table_image(sets);
    if (image_change)
        image_change(image);
    return fixtures::pe_file(image);
}

// The tests compare this with the whole error stream, so a second line, a missing newline or
// nothing at all also fails them.
const std::string LINE = "command cards: x86/Quellmark.exe table not found; command cards are empty\n";

TEST(InstallSets, AcceptsATableOf101FilledSetsWithEveryFieldInPlace) {
    const Bytes exe = image_with([](std::vector<PeSet>& sets) {
        // Each byte of the first button's wide fields differs, so a swapped field or a wrong
        // offset shows up in the comparison. The file's record starts with position and icon,
        // while Button starts with condition and action and ends with the position: 9 comes first
        // here and last in the expected value.
        sets[7].buttons = {PeButton{9, 0x1112, 0x21222324, 0x31323334, 0x4142, 0x5152, 0x6162, 0x7172},
                           PeButton{5, 1, 2, 3, 4, 5, 6, 7}};
        // An empty set's address is never read.
        sets[200].count = 0;
        sets[200].address = 0xDEADBEEF;
    });
    const auto sets = button_sets::parse_install_sets(exe);
    ASSERT_TRUE(sets.has_value()) << static_cast<int>(sets.error());
    // Empty sets keep their place in the result, so an index into it is still the set's number in
    // the table.
    ASSERT_EQ(sets->size(), 250u);
    const std::vector<Button> seven = {Button{0x21222324, 0x31323334, 0x1112, 0x4142, 0x5152, 0x6162, 0x7172, 9},
                                       Button{2, 3, 1, 4, 5, 6, 7, 5}};
    EXPECT_EQ((*sets)[7], seven);
    EXPECT_EQ((*sets)[0].size(), 3u);
    EXPECT_EQ((*sets)[0][1].act, fixtures::PE_ACT_STOP);
    EXPECT_EQ((*sets)[0][1].pos, 2);
    EXPECT_EQ((*sets)[100].size(), 3u);
    // The sample fills sets 0 to 100, which makes 101 the first one without buttons.
    EXPECT_TRUE((*sets)[101].empty());
    EXPECT_TRUE((*sets)[200].empty());
}

// Each case spoils one aspect of an otherwise accepted image and names the error it must give. The
// same bytes then go through the start-up step, which must turn each error into the same line.
TEST(InstallSets, RefusesEveryBrokenLayout) {
    struct Case {
        const char* name;
        Bytes exe;
        TableError error;
    };
    const auto sets = [](std::function<void(std::vector<PeSet>&)> f) { return image_with(std::move(f)); };
    const auto image = [](std::function<void(PeImage&)> f) { return image_with({}, std::move(f)); };
    const Case cases[] = {
        {"100 filled sets", sets([](auto& s) { s[100].buttons.clear(); }), TableError::TooFewSets},
        {"a count of 65", sets([](auto& s) { s[3].buttons.resize(65, PeButton{}); }), TableError::Count},
        {"a count of 65 in an otherwise empty set",
         sets([](auto& s) { s[240].count = 65; }), TableError::Count},
        {"position 0", sets([](auto& s) { s[4].buttons[2].pos = 0; }), TableError::Position},
        {"position 10", sets([](auto& s) { s[4].buttons[0].pos = 10; }), TableError::Position},
        {"PE32+", image([](PeImage& i) { i.magic = 0x020B; }), TableError::NotPe32},
        {"image base 0x00800000", image([](PeImage& i) { i.image_base = 0x00800000; }), TableError::ImageBase},
        {"another machine", image([](PeImage& i) { i.machine = 0x8664; }), TableError::Machine},
        {"no MZ", image([](PeImage& i) { i.mz = 0x4D5A; }), TableError::NotMz},
        {"63 bytes", image([](PeImage& i) { i.file_size = 63; }), TableError::NotMz},
        {"no PE signature", image([](PeImage& i) { i.pe_signature = 0x00004551; }), TableError::NoPeHeader},
        {"PE header offset 0xFFFFFFF0", image([](PeImage& i) { i.pe_offset = 0xFFFFFFF0; }),
         TableError::NoPeHeader},
        {"the file ends after the PE signature", image([](PeImage& i) { i.pe_offset = 64; i.file_size = 68; }),
         TableError::NoPeHeader},
        {"PE signature cut by the end of the file", image([](PeImage& i) { i.pe_offset = 64; i.file_size = 66; }),
         TableError::NoPeHeader},
        {"section table past the end",
         image([](PeImage& i) { i.section_count = 300; i.file_size = 0x400; }), TableError::SectionTable},
        {"a section table cut inside an entry's fields",
         image([](PeImage& i) { i.file_size = 0x80 + 24 + 0xE0 + 40 + 23; }), TableError::SectionTable},
        {"no section holds the table",
         image([](PeImage& i) { i.sections[1].virtual_address = 0x00C00000; }), TableError::TableUnmapped},
        {"raw size, not virtual size, bounds a section",
         image([](PeImage& i) {
             // The virtual size would still cover the table, but the 0xDF8 raw bytes do not reach
             // it. A lookup bounded by the virtual size would find the table here and give another
             // error.
             i.sections[1].virtual_size = 0x10000;
             i.sections[1].raw_size = 0xDF8;
         }),
         TableError::TableUnmapped},
        {"set table cut short",
         image_with([](auto& s) { s = fixtures::sample_button_sets(0); },
                    [](PeImage& i) {
                        // The section claims more raw bytes than the file has, so the table counts
                        // as found and it is the end of the file that cuts it. The sets are
                        // emptied as well, so no button error can come first.
                        i.sections[1].raw_size = 0x10000;
                        i.file_size = 0x1400;
                    }),
         TableError::SetRecord},
        {"a first-button address cut by the end of the file",
         image([](PeImage& i) {
             i.sections[1].raw_size = 0x10000;
             // The file ends at 0x11FE, in the middle of a record and not between two, so checking
             // that a record's first bytes exist is not enough.
             i.file_size = 0x400 + 0xDF8 + 6;  // the set-table section's data start at 0x400
         }),
         TableError::SetRecord},
        {"an address in no section", sets([](auto& s) { s[9].address = 0x00400000 + 0x00F00000; }),
         TableError::ButtonAddress},
        {"an address below the image base", sets([](auto& s) { s[9].address = 0x003FFFFF; }),
         TableError::ButtonAddress},
        {"an address below the image base that would wrap into a section",
         image_with([](auto& s) { s[9].address = 0x1000; },
                    [](PeImage& i) {
                        // 0x1000 - 0x00400000 wraps to this section's first byte.
                        fixtures::PeSection high;
                        // In 32 bits 0x1000 - 0x00400000 gives 0xFFC01000. The parser must compare
                        // the address with the image base before it subtracts, or this section
                        // would seem to hold the buttons.
                        high.virtual_address = 0xFFC01000;
                        high.data = fixtures::pe_button_record(PeButton{});
                        // Two more records make three, the number of buttons in a sample set, so a
                        // wrapped address would not fail merely for lack of data.
                        for (int k = 0; k < 2; ++k) {
                            const Bytes more = fixtures::pe_button_record(PeButton{});
                            high.data.insert(high.data.end(), more.begin(), more.end());
                        }
                        // Added at the end, the section leaves the indexes of the earlier ones and
                        // the lookup of the set table as they were.
                        i.sections.push_back(high);
                    }),
         TableError::ButtonAddress},
        {"a button past the end", sets([](auto& s) { s[100].count = 4; }), TableError::ButtonRecord},
    };
    for (const Case& c : cases) {
        const auto r = button_sets::parse_install_sets(c.exe);
        // This must be fatal, because error() may be asked for only when there is no value.
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;

        // The start-up step says so once and leaves the cell unset.
        fixtures::TempDir dir;
        fixtures::write_file(dir.path() / "x86/Quellmark.exe", c.exe);
        // A new cell and stream for each case keep one case's line or table from satisfying the
        // next.
        OnceCell<button_sets::Sets> cell;
        std::ostringstream err;
        EXPECT_FALSE(button_sets::load_install_sets(dir.path(), err, cell)) << c.name;
        EXPECT_EQ(err.str(), LINE) << c.name;
        EXPECT_EQ(cell.get(), nullptr) << c.name;
    }
}

TEST(InstallSets, TheFirstSectionHoldingTheTableWins) {
    auto sets = fixtures::sample_button_sets(101);
    PeImage image = fixtures::button_table_image(sets);
    // A copy of the table section in front whose sets are all empty.
    fixtures::PeSection empty = fixtures::pe_set_table_section({});
    // The order is now the empty table, the image's first section, then the filled table at index
    // 2.
    image.sections.insert(image.sections.begin(), empty);
    const auto r = button_sets::parse_install_sets(fixtures::pe_file(image));
    ASSERT_FALSE(r.has_value());
    // TooFewSets shows that the parser settles on the first match and does not go on to look for a
    // better table behind it.
    EXPECT_EQ(r.error(), TableError::TooFewSets);
    // This brings the filled table to the front and the empty one to index 2, so the same two
    // tables are now accepted.
    std::swap(image.sections[0], image.sections[2]);
    EXPECT_TRUE(button_sets::parse_install_sets(fixtures::pe_file(image)).has_value());
}

TEST(InstallSets, StartUpReadsTheFileSystemOnceAndKeepsTheFirstTable) {
    fixtures::TempDir dir;
    // The cell and the stream live through all the steps below, so the order of the steps matters.
    OnceCell<button_sets::Sets> cell;
    std::ostringstream err;

    // No file at all.
    EXPECT_FALSE(button_sets::load_install_sets(dir.path(), err, cell));
    EXPECT_EQ(err.str(), LINE);
    EXPECT_EQ(cell.get(), nullptr);

    // A FIFO in its place is refused without being opened (opening would block).
    ASSERT_EQ(::mkdir((dir.path() / "x86").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir.path() / "x86/Quellmark.exe").c_str(), 0600), 0);
    // read_install_sets is called directly because load_install_sets returns a bool and would hide
    // which error occurred.
    const auto fifo = button_sets::read_install_sets(dir.path());
    ASSERT_FALSE(fifo.has_value());
    EXPECT_EQ(fifo.error(), TableError::Unreadable);
    // The FIFO has to go before the file is written, since opening a FIFO for writing normally
    // waits for a reader.
    std::filesystem::remove(dir.path() / "x86/Quellmark.exe");

    // Drops the line left by the first call, so the check below covers the successful call alone.
    err.str("");
    fixtures::write_file(dir.path() / "x86/Quellmark.exe", fixtures::pe_file(fixtures::button_table_image(
                                                                fixtures::sample_button_sets(101))));
    // The failed call above left the cell unset, so a later call can still fill it.
    EXPECT_TRUE(button_sets::load_install_sets(dir.path(), err, cell));
    EXPECT_EQ(err.str(), "");
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ((*cell.get())[100].size(), 3u);

    // A second accepted table is dropped: the cell is set once.
    fixtures::write_file(dir.path() / "x86/Quellmark.exe", fixtures::pe_file(fixtures::button_table_image(
                                                                fixtures::sample_button_sets(150))));
    // The call still reports success. Set 120 is filled in the new table of 150 sets but empty in
    // the first one of 101, so finding it empty proves that the first table was kept.
    EXPECT_TRUE(button_sets::load_install_sets(dir.path(), err, cell));
    EXPECT_TRUE((*cell.get())[120].empty());
}

}  // namespace
}  // namespace vornakel
