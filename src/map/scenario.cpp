// The CHK reader: a tolerant section walk, recovery scans over the raw bytes for the sections a
// map cannot do without, and the decoding of each section into the Scenario.
#include <algorithm>
#include <cstring>
#include <span>

#include "map.hpp"
#include "map/rules_decode.hpp"
#include "map/text.hpp"

namespace vornakel::map {

namespace {

// The sections the reader consults; every other name is skipped.
enum Sec : std::uint8_t {
    // The values index SECTION_NAMES, SECTION_KEYS and Record, so the order here must match the
    // name list and SEC_COUNT must stay last.
    DIM, ERA, VER, MTXM, MASK, OWNR, SIDE, FORC, UNIT, THG2, MRGN, UPRP, STRx, STR, TRIG, MBRF,
    SPRP, UNIS, UNIx, UPGS, UPGx, TECS, TECx, PUNI, PTEC, PTEx, UPGR, PUPx, SEC_COUNT
};

// Same order as Sec; a name out of place would file its data under another section.
constexpr std::array<std::string_view, SEC_COUNT> SECTION_NAMES = {
    "DIM", "ERA", "VER", "MTXM", "MASK", "OWNR", "SIDE", "FORC", "UNIT", "THG2",
    "MRGN", "UPRP", "STRx", "STR", "TRIG", "MBRF", "SPRP", "UNIS", "UNIx", "UPGS",
    "UPGx", "TECS", "TECx", "PUNI", "PTEC", "PTEx", "UPGR", "PUPx"};

// The names packed big-endian into a u32 (compared together with their length).
constexpr std::array<std::uint32_t, SEC_COUNT> SECTION_KEYS = [] {
    // "DIM" packs to 0x0044494D: a three-letter name leaves the top byte 0.
    std::array<std::uint32_t, SEC_COUNT> keys{};
    for (std::size_t i = 0; i < SEC_COUNT; ++i)
        for (char c : SECTION_NAMES[i]) keys[i] = keys[i] << 8 | static_cast<std::uint8_t>(c);
    return keys;
}();

using Record = std::array<std::optional<ByteSpan>, SEC_COUNT>;

// Reads past the end give 0, which a caller cannot tell from a stored 0. Where that matters, the
// size is checked first.
std::uint16_t u16_at(ByteSpan d, std::size_t pos) {
    ByteReader r(d);
    if (!r.seek(pos)) return 0;
    return r.u16le().value_or(0);
}

std::uint32_t u32_at(ByteSpan d, std::size_t pos) {
    ByteReader r(d);
    if (!r.seek(pos)) return 0;
    return r.u32le().value_or(0);
}

// The range 0x09 to 0x0D covers tab, line feed, vertical tab, form feed and carriage return.
bool ascii_space(std::uint8_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Names are compared after lossy UTF-8 decoding and White_Space trimming, so "ERA " and " ERA"
// both name ERA while "ERA\0" does not. Every name read is ASCII: a name field holding any byte
// above 0x7F cannot match, since a single such byte decodes to U+FFFD or joins a longer
// character, so that check and trimming ASCII white space are the whole rule.
std::optional<Sec> section_of(ByteSpan name_bytes) {
    std::size_t lo = 0, hi = name_bytes.size();
    for (auto c : name_bytes)
        if (c >= 0x80) return std::nullopt;
    while (lo < hi && ascii_space(name_bytes[lo])) ++lo;
    while (hi > lo && ascii_space(name_bytes[hi - 1])) --hi;
    // The shortest known name has three letters, so anything shorter is turned away before
    // packing.
    if (hi - lo < 3) return std::nullopt;
    std::uint32_t key = 0;
    for (std::size_t i = lo; i < hi; ++i) key = key << 8 | name_bytes[i];
    // The key alone is not enough: a zero byte followed by "DIM" packs to the same 0x0044494D, and
    // only its length of 4 tells it apart.
    for (std::size_t i = 0; i < SEC_COUNT; ++i)
        if (SECTION_KEYS[i] == key && SECTION_NAMES[i].size() == hi - lo) return static_cast<Sec>(i);
    return std::nullopt;
}

// Follows the chain of sections, each an 8-byte header (name, then little-endian length) and its
// data. It ends quietly at the first section that would run past the end, keeping what was found
// before. The spans stored in rec point into the input, so they are valid only as long as it is.
void walk(ByteSpan in, Record& rec) {
    std::uint64_t p = 0;
    const std::uint64_t n = in.size();
    while (p + 8 <= n) {
        const std::uint64_t length = u32_at(in, p + 4);
        // 64-bit sums: a length of 0xFFFFFFFF simply runs past the end.
        if (p + 8 + length > n) break;
        // A repeated section replaces the earlier one whole, so the last one wins. An unknown name
        // is skipped by its length.
        if (auto s = section_of(in.subspan(p, 4)))
            rec[*s] = in.subspan(p + 8, length);
        // Even an empty section moves p by 8, so the loop must end.
        p += 8 + length;
        // Each header's position depends on the one before; fetching ahead hides that chain
        // when a file is padded with many small sections.
        if (p + 512 < n) __builtin_prefetch(in.data() + p + 512);
    }
}

// The scan tag: four bytes, three-letter names padded with a space.
std::array<std::uint8_t, 4> tag_of(Sec s) {
    // "VER" becomes "VER ". The scan compares these four bytes exactly, without the trimming that
    // section_of allows.
    std::array<std::uint8_t, 4> tag = {' ', ' ', ' ', ' '};
    const auto name = SECTION_NAMES[s];
    for (std::size_t i = 0; i < name.size() && i < 4; ++i) tag[i] = static_cast<std::uint8_t>(name[i]);
    return tag;
}

// One wanted section of a recovery scan and the rule its data must pass.
struct Want {
    Sec sec;
    // area is the map's tile count; rules for sections whose size does not depend on it ignore it.
    bool (*rule)(ByteSpan data, std::size_t area);
};

// For each wanted section, takes the first position whose tag, length and data pass its rule;
// positions inside other sections' data count too. Sections whose tags share a first byte are
// looked for in one memchr pass, which finds for each the position a pass of its own would.
void scan(ByteSpan in, Record& rec, std::span<const Want> wants, std::size_t area) {
    // Without this the subtraction below would wrap round for short input.
    if (in.size() < 8) return;
    // The last position where a whole 8-byte header still fits.
    const std::size_t last = in.size() - 8;
    std::vector<std::uint32_t> tags;  // big-endian, so the top byte is the first
    for (const Want& w : wants) {
        const auto t = tag_of(w.sec);
        tags.push_back(std::uint32_t{t[0]} << 24 | std::uint32_t{t[1]} << 16 | std::uint32_t{t[2]} << 8 | t[3]);
    }
    // Marks the wants already placed in a group, so that each is searched for in one pass only.
    std::vector<bool> searched(wants.size(), false);
    std::vector<std::size_t> group;  // indexes into wants still looked for in this pass
    for (std::size_t first = 0; first < wants.size(); ++first) {
        if (searched[first]) continue;
        const auto lead = static_cast<std::uint8_t>(tags[first] >> 24);
        group.clear();
        // Collects the wants that share this lead byte: MTXM, MASK and MRGN, for example, go
        // through the data together.
        for (std::size_t i = first; i < wants.size(); ++i)
            if (!searched[i] && (tags[i] >> 24) == lead) {
                group.push_back(i);
                searched[i] = true;
            }
        std::size_t q = 0;
        while (q <= last && !group.empty()) {
            // The search stops at the last possible header start, so the eight header bytes read
            // from a hit lie inside the input.
            const void* hit = std::memchr(in.data() + q, lead, last + 1 - q);
            if (!hit) break;
            q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - in.data());
            const std::uint32_t here =
                std::uint32_t{in[q]} << 24 | std::uint32_t{in[q + 1]} << 16 | std::uint32_t{in[q + 2]} << 8 | in[q + 3];
            // k advances only when nothing is erased, because erasing moves the next want into
            // place k.
            for (std::size_t k = 0; k < group.size();) {
                const std::size_t i = group[k];
                // A tag that differs gets the largest 64-bit value as its length, which fails the
                // bounds test below, so one condition covers both cases.
                const std::uint64_t length = here == tags[i] ? u32_at(in, q + 4) : ~std::uint64_t{0};
                // q is at most size - 8, so the subtraction cannot wrap. The length is tested
                // first, since the rule must only see data that fits.
                if (length <= in.size() - q - 8 && wants[i].rule(in.subspan(q + 8, length), area)) {
                    // Replaces whatever the walk recorded. The want then leaves the group, so here
                    // the first match wins, unlike in walk.
                    rec[wants[i].sec] = in.subspan(q + 8, length);
                    group.erase(group.begin() + static_cast<std::ptrdiff_t>(k));
                } else {
                    ++k;
                }
            }
            // Moves on by one byte even after a match, so that tags lying inside another section's
            // data are reached.
            ++q;
        }
    }
}

// Exactly four bytes are demanded, not at least four, and both sides must be within 1 to 256,
// which keeps chance matches of the tag from being taken as the map's size.
bool dim_usable(ByteSpan d, std::size_t) {
    if (d.size() != 4) return false;
    const auto w = u16_at(d, 0), h = u16_at(d, 2);
    return w >= 1 && w <= 256 && h >= 1 && h <= 256;
}

// Zero is excluded on its own because 0 % of is also 0, and a scan would otherwise settle for an
// empty section.
bool nonzero_multiple(std::size_t len, std::size_t of) { return len != 0 && len % of == 0; }

bool era_usable(ByteSpan d, std::size_t) { return d.size() == 2; }
bool mtxm_usable(ByteSpan d, std::size_t area) { return d.size() >= 2 * area; }
bool mask_usable(ByteSpan d, std::size_t area) { return d.size() >= area; }
bool slot_bytes_usable(ByteSpan d, std::size_t) { return d.size() >= 12; }
bool uprp_usable(ByteSpan d, std::size_t) { return d.size() == 1280; }
bool unit_usable(ByteSpan d, std::size_t) { return nonzero_multiple(d.size(), 36); }
bool mrgn_usable(ByteSpan d, std::size_t) { return nonzero_multiple(d.size(), 20); }
bool trig_usable(ByteSpan d, std::size_t) { return nonzero_multiple(d.size(), 2400); }
// The count and its 16-bit offsets must fit: 3 strings need 2 + 2 x 3 = 8 bytes.
bool str_usable(ByteSpan d, std::size_t) {
    return d.size() >= 2 && std::uint64_t{2} * u16_at(d, 0) + 2 <= d.size();
}

// Cuts the data into fixed-size records and gives each decoder a reader over just one. The
// decoders dereference their reads unchecked, so size must cover everything they consume. An
// absent section gives an empty list, and 75 bytes of UNIT give 75 / 36 = 2 units.
template <class T, class Decode>
std::vector<T> records(const std::optional<ByteSpan>& d, std::size_t size, Decode decode) {
    std::vector<T> out;
    if (!d) return out;
    const std::size_t count = d->size() / size;  // a partial record at the end is dropped
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(decode(ByteReader(d->subspan(i * size, size))));
    return out;
}

// The reads and skips add up to 36 bytes and must stay in this order. Positions are stored in 16
// bits and widened here.
MapUnit decode_unit(ByteReader r) {
    MapUnit u;
    u.serial = *r.u32le();
    u.x = *r.u16le();
    u.y = *r.u16le();
    u.unit_type = *r.u16le();
    (void)r.skip(2);
    u.valid_properties = *r.u16le();
    u.valid_elements = *r.u16le();
    u.owner = *r.u8();
    u.hit_points = *r.u8();
    u.shields = *r.u8();
    u.energy = *r.u8();
    u.resources = *r.u32le();
    u.hangar = *r.u16le();
    u.state_flags = *r.u16le();
    (void)r.skip(4);
    u.related_serial = *r.u32le();
    return u;
}

// The reads and the one skipped byte add up to the 10-byte record.
MapSprite decode_sprite(ByteReader r) {
    MapSprite s;
    s.number = *r.u16le();
    s.x = *r.u16le();
    s.y = *r.u16le();
    s.owner = *r.u8();
    (void)r.skip(1);
    s.flags = *r.u16le();
    return s;
}

MapLocation decode_location(ByteReader r) {
    MapLocation l;
    l.left = *r.u32le();
    l.top = *r.u32le();
    l.right = *r.u32le();
    l.bottom = *r.u32le();
    l.name = *r.u16le();
    l.elevation_flags = *r.u16le();
    return l;
}

// The fields have the same order and widths as bytes 12 to 27 of a UNIT record.
UnitProperties decode_properties(ByteReader r) {
    UnitProperties p;
    p.valid_properties = *r.u16le();
    p.valid_elements = *r.u16le();
    p.owner = *r.u8();
    p.hit_points = *r.u8();
    p.shields = *r.u8();
    p.energy = *r.u8();
    p.resources = *r.u32le();
    p.hangar = *r.u16le();
    p.state_flags = *r.u16le();
    return p;
}

// Layout: a count, that many offsets measured from the start of the section, then the text. Counts
// and offsets are 4 bytes wide in STRx and 2 in STR. A table that does not hold together gives no
// strings at all, while a single bad entry only leaves that string empty.
std::vector<std::string> decode_strings(ByteSpan d, bool extended) {
    std::vector<std::string> out;
    const std::size_t width = extended ? 4 : 2;
    if (d.size() < width) return out;
    const std::uint64_t count = extended ? u32_at(d, 0) : u16_at(d, 0);
    // The count and all offsets must lie inside the data. This also bounds the resize below, as a
    // count can be no larger than the section has room for. The 64-bit product cannot overflow
    // even for the largest 32-bit count.
    if (count == 0 || d.size() < width * count + width) return out;
    out.resize(count);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t off = extended ? u32_at(d, 4 + 4 * i) : u16_at(d, 2 + 2 * i);
        // The entry keeps its place as an empty string, so the numbers of later strings do not
        // shift.
        if (off >= d.size()) continue;
        const ByteSpan rest = d.subspan(off);
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
        // Text with no closing zero byte runs to the end of the section.
        const std::size_t len = zero ? static_cast<std::size_t>(zero - rest.data()) : rest.size();
        // total never exceeds the cap, so the subtraction cannot wrap. Many offsets may share one
        // text, and each use counts in full.
        if (len > STRING_TABLE_BYTE_CAP - total) {
            total = STRING_TABLE_BYTE_CAP;  // this and every later string stay empty
            continue;
        }
        total += len;
        out[i] = text::decode_utf8_lossy(rest.first(len));
    }
    return out;
}

// A short section leaves the remaining slots as they were, and bytes beyond the array are ignored.
template <std::size_t N>
void copy_prefix(std::array<std::uint8_t, N>& dst, const std::optional<ByteSpan>& d) {
    if (!d) return;
    const std::size_t n = std::min(N, d->size());
    std::copy_n(d->begin(), n, dst.begin());
}

}  // namespace

// Fields that a kind does not use keep their defaults, here and in the two functions below, so the
// defaulted comparison sees equal errors as equal.
ChkError ChkError::missing(std::string_view section) {
    ChkError e;
    e.kind = Kind::Missing;
    e.section = section;
    return e;
}

ChkError ChkError::truncated(std::string_view section, std::uint64_t expected, std::uint64_t actual) {
    ChkError e;
    e.kind = Kind::Truncated;
    e.section = section;
    e.expected = expected;
    e.actual = actual;
    return e;
}

ChkError ChkError::bad_dimension(std::uint32_t width, std::uint32_t height) {
    ChkError e;
    e.kind = Kind::BadDimension;
    e.width = width;
    e.height = height;
    return e;
}

std::string ChkError::text() const {
    switch (kind) {
    case Kind::Missing:
        return "scenario is missing the " + section + " section";
    case Kind::Truncated:
        return "scenario section " + section + " is truncated: expected " + std::to_string(expected) +
               " bytes, got " + std::to_string(actual);
    case Kind::BadDimension:
        return "scenario has an invalid size " + std::to_string(width) + "x" + std::to_string(height);
    }
    // Reached only when kind holds a value outside the enumeration.
    return {};
}

// Gathers spans first and decodes afterwards. The walk fills the record, a scan settles ERA and
// DIM, and the size from DIM gives the area by which the second scan and the MTXM check judge the
// rest. After that check nothing fails: other sections that are absent or malformed leave
// defaults, empty lists or absent tables.
std::expected<Scenario, ChkError> Scenario::parse(ByteSpan in) {
    Record rec;
    if (in.size() >= 8) {
        walk(in, rec);
        // These two are scanned for even when the walk found them, and the first usable match
        // takes precedence. Without a match the walk's entry stays. Neither rule uses the area,
        // which is not known yet, hence the 0.
        const Want always[] = {{ERA, era_usable}, {DIM, dim_usable}};
        scan(in, rec, always, 0);
    }

    if (!rec[DIM]) return std::unexpected(ChkError::missing("DIM"));
    // An entry left by the walk has not passed dim_usable, so its size and values are checked
    // again here. One longer than 4 bytes is accepted by its first four.
    if (rec[DIM]->size() < 4) return std::unexpected(ChkError::truncated("DIM", 4, rec[DIM]->size()));
    const std::uint32_t width = u16_at(*rec[DIM], 0), height = u16_at(*rec[DIM], 2);
    if (width < 1 || width > 256 || height < 1 || height > 256)
        return std::unexpected(ChkError::bad_dimension(width, height));
    // At most 256 x 256 = 65536, so the sizes computed from it below cannot overflow.
    const std::size_t area = std::size_t{width} * height;

    // Only sections that are absent or unusable are looked for.
    auto shorter = [&](Sec s, std::size_t n) { return !rec[s] || rec[s]->size() < n; };
    // When the scan finds no usable replacement, the walk's entry remains and is decoded as far as
    // it goes, except that a short MTXM is an error.
    std::vector<Want> wants;
    if (shorter(MTXM, 2 * area)) wants.push_back({MTXM, mtxm_usable});
    if (shorter(MASK, area)) wants.push_back({MASK, mask_usable});
    if (shorter(OWNR, 12)) wants.push_back({OWNR, slot_bytes_usable});
    if (shorter(SIDE, 12)) wants.push_back({SIDE, slot_bytes_usable});
    if (!rec[UPRP] || rec[UPRP]->size() != 1280) wants.push_back({UPRP, uprp_usable});
    if (!rec[UNIT] || rec[UNIT]->size() % 36 != 0) wants.push_back({UNIT, unit_usable});  // empty is usable
    if (!rec[MRGN] || rec[MRGN]->size() % 20 != 0) wants.push_back({MRGN, mrgn_usable});
    // Unlike UNIT and MRGN, an empty TRIG is looked for again.
    if (!rec[TRIG] || !nonzero_multiple(rec[TRIG]->size(), 2400)) wants.push_back({TRIG, trig_usable});
    if (shorter(STR, 2)) wants.push_back({STR, str_usable});
    scan(in, rec, wants, area);

    if (!rec[MTXM]) return std::unexpected(ChkError::missing("MTXM"));
    if (rec[MTXM]->size() < 2 * area)
        return std::unexpected(ChkError::truncated("MTXM", 2 * area, rec[MTXM]->size()));

    Scenario s;
    s.width = width;
    s.height = height;
    {
        // The size check above covers every read here; tile data beyond the area is ignored.
        ByteReader r(*rec[MTXM]);
        s.tiles.resize(area);
        for (auto& t : s.tiles) t = *r.u16le();
    }
    // Filled first, so that tiles beyond a short MASK keep 0xFF.
    s.mask.assign(area, 0xFF);
    if (rec[MASK]) std::copy_n(rec[MASK]->begin(), std::min(area, rec[MASK]->size()), s.mask.begin());
    // Only the low three bits of the first byte count, so a stored 9 becomes tileset 1.
    if (rec[ERA] && rec[ERA]->size() >= 2) s.tileset = (*rec[ERA])[0] & 7;
    // Without a usable VER the version stays 0, which ScenarioRules::from_scenario does not treat
    // as classic.
    if (rec[VER] && rec[VER]->size() >= 2) s.version = u16_at(*rec[VER], 0);
    copy_prefix(s.owners, rec[OWNR]);
    copy_prefix(s.sides, rec[SIDE]);
    // Eight force numbers at 0, four 16-bit names at 8 and four flag bytes at 16. Each loop stops
    // where the data does: an 11-byte section gives all forces, the first name and no flags.
    if (const auto& f = rec[FORC]) {
        // Clamped to 3, so that the value can index the four force names and flags.
        for (std::size_t i = 0; i < 8 && i < f->size(); ++i) s.forces[i] = std::min<std::uint8_t>((*f)[i], 3);
        for (std::size_t i = 0; i < 4 && 8 + 2 * i + 2 <= f->size(); ++i) s.force_names[i] = u16_at(*f, 8 + 2 * i);
        for (std::size_t i = 0; i < 4 && 16 + i < f->size(); ++i) s.force_flags[i] = (*f)[16 + i];
    }
    s.units = records<MapUnit>(rec[UNIT], 36, decode_unit);
    s.sprites = records<MapSprite>(rec[THG2], 10, decode_sprite);
    s.locations = records<MapLocation>(rec[MRGN], 20, decode_location);
    s.unit_properties = records<UnitProperties>(rec[UPRP], 20, decode_properties);
    // An STRx section alone decides the table, even when it is unusable.
    if (rec[STRx])
        s.strings = decode_strings(*rec[STRx], true);
    else if (rec[STR])
        s.strings = decode_strings(*rec[STR], false);
    if (rec[TRIG]) s.triggers.assign(rec[TRIG]->begin(), rec[TRIG]->end());
    if (rec[MBRF]) s.briefing_triggers.assign(rec[MBRF]->begin(), rec[MBRF]->end());
    if (rec[SPRP] && rec[SPRP]->size() >= 4) {
        s.title_string = u16_at(*rec[SPRP], 0);
        s.description_string = u16_at(*rec[SPRP], 2);
    }
    // Absent sections and data refused by the decoder both come out as an empty optional, which is
    // what lets from_scenario fall back from an extended table to the classic one.
    auto opt = [&](Sec sec, auto decode) -> decltype(decode(ByteSpan{})) {
        if (!rec[sec]) return std::nullopt;
        return decode(*rec[sec]);
    };
    // The number passed here and below selects the form: the classic sections use 100 weapons, 24
    // techs and 46 upgrades, the extended ones 130, 44 and 61.
    s.unit_settings = opt(UNIS, [](ByteSpan d) { return UnitSettings::parse(d, 100); });
    s.unit_settings_ex = opt(UNIx, [](ByteSpan d) { return UnitSettings::parse(d, 130); });
    s.upgrade_settings = opt(UPGS, [](ByteSpan d) { return detail::parse_upgrade_settings(d, false); });
    s.upgrade_settings_ex = opt(UPGx, [](ByteSpan d) { return detail::parse_upgrade_settings(d, true); });
    s.tech_settings = opt(TECS, [](ByteSpan d) { return detail::parse_tech_settings(d, false); });
    s.tech_settings_ex = opt(TECx, [](ByteSpan d) { return detail::parse_tech_settings(d, true); });
    s.unit_availability = opt(PUNI, detail::parse_unit_availability);
    s.tech_restrictions = opt(PTEC, [](ByteSpan d) { return TechRestrictions::parse(d, 24); });
    s.tech_restrictions_ex = opt(PTEx, [](ByteSpan d) { return TechRestrictions::parse(d, 44); });
    s.upgrade_restrictions = opt(UPGR, [](ByteSpan d) { return UpgradeRestrictions::parse(d, 46); });
    s.upgrade_restrictions_ex = opt(PUPx, [](ByteSpan d) { return UpgradeRestrictions::parse(d, 61); });
    return s;
}

}  // namespace vornakel::map
