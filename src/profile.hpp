// The player's settings: the 50 keys stored in the profile file as (key, f32) pairs, each read
// through a clamp so that no stored value can leave its setting's range.
//
//     profile::GameOptions o;                 // the defaults of a new store
//     o.set_pair("game_speed", 5.0f);         // kept at 3.0
//     for (auto [key, value] : o.pairs()) write(key, value);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/bytes.hpp"

namespace vornakel::profile {

struct GameOptions {
    float game_speed = 1.0f;
    float key_scroll = 0.5f;
    float mouse_scroll = 0.5f;
    float mouse_sensitivity = 0.5f;
    float music_volume = 0.25f;
    float sfx_volume = 0.5f;
    bool music_enabled = true;
    bool sfx_enabled = true;
    bool use_mouse_sensitivity = true;
    bool mouse_scaling = false;
    bool hardware_cursor = true;
    bool unit_speech = true;
    bool unit_acks = true;
    bool sound_background = true;
    bool building_sounds = true;
    bool cinematic_subtitles = true;
    bool original_voice_overs = false;
    bool original_release_campaign = false;
    bool video_fps_cap = true;
    bool video_vsync = true;
    bool video_hd = true;
    bool video_environment = true;
    bool video_lighting = true;
    bool video_smooth_turning = true;
    bool video_shadow_stacking = true;
    bool video_pillarbox = false;
    float video_fps_limit = 1.0f;
    float video_sd_filter = 1.0f;
    bool apm_display = false;
    bool apm_alert = false;
    float apm_threshold = 60.0f;
    bool apm_color_text = false;
    bool apm_play_sound = false;
    bool game_timer = false;
    bool game_color_cycling = true;
    bool game_language_filter = true;
    bool game_bonus_skins = true;
    std::uint8_t game_unit_skin = 0;
    std::uint8_t game_console_skin = 0;
    std::uint8_t game_announcer = 0;
    bool game_friend_notifications = true;
    bool show_fps = false;
    bool show_turn_rate = false;
    std::uint8_t portraits = 0;
    std::uint8_t minimap_position = 0;
    bool network_prefer_6112 = false;
    std::uint8_t network_latency = 0;
    bool fog = true;
    bool subtitles = true;
    bool tips_at_startup = true;

    // Sets the one setting the key names (compared byte for byte). A value that is not finite and
    // a key that is not one of the 50 change nothing; every other value is clamped, never refused.
    void set_pair(std::string_view key, float x);

    // The 50 pairs in file order: f32 settings as they are, choices as their number, switches as
    // 1.0 or 0.0.
    std::array<std::pair<std::string_view, float>, 50> pairs() const;
    // The pairs as stored: u8 key length, key bytes, f32 value.
    void write_pairs(ByteWriter& w) const;

    bool operator==(const GameOptions&) const = default;
};

enum class OptionKind : std::uint8_t { F32, Choice, Switch };

// One settings key and its read rule: an F32 value is kept between `low` and `high`; a Choice is
// kept between 0 and `high` and cut toward zero; a Switch is on for any value but 0.
struct OptionKey {
    std::string_view key;
    OptionKind kind = OptionKind::Switch;
    float low = 0, high = 0;
    float GameOptions::*f32 = nullptr;
    std::uint8_t GameOptions::*choice = nullptr;
    bool GameOptions::*on = nullptr;
};

inline constexpr std::size_t OPTION_COUNT = 50;
// In file order.
extern const std::array<OptionKey, OPTION_COUNT> OPTION_KEYS;

}  // namespace vornakel::profile
