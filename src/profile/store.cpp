// The profile store: name rules, creation, the profile file as written and as read, the legacy
// progress file, and what start-up does with both.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "core/ascii.hpp"
#include "core/files.hpp"
#include "core/result.hpp"
#include "core/sealed.hpp"
#include "core/utf8.hpp"
#include "profile.hpp"

namespace vornakel::profile {

namespace {

// Covers the C0 controls, DEL and the C1 controls (0x80 to 0x9F).
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// These are the nine printable characters that Windows refuses in file names.
bool is_forbidden(char32_t c) {
    constexpr std::u32string_view FORBIDDEN = U"\"*/:<>?\\|";
    return FORBIDDEN.find(c) != std::u32string_view::npos;
}


// Stands in the file's selection field for "none"; from_bytes() must test for it before the range
// check, which would reject it.
constexpr std::uint16_t NO_SELECTION = 0xFFFF;
// Written in one byte ahead of the counters, which lets a reader step over a number of counters
// other than its own.
constexpr std::uint8_t COUNTERS_WRITTEN = ProfileStats::COUNT;

}  // namespace

// The limit is spelled out in the TooLong text, so it must be kept in step with MAX_NAME_BYTES by
// hand.
std::string_view error_text(ProfileError e) {
    switch (e) {
    case ProfileError::Empty: return "the name is empty";
    case ProfileError::TooLong: return "the name is longer than 24 bytes";
    case ProfileError::Invalid: return "the name holds a character a player ID cannot have";
    case ProfileError::Exists: return "the name is taken";
    case ProfileError::Full: return "no room for another player ID";
    }
    return "invalid name";
}

std::string_view error_text(ProfileFileError e) {
    switch (e) {
    case ProfileFileError::Size: return "wrong size";
    case ProfileFileError::Digest: return "damaged (digest mismatch)";
    case ProfileFileError::Magic: return "not a profile file";
    case ProfileFileError::Version: return "unsupported version";
    case ProfileFileError::ProfileCount: return "too many entries";
    case ProfileFileError::Truncated: return "cut short";
    case ProfileFileError::BadName: return "invalid name";
    case ProfileFileError::DuplicateName: return "duplicate name";
    case ProfileFileError::Selection: return "selection out of range";
    case ProfileFileError::SettingsCount: return "too many settings";
    case ProfileFileError::BadKey: return "invalid settings key";
    case ProfileFileError::TrailingBytes: return "bytes after the last setting";
    }
    return "malformed";
}

// One pass over the characters gathers the flags, and the tests after it set which error is
// reported when several apply: blank, then too long, then invalid. An overlong name with a slash
// gives TooLong, and " a" gives Invalid.
std::expected<void, ProfileError> validate_name(std::string_view name) {
    // blank starts true, so an empty name, for which the loop doesn't run, is reported as Empty.
    bool blank = true, white_at_start = false, white_at_end = false, bad = false;
    for (std::size_t pos = 0; pos < name.size();) {
        const auto c = utf8_at(name, pos);
        const bool white = c && is_white_space(c->code);
        if (pos == 0)
            white_at_start = white;
        // Overwritten for each character, so after the loop it tells about the last one.
        white_at_end = white;
        blank = blank && white;
        bad = bad || !c || is_control(c->code) || is_forbidden(c->code);
        // A byte that doesn't decode has no size; stepping over one byte keeps the loop moving.
        pos += c ? c->size : 1;
    }
    if (blank)
        return std::unexpected(ProfileError::Empty);
    if (name.size() > MAX_NAME_BYTES)
        return std::unexpected(ProfileError::TooLong);
    if (white_at_start || white_at_end || bad)
        return std::unexpected(ProfileError::Invalid);
    return {};
}

// This is the rule for uniqueness across the store: "Abc" and "ABC" are one name, while letters
// outside ASCII must match exactly.
bool same_name(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

// Characters that can't be taken are dropped without an error. A space is refused only at the
// start, because one at the end may still be followed by more text; validate_name() judges the
// finished name.
void NameEntry::push(char32_t c) {
    if (is_control(c) || is_forbidden(c) || (c == U' ' && text.empty()))
        return;
    std::string encoded;
    // Encoding into a separate string gives the size beforehand, so a character goes in whole or
    // not at all: with 22 bytes typed and a limit of 24, a 3-byte one is dropped.
    if (!append_utf8(encoded, c) || text.size() + encoded.size() > MAX_NAME_BYTES)
        return;
    text += encoded;
}

// Surplus values are ignored, and counters without a value keep what a new ProfileStats holds, so
// slices of other lengths are accepted.
ProfileStats ProfileStats::from_slice(std::span<const std::uint64_t> values) {
    ProfileStats s;
    std::copy_n(values.begin(), std::min(values.size(), s.counters.size()), s.counters.begin());
    return s;
}

ProfileStore ProfileStore::fresh(std::uint64_t now) {
    ProfileStore s;
    for (std::string_view name : FRESH_NAMES)
        (void)s.create(name, now);
    s.selected = 0;
    return s;
}

// The checks run in a fixed order, so a taken name in a full store gives Exists, not Full.
std::expected<std::size_t, ProfileError> ProfileStore::create(std::string_view name, std::uint64_t created) {
    if (auto valid = validate_name(name); !valid)
        return std::unexpected(valid.error());
    if (find(name))
        return std::unexpected(ProfileError::Exists);
    if (profiles.size() >= MAX_PROFILES)
        return std::unexpected(ProfileError::Full);
    // Growing the vector may move the profiles, so references taken earlier go stale. That is why
    // the result is an index.
    profiles.push_back(Profile{std::string(name), created, {}, {}});
    return profiles.size() - 1;
}

// At most one profile can match as long as additions go through create() or from_bytes(), which
// both refuse a name already present.
std::optional<std::size_t> ProfileStore::find(std::string_view name) const {
    for (std::size_t i = 0; i < profiles.size(); ++i)
        if (same_name(profiles[i].name, name))
            return i;
    return std::nullopt;
}

// Same order as `profiles`, so a position in this list is also a valid index for `selected`.
std::vector<std::string> ProfileStore::names() const {
    std::vector<std::string> out;
    out.reserve(profiles.size());
    for (const Profile& p : profiles)
        out.push_back(p.name);
    return out;
}

// The book's progress replaces what a profile had, even when it is lower, unlike the retail
// import. Names that create() refuses are skipped, and names differing only in ASCII case land on
// the same profile, where the later one wins.
void ProfileStore::merge_book(const ProgressBook& book, std::uint64_t now) {
    for (const auto& [name, progress] : book) {
        std::optional<std::size_t> i = find(name);
        if (!i) {
            auto made = create(name, now);
            if (!made)
                continue;
            i = *made;
        }
        profiles[*i].progress = progress;
    }
}

// Profiles with an invalid name or beyond the limit are left out, because from_bytes() would
// reject the whole file for one of them.
Bytes ProfileStore::to_bytes() const {
    std::vector<const Profile*> written;
    for (const Profile& p : profiles)
        if (written.size() < MAX_PROFILES && validate_name(p.name))
            written.push_back(&p);
    // Leaving profiles out shifts the indices, so the selected one is looked up again among those
    // written. With profile 0 left out, a selection of 2 is stored as 1; if the selected profile
    // itself is left out, the field stays at NO_SELECTION.
    std::uint16_t sel = NO_SELECTION;
    if (selected && *selected < profiles.size()) {
        const std::string& name = profiles[*selected].name;
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (written[i]->name == name) {
                sel = static_cast<std::uint16_t>(i);
                break;
            }
        }
    }
    ByteWriter w;
    // Only an estimate to avoid regrowth, with no effect on the bytes. It allows 40 per setting:
    // one for the length, four for the value and 35 for the key.
    w.reserve(8 + written.size() * (1 + MAX_NAME_BYTES + 8 + 12 + 1 + 8 * COUNTERS_WRITTEN) + 2 + 50 * 40);
    w.u16le(static_cast<std::uint16_t>(written.size()));
    w.u16le(sel);
    for (const Profile* p : written) {
        // One byte is enough, since validate_name() has already held the name to MAX_NAME_BYTES.
        w.u8(static_cast<std::uint8_t>(p->name.size()));
        w.bytes(p->name);
        w.u64le(p->created);
        for (std::uint16_t v : p->progress.next)
            w.u16le(v);
        w.u8(COUNTERS_WRITTEN);
        for (std::uint64_t v : p->stats.counters)
            w.u64le(v);
    }
    // write_pairs() stores no count of its own, so this must equal the number of pairs it writes
    // or reading fails.
    w.u16le(OPTION_COUNT);
    options.write_pairs(w);
    return seal(PROFILE_MAGIC, 1, w.data());
}

namespace {

// The remaining kinds leave the switch and are reported as a wrong size.
ProfileFileError sealed_error(SealedError e) {
    switch (e) {
    case SealedError::BadMagic: return ProfileFileError::Magic;
    case SealedError::BadVersion: return ProfileFileError::Version;
    case SealedError::BadDigest: return ProfileFileError::Digest;
    case SealedError::TooShort:
    case SealedError::TooLarge:
    case SealedError::Io: break;
    }
    return ProfileFileError::Size;
}

// The size limits come first, so a file outside them is reported as Size whatever its contents.
std::expected<SealedFile, ProfileFileError> open_sealed(ByteSpan file, std::string_view magic,
                                                        std::size_t min, std::size_t max) {
    if (file.size() < min || file.size() > max)
        return std::unexpected(ProfileFileError::Size);
    auto f = unseal(file, magic, 1, 1, max);
    if (!f)
        return std::unexpected(sealed_error(f.error()));
    return std::move(*f);
}

// The view shares the span's memory, so names that are kept must be copied into a std::string.
std::string_view as_text(ByteSpan b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

ProfileFileError truncated(EndOfData) { return ProfileFileError::Truncated; }

std::expected<Progress, ProfileFileError> read_progress(ByteReader& r) {
    Progress p;
    for (std::uint16_t& v : p.next)
        v = VK_TRY_MAP(r.u16le(), truncated);
    return p;
}

}  // namespace

// Reads the fields in exactly the order to_bytes() writes them, so the two must change together.
// It is all or nothing: the first error returns and drops the profiles read so far.
std::expected<ProfileStore, ProfileFileError> ProfileStore::from_bytes(ByteSpan file) {
    auto sealed = VK_TRY(open_sealed(file, PROFILE_MAGIC, PROFILE_FILE_MIN, PROFILE_FILE_MAX));
    ByteReader r(sealed.payload);
    const auto count = VK_TRY_MAP(r.u16le(), truncated);
    if (count > MAX_PROFILES)
        return std::unexpected(ProfileFileError::ProfileCount);
    const auto sel = VK_TRY_MAP(r.u16le(), truncated);
    ProfileStore store;
    for (std::size_t i = 0; i < count; ++i) {
        const auto name_len = VK_TRY_MAP(r.u8(), truncated);
        const auto name = VK_TRY_MAP(r.bytes(name_len), truncated);
        const auto created = VK_TRY_MAP(r.u64le(), truncated);
        auto progress = VK_TRY(read_progress(r));
        const auto counter_count = VK_TRY_MAP(r.u8(), truncated);
        // The count is a single byte, so 255 places are enough for any file. All the values are
        // read, even those from_slice() will ignore, because the next record starts after them.
        std::array<std::uint64_t, 255> counters{};
        for (std::size_t k = 0; k < counter_count; ++k) {
            const auto v = VK_TRY_MAP(r.u64le(), truncated);
            counters[k] = v;
        }
        // The name is judged only after its record has been read, so a record that is cut short
        // gives Truncated even if its name is bad too.
        const std::string_view text = as_text(name);
        if (!validate_name(text))
            return std::unexpected(ProfileFileError::BadName);
        if (store.find(text))
            return std::unexpected(ProfileFileError::DuplicateName);
        // Added directly instead of through create(), since the same rules were checked above with
        // this reader's own errors.
        store.profiles.push_back(Profile{std::string(text), created,
                                         ProfileStats::from_slice(std::span(counters).first(counter_count)),
                                         progress});
    }
    if (sel != NO_SELECTION) {
        // With 3 profiles, 2 is the last valid selection and 3 is refused.
        if (sel >= count)
            return std::unexpected(ProfileFileError::Selection);
        store.selected = sel;
    }
    // Settings that the file doesn't list keep the defaults of a new store.
    const auto settings = VK_TRY_MAP(r.u16le(), truncated);
    if (settings > MAX_SETTINGS)
        return std::unexpected(ProfileFileError::SettingsCount);
    for (std::size_t i = 0; i < settings; ++i) {
        const auto key_len = VK_TRY_MAP(r.u8(), truncated);
        if (key_len > MAX_KEY_BYTES)
            return std::unexpected(ProfileFileError::BadKey);
        const auto key = VK_TRY_MAP(r.bytes(key_len), truncated);
        if (!is_valid_utf8(as_text(key)))
            return std::unexpected(ProfileFileError::BadKey);
        const auto bits = VK_TRY_MAP(r.u32le(), truncated);
        // No range check is needed on the value here: set_pair() clamps it, and ignores unknown
        // keys and non-finite numbers.
        store.options.set_pair(as_text(key), std::bit_cast<float>(bits));
    }
    if (!r.at_end())
        return std::unexpected(ProfileFileError::TrailingBytes);
    return store;
}

// A legacy record has just a name and its progress, with no selection, creation time, counters or
// settings. Names need only be valid UTF-8 at this point; the full name rules apply when
// merge_book() creates the profiles.
std::expected<ProgressBook, ProfileFileError> read_progress_book(ByteSpan file) {
    auto sealed = VK_TRY(open_sealed(file, LEGACY_MAGIC, LEGACY_FILE_MIN, LEGACY_FILE_MAX));
    ByteReader r(sealed.payload);
    const auto count = VK_TRY_MAP(r.u16le(), truncated);
    if (count > MAX_PROFILES)
        return std::unexpected(ProfileFileError::ProfileCount);
    ProgressBook book;
    for (std::size_t i = 0; i < count; ++i) {
        const auto name_len = VK_TRY_MAP(r.u8(), truncated);
        const auto name = VK_TRY_MAP(r.bytes(name_len), truncated);
        auto progress = VK_TRY(read_progress(r));
        if (!is_valid_utf8(as_text(name)))
            return std::unexpected(ProfileFileError::BadName);
        // A repeated name is no error here; its last record wins.
        book.insert_or_assign(std::string(as_text(name)), progress);
    }
    if (!r.at_end())
        return std::unexpected(ProfileFileError::TrailingBytes);
    return book;
}

// Always ends with a store: the one in the file if it can be read, else a fresh one with legacy
// progress merged in. The legacy file is therefore not consulted once a profile file loads.
ProfileStore ProfileStore::load(const std::optional<std::filesystem::path>& file,
                                const std::optional<std::filesystem::path>& legacy, std::uint64_t now,
                                std::ostream& err) {
    std::error_code ec;
    // A missing file, or one whose status can't be read, goes on to the fresh store without a
    // message.
    if (file && std::filesystem::is_regular_file(*file, ec)) {
        std::string why;
        if (auto bytes = read_file(*file, PROFILE_FILE_MAX)) {
            auto store = from_bytes(*bytes);
            if (store)
                return std::move(*store);
            why = error_text(store.error());
        } else {
            why = bytes.error().kind == vornakel::FileError::Kind::TooLarge ? "too large" : bytes.error().detail;
        }
        // Kept aside: the first save of the fresh store would otherwise replace it for good.
        std::filesystem::path bad = *file;
        // Added to the full name, so "a.dat" becomes "a.dat.bad".
        bad += ".bad";
        // If the rename fails, the file stays where it was and start-up goes on; the message then
        // gives the system's reason.
        if (std::rename(file->c_str(), bad.c_str()) == 0)
            fmt::print(err, "profiles not read from {}: {}; the file is kept as {}\n", file->string(), why,
                       bad.string());
        else
            fmt::print(err, "profiles not read from {}: {}; cannot keep it as {}: {}\n", file->string(), why,
                       bad.string(), std::strerror(errno));
    }
    ProfileStore store = fresh(now);
    // Merged after the fresh names exist, so a legacy entry with one of those names updates that
    // profile. A legacy file that can't be read or parsed is passed over without a message.
    if (legacy) {
        if (auto bytes = read_file(*legacy, LEGACY_FILE_MAX))
            if (auto book = read_progress_book(*bytes))
                store.merge_book(*book, now);
    }
    return store;
}

}  // namespace vornakel::profile
