// The scenario archives below an installation's "Maps" folder, their scenario files and sounds.
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <system_error>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "map.hpp"
#include "mpq.hpp"
#include "transmission.hpp"

namespace vornakel::retail {

namespace {

// Decodes each sequence to its code point, because the byte patterns alone would let some bad
// forms through. An empty string counts as valid.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<std::uint8_t>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            // Lead bytes 0xC0 and 0xC1 could only encode values below 0x80, so starting at 0xC2
            // rules out overlong two-byte forms here and the range test below needs only lengths 3
            // and 4.
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        // Must come before the loop below, which reads s[i + 1] to s[i + len - 1] without a bounds
        // check.
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto c = static_cast<std::uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82, then
            // 0x20AC.
            cp = cp << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Declared early because walk_maps and walk_entries call each other, one level of folders per
// round.
void walk_entries(const std::filesystem::path& folder, const std::filesystem::path& rel,
                  std::vector<RetailMap>& out, std::vector<std::pair<dev_t, ino_t>>& open);

// The text after the last "." of a file name, unless that "." starts the name.
std::optional<std::string_view> extension_of(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

// Folders on the current walk path, by device and inode: a link back to one of them would loop.
using FolderIds = std::vector<std::pair<dev_t, ino_t>>;

// Guards one folder against loops and leaves the listing to walk_entries. Only folders on the
// current path are held in `open`, so a folder reached through two sibling links is listed under
// both names, while a link to its own ancestor is skipped.
void walk_maps(const std::filesystem::path& folder, const std::filesystem::path& rel,
               std::vector<RetailMap>& out, FolderIds& open) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        auto id = std::pair(st.st_dev, st.st_ino);
        if (std::find(open.begin(), open.end(), id) != open.end())
            return;
        open.push_back(id);
    } else {
        // A placeholder keeps the pop_back below balanced when the folder cannot be examined.
        open.emplace_back(0, 0);
    }
    walk_entries(folder, rel, out, open);
    open.pop_back();
}

void walk_entries(const std::filesystem::path& folder, const std::filesystem::path& rel,
                  std::vector<RetailMap>& out, FolderIds& open) {
    std::error_code ec;
    // A folder that cannot be opened adds nothing and stops nothing else, so an installation
    // without "Maps" gives an empty list.
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        std::filesystem::path name = it->path().filename();
        std::filesystem::path path = folder / name;
        std::error_code sec;
        // Links are followed; an entry whose metadata cannot be read counts as a file.
        if (std::filesystem::is_directory(std::filesystem::status(path, sec)) && !sec) {
            walk_maps(path, rel / name, out, open);
            continue;
        }
        const std::string& file = name.native();
        auto ext = extension_of(file);
        if (!ext || !valid_utf8(*ext))
            continue;
        // The case is folded for the comparison only, so "A.QMM" is accepted and keeps its
        // spelling in the paths.
        std::string e = ascii_lowered(*ext);
        if (e != "qmm" && e != "qmx")
            continue;
        std::string stem = file.substr(0, file.size() - ext->size() - 1);
        // The title is the file name without its extension, or "map" when those bytes are not
        // UTF-8. The paths keep the original bytes, so the file can still be opened.
        out.push_back({path, rel / name, valid_utf8(stem) ? stem : std::string("map")});
    }
}

// Component by component, each by its bytes: a folder "a" sorts before a file "a.qmm".
bool rel_path_less(const RetailMap& x, const RetailMap& y) {
    // Comparing whole path strings would put "a.qmm" before "a/z.qmm", since "." is below "/". By
    // components, "a" is a prefix of "a.qmm" and comes first.
    auto xi = x.rel_path.begin(), yi = y.rel_path.begin();
    for (; xi != x.rel_path.end() && yi != y.rel_path.end(); ++xi, ++yi) {
        int c = xi->native().compare(yi->native());
        if (c != 0)
            return c < 0;
    }
    // With all shared components equal, the shorter path is less. Equal paths give false, as
    // std::sort requires.
    return xi == x.rel_path.end() && yi != y.rel_path.end();
}

}  // namespace

std::vector<RetailMap> list_maps(const std::filesystem::path& install_root) {
    std::vector<RetailMap> out;
    FolderIds open;
    // The relative path starts empty, so the results are relative to "Maps" and do not contain it.
    walk_maps(install_root / "Maps", {}, out, open);
    // Relative paths of one walk are all distinct, so a plain sort is as stable as any.
    std::sort(out.begin(), out.end(), rel_path_less);
    return out;
}

// Works on an archive that is already open; `path` only names it in the message. Whatever makes
// the read fail, the caller gets a Missing error.
RetailResult<Bytes> scenario_of(const MpqArchive& archive, const std::filesystem::path& path) {
    auto chk = archive.read_file("queledit\\scenario.chk");
    if (!chk)
        return std::unexpected(RetailError::missing(fmt::format("{}: scenario.chk", path.string())));
    return std::move(*chk);
}

RetailResult<Bytes> read_map(const std::filesystem::path& archive) {
    auto a = MpqArchive::open(archive);
    // An archive that does not open passes its own error on, unlike a failed scenario read, which
    // scenario_of turns into Missing.
    if (!a)
        return std::unexpected(a.error());
    return scenario_of(*a, archive);
}

// Collects the sounds in the order the strings first name them. Strings that are not .wav names
// and files that cannot be read are skipped without an error.
std::vector<MapSound> sounds_named_in(const MpqArchive& archive, const std::vector<std::string>& strings) {
    std::vector<MapSound> out;
    for (const std::string& s : strings) {
        std::string_view trimmed = transmission::trim_white_space(s);
        if (trimmed.size() < 4 || !ascii_lowered(trimmed).ends_with(".wav"))
            continue;
        auto stem = transmission::wav_stem(s);
        if (!stem)
            continue;
        std::string name = *stem + ".wav";
        // Only sounds already read count as duplicates, so after a failed read a later string with
        // the same stem gets another try.
        if (std::any_of(out.begin(), out.end(), [&](const MapSound& m) { return m.name == name; }))
            continue;
        // The lookup uses the trimmed string as written in the map, while the result is stored
        // under the name built from the stem.
        auto data = archive.read_file(trimmed);
        if (data)
            out.push_back({std::move(name), std::move(*data)});
    }
    return out;
}

std::vector<MapSound> map_sounds_for_strings(const std::filesystem::path& archive,
                                             const std::vector<std::string>& strings) {
    auto a = MpqArchive::open(archive);
    // The caller cannot tell an archive that does not open from one without matching sounds.
    if (!a)
        return {};
    return sounds_named_in(*a, strings);
}

// For callers that hold the archive open already; map_sounds takes a path and opens it itself.
std::vector<MapSound> map_sounds_in(const MpqArchive& archive, ByteSpan scenario) {
    auto parsed = map::Scenario::parse(scenario);
    if (!parsed)
        return {};
    return sounds_named_in(archive, parsed->strings);
}

std::vector<MapSound> map_sounds(const std::filesystem::path& archive, ByteSpan scenario) {
    // Parsing comes first, so the archive is not opened for a scenario that does not parse.
    auto parsed = map::Scenario::parse(scenario);
    if (!parsed)
        return {};
    return map_sounds_for_strings(archive, parsed->strings);
}

}  // namespace vornakel::retail

namespace vornakel {

std::vector<RetailMap> RetailInstall::maps() const { return retail::list_maps(root); }

// The installation's root plays no part here: the archive path is used as given.
RetailResult<Bytes> RetailInstall::read_map(const std::filesystem::path& archive) const {
    return retail::read_map(archive);
}

std::vector<MapSound> RetailInstall::map_sounds(const std::filesystem::path& archive,
                                                ByteSpan scenario) const {
    return retail::map_sounds(archive, scenario);
}

}  // namespace vornakel
