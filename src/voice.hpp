// Unit voices and announcer lines: the voices folder of the asset cache, the sound-effect table
// that names the clips, and the clips loaded so far.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "audio.hpp"
#include "sfx.hpp"

namespace vornakel {

// What a clip is for, found from its file name.
enum class VoiceKind : std::uint8_t { Ready = 0, What = 1, Pissed = 2, Yes = 3, Death = 4, Attack = 5, Hit = 6, Special = 7 };

// Voice clips are a few seconds long; a file past this is not a voice.
inline constexpr std::uint64_t VOICE_FILE_CAP = std::uint64_t{64} << 20;

namespace voice {

// "race/unit" below the voices folder for a unit type; none for a unit without a voice.
std::optional<std::string_view> voice_folder(std::uint16_t unit_type);
// The folder of announcer pack 1..5 below "qml/announcers"; none for any other pack.
std::optional<std::string_view> announcer_folder(std::uint8_t pack);
// The kind of a file name (the part before its first '.', any case); none for no code.
std::optional<VoiceKind> kind_of_name(std::string_view file_name);
// The sound ids of the unit type's clips of `kind`, in table order; every call scans the table.
std::vector<std::uint16_t> voice_ids(const SfxTable& table, std::uint16_t unit_type, std::uint8_t kind);
// Whether a table path stays inside the folder it is read from: no empty, ".", ".." or absolute
// component.
bool path_stays_inside(std::string_view cache_path);

}  // namespace voice

struct VoiceBank {
    std::filesystem::path root;  // the voices folder
    SfxTable table;
    // By sound id; a clip that failed to load stays cached as absent.
    std::map<std::uint16_t, std::optional<Samples>> clips;
    std::uint8_t announcer = 0;  // announcer pack, 0 none, 1..5
    bool classic = false;        // the classic sound variants
    // The lists voice_ids gave so far, by unit type and kind.
    std::map<std::pair<std::uint16_t, VoiceKind>, std::vector<std::uint16_t>> id_index;

    // Owns the table; no clip is loaded yet.
    VoiceBank(std::filesystem::path voices_folder, SfxTable sfx_table)
        : root(std::move(voices_folder)), table(std::move(sfx_table)) {}

    // Another pack drops the clips loaded so far, which may hold the old pack's lines.
    void set_announcer(std::uint8_t pack) {
        if (pack == announcer)
            return;
        announcer = pack;
        clips.clear();
    }
    // The same for the classic variants.
    void set_classic(bool flag) {
        if (flag == classic)
            return;
        classic = flag;
        clips.clear();
    }

    // voice::voice_ids over `table`, each (unit type, kind) scanned once; the table stays as the
    // bank was built with it.
    const std::vector<std::uint16_t>& ids(std::uint16_t unit_type, VoiceKind kind);

    // The files tried for sound `id`, in order: the announcer pack's line, the classic variant,
    // the default; none for an unknown id or a path that would leave the voices folder.
    std::vector<std::filesystem::path> candidates(std::uint16_t id) const;
    // Sound `id` as mono 44.1 kHz samples, a copy of the cached result. The first candidate that
    // reads as a regular file decides: when it does not decode, the clip is absent.
    std::optional<Samples> clip(std::uint16_t id);
};

}  // namespace vornakel
