/*
 * Decodes the button table straight from the raw bytes of a 32-bit x86 PE image; nothing is loaded
 * or run. The parser checks the headers, gathers the sections, then maps relative addresses to
 * file offsets to follow each set record to its buttons. Later reads rely on bounds checked
 * earlier, so the order of the checks matters. The first failure ends the parse with its reason,
 * and only a complete table reaches the cell.
 */
#include "button_sets.hpp"

#include <optional>
#include <system_error>

#include "core/files.hpp"

namespace vornakel::button_sets {

namespace {

// Fixed-width reads at 64-bit offsets: an offset taken from the file plus a field offset can never
// wrap around and land inside the buffer.
class Image {
public:
    explicit Image(ByteSpan bytes) : b_(bytes) {}
    // The subtraction runs only once the offset is known to be within the size, so it cannot wrap.
    // In a 100-byte file, has(96, 4) holds and has(97, 4) fails because 4 > 3.
    bool has(std::uint64_t offset, std::uint64_t len) const {
        return offset <= b_.size() && len <= b_.size() - offset;
    }
    // Little-endian and unchecked: callers must ask has() for the range first.
    std::uint16_t u16(std::uint64_t at) const {
        return static_cast<std::uint16_t>(b_[at] | (b_[at + 1] << 8));
    }
    std::uint32_t u32(std::uint64_t at) const {
        return static_cast<std::uint32_t>(b_[at]) | (static_cast<std::uint32_t>(b_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b_[at + 2]) << 16) | (static_cast<std::uint32_t>(b_[at + 3]) << 24);
    }

private:
    ByteSpan b_;
};

struct Section {
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;  // bounds the mapping, not the virtual size
    std::uint32_t raw_offset = 0;
};

// The first section in table order that holds relative address `rva`.
std::optional<std::uint64_t> map_rva(const std::vector<Section>& sections, std::uint32_t rva) {
    // The first test keeps the unsigned subtraction from wrapping. With a section at 0x1000, raw
    // size 0x200 and raw offset 0x400, address 0x1010 maps to 0x410 and 0x1200 is just outside.
    // The result may still lie past the end of the file, so callers check it with has().
    for (const Section& s : sections)
        if (s.virtual_address <= rva && rva - s.virtual_address < s.raw_size)
            return std::uint64_t{rva - s.virtual_address} + s.raw_offset;
    return std::nullopt;
}

constexpr std::uint16_t MZ = 0x5A4D;
constexpr std::uint32_t PE_SIGNATURE = 0x00004550;
constexpr std::uint16_t MACHINE_I386 = 0x014C;
constexpr std::uint16_t MAGIC_PE32 = 0x010B;
constexpr std::uint64_t SECTION_HEADER_SIZE = 40;
constexpr std::uint64_t SECTION_FIELDS_END = 24;  // the three fields read end here

}  // namespace

std::expected<Sets, TableError> parse_install_sets(ByteSpan exe) {
    const Image img(exe);
    if (!img.has(0, 64) || img.u16(0) != MZ)
        return std::unexpected(TableError::NotMz);
    const std::uint64_t h = img.u32(0x3C);
    if (!img.has(h, 4) || img.u32(h) != PE_SIGNATURE || !img.has(h, 6))
        return std::unexpected(TableError::NoPeHeader);
    if (img.u16(h + 4) != MACHINE_I386)
        return std::unexpected(TableError::Machine);
    if (!img.has(h, 26) || img.u16(h + 24) != MAGIC_PE32)
        return std::unexpected(TableError::NotPe32);
    if (!img.has(h, 56) || img.u32(h + 52) != IMAGE_BASE)
        return std::unexpected(TableError::ImageBase);

    const std::uint16_t section_count = img.u16(h + 6);
    // The optional header's size comes from the file, so the table is found after it whatever its
    // length: a size of 224 puts it at h + 248.
    const std::uint64_t table = h + 24 + img.u16(h + 20);
    std::vector<Section> sections;
    for (std::uint64_t i = 0; i < section_count; ++i) {
        const std::uint64_t at = table + SECTION_HEADER_SIZE * i;
        if (!img.has(at, SECTION_FIELDS_END))
            return std::unexpected(TableError::SectionTable);
        sections.push_back({img.u32(at + 12), img.u32(at + 16), img.u32(at + 20)});
    }

    const auto set_table = map_rva(sections, SET_TABLE_RVA);
    if (!set_table)
        return std::unexpected(TableError::TableUnmapped);
    Sets sets(SET_COUNT);
    std::size_t filled = 0;
    for (std::uint64_t id = 0; id < SET_COUNT; ++id) {
        const std::uint64_t record = *set_table + SET_RECORD_SIZE * id;
        if (!img.has(record, 4))
            return std::unexpected(TableError::SetRecord);
        const std::uint32_t count = img.u32(record);
        // The cap comes before the reserve below, so a damaged count cannot ask for a huge
        // allocation.
        if (count > MAX_SET_BUTTONS)
            return std::unexpected(TableError::Count);
        if (count == 0)
            continue;  // its address field is never looked at
        if (!img.has(record, 8))
            return std::unexpected(TableError::SetRecord);
        const std::uint32_t address = img.u32(record + 4);
        // The stored address is absolute. One below the base is refused before the subtraction
        // could wrap it; 0x00401000 becomes relative address 0x1000.
        const auto first = address >= IMAGE_BASE ? map_rva(sections, address - IMAGE_BASE) : std::nullopt;
        if (!first)
            return std::unexpected(TableError::ButtonAddress);
        std::vector<Button>& set = sets[id];
        set.reserve(count);
        for (std::uint64_t k = 0; k < count; ++k) {
            // Only the first button is mapped through the sections; the others follow it directly
            // in the file.
            const std::uint64_t at = *first + BUTTON_RECORD_SIZE * k;
            if (!img.has(at, BUTTON_RECORD_SIZE))
                return std::unexpected(TableError::ButtonRecord);
            const std::uint16_t pos = img.u16(at);
            if (pos < 1 || pos > 9)
                return std::unexpected(TableError::Position);
            Button b;
            b.pos = static_cast<std::uint8_t>(pos);
            b.icon = img.u16(at + 2);
            b.cond = img.u32(at + 4);
            b.act = img.u32(at + 8);
            b.cond_arg = img.u16(at + 12);
            b.act_arg = img.u16(at + 14);
            b.enabled_string = img.u16(at + 16);
            b.disabled_string = img.u16(at + 18);
            set.push_back(b);
        }
        ++filled;
    }
    if (filled < MIN_FILLED_SETS)
        return std::unexpected(TableError::TooFewSets);
    return sets;
}

std::expected<Sets, TableError> read_install_sets(const std::filesystem::path& install_dir) {
    const std::filesystem::path path = install_dir / std::filesystem::path(EXECUTABLE_PATH);
    // Only a regular file: opening a FIFO placed there would block start-up.
    std::error_code ec;
    // The error_code overload makes a failed lookup count as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return std::unexpected(TableError::Unreadable);
    const auto bytes = read_file(path, MAX_EXECUTABLE_SIZE);
    if (!bytes)
        return std::unexpected(TableError::Unreadable);
    return parse_install_sets(*bytes);
}

bool load_install_sets(const std::filesystem::path& install_dir, std::ostream& err, OnceCell<Sets>& cell) {
    auto sets = read_install_sets(install_dir);
    if (!sets) {
        err << NOT_FOUND_LINE << '\n';
        return false;
    }
    cell.set(std::move(*sets));
    return true;
}

}  // namespace vornakel::button_sets
