// Retail character files: their two checked blocks, the name and campaign progress they hold, and
// their import into the store.
#include <algorithm>
#include <queue>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "core/ascii.hpp"
#include "core/files.hpp"
#include "core/utf8.hpp"
#include "core/zlib.hpp"
#include "profile.hpp"

namespace vornakel::profile {

namespace {

using campaign_progress::Campaign;

// Where each campaign's progress lies in the first block, in the store's campaign order.
struct ProgressField {
    Campaign campaign;
    std::size_t offset;
};
// The offsets don't rise with the row number, so a position can't be worked out from the index;
// each row must keep its own pair.
constexpr std::array<ProgressField, campaign_progress::CAMPAIGN_COUNT> PROGRESS_FIELDS = {{
    {Campaign::Veveda, 44},
    {Campaign::Vare, 40},
    {Campaign::Vedadod, 48},
    {Campaign::ExpVedadod, 60},
    {Campaign::ExpVeveda, 56},
    {Campaign::ExpVare, 52},
}};

// The field covers bytes 12 to 39 and ends right before the lowest progress value at 40.
constexpr std::size_t NAME_OFFSET = 12;
constexpr std::size_t NAME_FIELD = 28;

// Little-endian: bytes 01 02 00 00 give 513. There is no bounds check, so b must hold at least
// offset + 4 bytes; the highest offset used here needs 64.
std::uint32_t u32_at(ByteSpan b, std::size_t offset) {
    return static_cast<std::uint32_t>(b[offset]) | static_cast<std::uint32_t>(b[offset + 1]) << 8 |
           static_cast<std::uint32_t>(b[offset + 2]) << 16 | static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

// The extension must be the dot and three letters, in either case: "a.SPC" has its dot 4 from the
// end and passes.
bool has_spc_extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4)
        return false;
    return ascii_iequal(std::string_view(name).substr(dot + 1), "spc");
}

}  // namespace

// A block is a 12-byte header (check value, format, stored size) followed by the data. The cursor
// moves past it, so a second call reads the next block.
std::optional<Bytes> read_retail_block(ByteReader& cursor, std::size_t length) {
    // The first failure is handed down this chain, so testing `stored` alone covers all three
    // reads and comes before *format is used.
    const auto check = cursor.u32le();
    const auto format = check ? cursor.u32le() : std::unexpected(check.error());
    const auto stored = format ? cursor.u32le() : std::unexpected(format.error());
    if (!stored || *format != 1)
        return std::nullopt;
    const auto data = cursor.bytes(*stored);
    if (!data)
        return std::nullopt;
    std::optional<Bytes> out;
    // A stored size equal to the full length marks uncompressed data; any other size is inflated
    // and must come to exactly `length` bytes.
    if (*stored == length)
        out.emplace(data->begin(), data->end());
    else
        out = inflate_exact(*data, length);
    // The check value is the complement of the CRC-32 of the unpacked bytes, so it can be tested
    // only after inflating.
    if (!out || ~crc32(*out) != *check)
        return std::nullopt;
    return out;
}

std::optional<std::string> c_string(ByteSpan bytes) {
    ByteReader r(bytes);
    auto text = r.fixed_string(bytes.size());
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    return std::move(*text);
}

// The whole file is refused unless both blocks check out, nothing follows them and the first one
// starts with the expected kind.
std::optional<RetailCharacter> read_retail_character(ByteSpan file) {
    if (file.size() > RETAIL_FILE_MAX)
        return std::nullopt;
    ByteReader r(file);
    const auto first = read_retail_block(r, RETAIL_FIRST_BLOCK);
    const auto second = first ? read_retail_block(r, RETAIL_SECOND_BLOCK) : std::nullopt;
    if (!second || !r.at_end() || u32_at(*first, 0) != RETAIL_KIND)
        return std::nullopt;
    RetailCharacter ch;
    // The second block's name takes precedence; the field in the first block serves when that one
    // is empty or not valid UTF-8.
    auto name = c_string(*second);
    if (!name || name->empty())
        name = c_string(ByteSpan(*first).subspan(NAME_OFFSET, NAME_FIELD));
    if (!name)
        return std::nullopt;
    ch.name = std::move(*name);
    ch.created = u32_at(*first, 8);
    for (const ProgressField& f : PROGRESS_FIELDS) {
        const auto [first_mission, last_mission] = campaign_progress::mission_range(f.campaign);
        // Zero becomes the first mission; other values are held between the first and one past the
        // last. For missions 1 to 10, 0 gives 1, 5 stays 5 and 200 gives 11. The clamp works on 32
        // bits, since narrowing first would turn 65537 into 1.
        const std::uint32_t v = u32_at(*first, f.offset);
        ch.progress[f.campaign] = v == 0 ? first_mission
                                         : static_cast<std::uint16_t>(std::clamp<std::uint32_t>(
                                               v, first_mission, last_mission + 1u));
    }
    return ch;
}

std::vector<std::filesystem::path> retail_character_files(const std::filesystem::path& folder) {
    // The smallest paths seen so far, largest on top: a huge folder costs no more than the cap.
    std::priority_queue<std::filesystem::path> kept;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // With the error-code calls an unreadable folder gives an empty list, and an error midway ends
    // the walk but keeps what was found.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // A failed type query has its own error code, so it skips that entry without ending the
        // loop.
        if (!has_spc_extension(it->path().filename().string()) || !it->is_regular_file(type_ec))
            continue;
        kept.push(it->path());
        if (kept.size() > MAX_RETAIL_FILES)
            kept.pop();
    }
    std::vector<std::filesystem::path> out;
    out.reserve(kept.size());
    for (; !kept.empty(); kept.pop())
        out.push_back(kept.top());
    // The heap gives up its largest path first, so the list is turned round to ascending order.
    std::reverse(out.begin(), out.end());
    return out;
}

// Returns how many profiles were created or moved forward, counted per file. Files that can't be
// read or parsed are passed over without a message.
std::size_t ProfileStore::import_retail_dir(const std::string& folder, std::ostream& err) {
    std::size_t count = 0;
    for (const std::filesystem::path& path : retail_character_files(folder)) {
        const auto bytes = read_file(path, RETAIL_FILE_MAX);
        const auto ch = bytes ? read_retail_character(*bytes) : std::nullopt;
        if (!ch)
            continue;
        // Progress is only raised, campaign by campaign: 3 and 7 in the store with 5 and 2 in the
        // file give 5 and 7, counted once.
        if (const auto i = find(ch->name)) {
            Progress& have = profiles[*i].progress;
            bool rose = false;
            for (std::size_t c = 0; c < have.next.size(); ++c) {
                if (ch->progress.next[c] > have.next[c]) {
                    have.next[c] = ch->progress.next[c];
                    rose = true;
                }
            }
            count += rose;
            continue;
        }
        // A name the store refuses, or a full store, skips this character and the import goes on.
        if (const auto made = create(ch->name, ch->created)) {
            profiles[*made].progress = ch->progress;
            ++count;
        }
    }
    fmt::print(err, "imported {} retail Registry ID(s) from {}\n", count, folder);
    return count;
}

}  // namespace vornakel::profile
