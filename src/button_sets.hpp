// The command-button sets of the retail game executable ("x86/Quellmark.exe"): which buttons a
// unit's command card offers, where they sit, and the retail routines that decide and act. They
// are read once at start-up into a process-wide table; while it stays unset every set is empty.
//
// Usage at start-up:
//     button_sets::load_install_sets(install.root, std::cerr);   // prints a line when refused
//     if (const button_sets::Sets* sets = button_sets::INSTALL_SETS.get()) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "core/once_cell.hpp"

namespace vornakel {

// One command button as the executable stores it.
struct Button {
    std::uint32_t cond = 0;  // address of the retail condition routine
    std::uint32_t act = 0;   // address of the retail action routine
    std::uint16_t icon = 0;
    std::uint16_t cond_arg = 0;
    std::uint16_t act_arg = 0;
    std::uint16_t enabled_string = 0;   // string number, counted from 1
    std::uint16_t disabled_string = 0;
    std::uint8_t pos = 0;               // card position 1..9, row by row from the top left
    bool operator==(const Button&) const = default;
};

namespace button_sets {

// Set id -> its buttons in stored order (the order decides which of two buttons for one position
// is shown).
using Sets = std::vector<std::vector<Button>>;

inline constexpr std::size_t SET_COUNT = 250;
inline constexpr std::uint32_t MAX_SET_BUTTONS = 64;
// A table with fewer filled sets is not the retail one.
inline constexpr std::size_t MIN_FILLED_SETS = 101;
inline constexpr std::uint32_t IMAGE_BASE = 0x00400000;
// Relative address of the table of 250 (count, first-button address, unused) records.
inline constexpr std::uint32_t SET_TABLE_RVA = 0x00B2DDF8;
inline constexpr std::size_t SET_RECORD_SIZE = 12;
inline constexpr std::size_t BUTTON_RECORD_SIZE = 20;
// Larger files are not read: the retail executable is a fraction of this.
inline constexpr std::uint64_t MAX_EXECUTABLE_SIZE = 256u << 20;

inline constexpr std::string_view EXECUTABLE_PATH = "x86/Quellmark.exe";
inline constexpr std::string_view NOT_FOUND_LINE =
    "command cards: x86/Quellmark.exe table not found; command cards are empty";

// Why a file was refused; start-up reports every reason with the one line above.
enum class TableError : std::uint8_t {
    Unreadable,       // missing, not a regular file, too large or a read error
    NotMz,            // shorter than 64 bytes or no "MZ"
    NoPeHeader,       // the header offset points outside the file or not at "PE\0\0"
    Machine,          // not a 32-bit x86 image
    NotPe32,          // optional-header magic other than PE32 (PE32+ included)
    ImageBase,        // not loaded at IMAGE_BASE
    SectionTable,     // a section header runs past the end of the file
    TableUnmapped,    // no section holds the set table's address
    SetRecord,        // a set record runs past the end of the file
    Count,            // a set of more than MAX_SET_BUTTONS buttons
    ButtonAddress,    // a first-button address below IMAGE_BASE or in no section
    ButtonRecord,     // a button record runs past the end of the file
    Position,         // a button position outside 1..9
    TooFewSets,       // fewer than MIN_FILLED_SETS sets hold buttons
};

// The process-wide table the command card reads.
inline OnceCell<Sets> INSTALL_SETS;

// The 250 sets of an executable's bytes, after every layout check.
[[nodiscard]] std::expected<Sets, TableError> parse_install_sets(ByteSpan exe);

// Reads EXECUTABLE_PATH below the installation folder from the file system (not the storage).
[[nodiscard]] std::expected<Sets, TableError> read_install_sets(const std::filesystem::path& install_dir);

// The start-up step: stores an accepted table in `cell` (a cell already set keeps its value);
// otherwise writes NOT_FOUND_LINE to `err` and leaves it unset. True when a table was accepted.
bool load_install_sets(const std::filesystem::path& install_dir, std::ostream& err,
                       OnceCell<Sets>& cell = INSTALL_SETS);

}  // namespace button_sets
}  // namespace vornakel
