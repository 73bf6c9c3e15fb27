// Unit voices and announcer lines: the voices folder of the asset cache, the sound-effect table
// that names the clips, and the clips loaded so far.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "audio.hpp"
#include "sfx.hpp"

namespace vornakel {

struct VoiceBank {
    std::filesystem::path root;  // the voices folder
    SfxTable table;
    // By sound id; a clip that failed to load stays cached as absent.
    std::map<std::uint16_t, std::optional<Samples>> clips;
    std::uint8_t announcer = 0;  // announcer pack, 0 none, 1..5
    bool classic = false;        // the classic sound variants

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
};

}  // namespace vornakel
