/*
 * Finds which sounds belong to a unit type and clip kind, and turns a sound id into mono samples.
 * The free functions match table entries by folder and by a short code in the file name, without
 * touching the disk. VoiceBank puts two caches over them: ids keeps the scanned lists, and clip
 * takes the paths from candidates, reads the first readable one and keeps the outcome, failures
 * included. The clip cache is keyed by sound id alone, so a change of announcer or classic has to
 * go through the setters, which empty it.
 */
#include "voice.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

#include "core/ascii.hpp"
#include "core/files.hpp"

namespace vornakel::voice {

namespace {

// The range includes both ends. The folder must be lower-case "race/unit", because voice_ids cuts
// it at its slash and equals_lowered lowers just the table entry's side.
struct FolderRow {
    std::uint16_t first, last;
    std::string_view folder;
};

// The ranges do not overlap, so row order does not affect the lookup. Types in a gap, such as 10
// or 48, have no voice, while several types may share a folder: 36, 59 and 97 all give "vare/egg".
constexpr FolderRow FOLDERS[] = {
    {0, 0, "veveda/marine"},       {1, 1, "veveda/ghost"},          {2, 2, "veveda/vulture"},
    {3, 4, "veveda/goliath"},      {5, 6, "veveda/tank"},           {7, 7, "veveda/fab"},
    {8, 8, "veveda/phoenix"},      {9, 9, "veveda/vessel"},         {11, 11, "veveda/dropship"},
    {12, 12, "veveda/battle"},     {30, 31, "veveda/tank"},         {32, 32, "veveda/torcher"},
    {34, 34, "veveda/medic"},      {35, 35, "vare/larva"},          {36, 36, "vare/egg"},
    {37, 37, "vare/skitter"},      {38, 38, "vare/hydra"},          {39, 39, "vare/ultra"},
    {40, 40, "vare/spawnling"},    {41, 41, "vare/drone"},          {42, 42, "vare/overlord"},
    {43, 43, "vare/mutalid"},      {44, 44, "vare/guardian"},       {45, 45, "vare/queen"},
    {46, 46, "vare/defiler"},      {47, 47, "vare/bugguy"},         {59, 59, "vare/egg"},
    {60, 60, "vedadod/corsair"},   {61, 61, "vedadod/darkadept"},   {62, 62, "vare/devourer"},
    {63, 63, "vedadod/davatar"},   {64, 64, "vedadod/probe"},       {65, 65, "vedadod/vanguard"},
    {66, 66, "vedadod/strider"},   {67, 67, "vedadod/adept"},       {68, 68, "vedadod/avatar"},
    {69, 69, "vedadod/shuttle"},   {70, 70, "vedadod/scout"},       {71, 71, "vedadod/arbiter"},
    {72, 72, "vedadod/carrier"},   {73, 73, "vedadod/intercep"},    {83, 83, "vedadod/trilobyte"},
    {84, 84, "vedadod/witness"},   {97, 97, "vare/egg"},            {103, 103, "vare/lurker"},
    {106, 129, "veveda/bldg"},     {130, 153, "vare/bldg"},         {154, 175, "vedadod/bldg"},
};

// Pack number minus one is the index, so reordering the names would change what a stored pack
// number plays.
constexpr std::array<std::string_view, 5> ANNOUNCERS = {"Tovrin", "Pallek", "Sorvat", "quabvaskobrel", "suri"};

struct KindCodes {
    VoiceKind kind;
    std::array<std::string_view, 5> codes;  // empty ones unused
};

// In the order they are tested: the first kind with a code in the name wins.
constexpr KindCodes KINDS[] = {
    {VoiceKind::Ready, {"rdy"}},
    {VoiceKind::What, {"wht"}},
    {VoiceKind::Pissed, {"pss"}},
    {VoiceKind::Yes, {"yes"}},
    {VoiceKind::Death, {"dth", "die"}},
    {VoiceKind::Attack, {"atk", "att", "fir", "min"}},
    {VoiceKind::Hit, {"hit"}},
    {VoiceKind::Special, {"rag", "clo", "sti", "las", "lkd"}},
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// `part` equals the lower-case `want` once its ASCII capitals are lowered.
bool equals_lowered(std::string_view part, std::string_view want) {
    // The length check also keeps want[i] in range in the loop below.
    if (part.size() != want.size())
        return false;
    for (std::size_t i = 0; i < part.size(); ++i)
        if (ascii_to_lower(part[i]) != want[i])
            return false;
    return true;
}

// The kind of a table entry for the folder "race/unit"; none when the entry is not one of its
// voices. Reads the entry as cache_path would write it, without making the copy.
std::optional<VoiceKind> entry_kind(std::string_view entry, std::string_view race, std::string_view unit) {
    // For "Vare\Drone\ZDrDth00.wav" a is 4 and b is 10, the name starts at 11, and "dth" in it
    // gives Death.
    const std::size_t a = entry.find_first_of("/\\");
    if (a == std::string_view::npos || !equals_lowered(entry.substr(0, a), race))
        return std::nullopt;
    const std::size_t b = entry.find_first_of("/\\", a + 1);
    if (b == std::string_view::npos || !equals_lowered(entry.substr(a + 1, b - a - 1), unit))
        return std::nullopt;
    std::size_t last = entry.size();
    // Searching from the end ignores deeper subfolders. The separator at b stops the loop at b + 1
    // at the latest, so an entry that ends there has an empty name and no kind.
    while (last > b && !is_separator(entry[last - 1]))
        --last;
    return kind_of_name(entry.substr(last));
}

}  // namespace

std::optional<std::string_view> voice_folder(std::uint16_t unit_type) {
    for (const FolderRow& r : FOLDERS)
        if (unit_type >= r.first && unit_type <= r.last)
            return r.folder;
    return std::nullopt;
}

std::optional<std::string_view> announcer_folder(std::uint8_t pack) {
    // Pack 0 has to be turned away before the subtraction, which would otherwise give index -1.
    if (pack < 1 || pack > ANNOUNCERS.size())
        return std::nullopt;
    return ANNOUNCERS[pack - 1];
}

std::optional<VoiceKind> kind_of_name(std::string_view file_name) {
    std::string name(file_name.substr(0, file_name.find('.')));
    for (char& c : name)
        c = ascii_to_lower(c);
    // A code may sit anywhere in the name, and table order decides: a name with both "pss" and
    // "yes" is Pissed. Empty slots are skipped because an empty string is found in every name.
    for (const KindCodes& k : KINDS)
        for (std::string_view code : k.codes)
            if (!code.empty() && name.find(code) != std::string::npos)
                return k.kind;
    return std::nullopt;
}

std::vector<std::uint16_t> voice_ids(const SfxTable& table, std::uint16_t unit_type, std::uint8_t kind) {
    std::vector<std::uint16_t> out;
    const std::optional<std::string_view> folder = voice_folder(unit_type);
    if (!folder)
        return out;
    const std::size_t slash = folder->find('/');
    const std::string_view race = folder->substr(0, slash), unit = folder->substr(slash + 1);
    // The table holds at most SFX_TABLE_MAX (8192) entries, so every index fits a sound id.
    for (std::size_t i = 0; i < table.entries.size() && i <= 0xFFFF; ++i) {
        // The kind is compared as a number, so a value outside VoiceKind matches nothing and gives
        // an empty list.
        const std::optional<VoiceKind> k = entry_kind(table.entries[i], race, unit);
        if (k && static_cast<std::uint8_t>(*k) == kind)
            out.push_back(static_cast<std::uint16_t>(i));
    }
    return out;
}

// A leading, doubled or trailing slash yields an empty part, as does an empty path. The leading
// one matters most: joining an absolute path to root would discard root.
bool path_stays_inside(std::string_view cache_path) {
    std::size_t from = 0;
    while (true) {
        const std::size_t to = cache_path.find('/', from);
        const std::string_view part = cache_path.substr(from, to == std::string_view::npos ? to : to - from);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (to == std::string_view::npos)
            return true;
        from = to + 1;
    }
}

}  // namespace vornakel::voice

namespace vornakel {

// The reference outlives later calls, since std::map does not move its nodes on insertion. Neither
// setter clears this index: the ids depend on the table, not on the pack or the variant.
const std::vector<std::uint16_t>& VoiceBank::ids(std::uint16_t unit_type, VoiceKind kind) {
    const auto key = std::pair{unit_type, kind};
    auto it = id_index.find(key);
    if (it == id_index.end())
        it = id_index.emplace(key, voice::voice_ids(table, unit_type, static_cast<std::uint8_t>(kind))).first;
    return it->second;
}

std::vector<std::filesystem::path> VoiceBank::candidates(std::uint16_t id) const {
    std::vector<std::filesystem::path> out;
    const std::optional<std::string> path = table.cache_path(id);
    // This check must come before the first join with root.
    if (!path || !voice::path_stays_inside(*path))
        return out;
    // A pack replaces advisor lines alone and keeps just the file name: with pack 5,
    // "veveda/advisor/x.wav" becomes "qml/announcers/suri/x.wav".
    if (const auto pack = voice::announcer_folder(announcer); pack && path->find("/advisor/") != std::string::npos) {
        const std::string_view file = std::string_view(*path).substr(path->rfind('/') + 1);
        out.push_back(root / fmt::format("qml/announcers/{}/{}", *pack, file));
    }
    if (classic)
        out.push_back(root / "sd" / *path);
    out.push_back(root / *path);
    return out;
}

std::optional<Samples> VoiceBank::clip(std::uint16_t id) {
    if (const auto it = clips.find(id); it != clips.end())
        return it->second;
    std::optional<Samples> result;
    for (const std::filesystem::path& p : candidates(id)) {
        // A missing file, a folder, a FIFO or an oversized file is not readable: the next one is.
        const auto bytes = read_file(p, VOICE_FILE_CAP);
        if (!bytes)
            continue;
        // When parsing fails the result stays empty and the loop still ends, so a broken variant
        // does not fall back to the default file.
        if (const auto wav = Wav::parse(*bytes))
            result = wav->to_mono_44k();
        break;
    }
    // Absent results are stored too, so a missing clip costs one round of file reads until a
    // setter empties the cache.
    clips.emplace(id, result);
    return result;
}

}  // namespace vornakel
