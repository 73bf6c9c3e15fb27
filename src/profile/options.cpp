// The settings keys in file order, their read rules and their encoding.
#include <algorithm>
#include <bit>
#include <cmath>

#include "profile.hpp"

namespace vornakel::profile {

namespace {

using O = GameOptions;

// Exactly one of the three member pointers is set, the one that matches the kind; set_pair() and
// pairs() pick the pointer by kind and don't test it for null.
constexpr OptionKey clamped(std::string_view key, float O::*m, float low, float high) {
    return {key, OptionKind::F32, low, high, m, nullptr, nullptr};
}
constexpr OptionKey fraction(std::string_view key, float O::*m) { return clamped(key, m, 0.0f, 1.0f); }
// n is the highest value allowed, not the number of choices: with n = 2 the field can hold 0, 1 or
// 2.
constexpr OptionKey choice(std::string_view key, std::uint8_t O::*m, std::uint8_t n) {
    return {key, OptionKind::Choice, 0.0f, static_cast<float>(n), nullptr, m, nullptr};
}
constexpr OptionKey on(std::string_view key, bool O::*m) {
    return {key, OptionKind::Switch, 0.0f, 1.0f, nullptr, nullptr, m};
}

}  // namespace

// Row order is the order in which pairs() lists the settings and write_pairs() stores them.
// Reading goes by key, so moving a row changes the bytes written but not what an older file means.
// The 50 rows must match the array size fixed in pairs().
const std::array<OptionKey, OPTION_COUNT> OPTION_KEYS = {{
    clamped("game_speed", &O::game_speed, 0.1f, 3.0f),
    fraction("key_scroll", &O::key_scroll),
    fraction("mouse_scroll", &O::mouse_scroll),
    fraction("mouse_sensitivity", &O::mouse_sensitivity),
    fraction("music_volume", &O::music_volume),
    fraction("sfx_volume", &O::sfx_volume),
    on("music_enabled", &O::music_enabled),
    on("sfx_enabled", &O::sfx_enabled),
    on("use_mouse_sensitivity", &O::use_mouse_sensitivity),
    on("mouse_scaling", &O::mouse_scaling),
    on("hardware_cursor", &O::hardware_cursor),
    on("unit_speech", &O::unit_speech),
    on("unit_acks", &O::unit_acks),
    on("sound_background", &O::sound_background),
    on("building_sounds", &O::building_sounds),
    on("cinematic_subtitles", &O::cinematic_subtitles),
    on("original_voice_overs", &O::original_voice_overs),
    on("original_release_campaign", &O::original_release_campaign),
    on("video_fps_cap", &O::video_fps_cap),
    on("video_vsync", &O::video_vsync),
    on("video_hd", &O::video_hd),
    on("video_environment", &O::video_environment),
    on("video_lighting", &O::video_lighting),
    on("video_smooth_turning", &O::video_smooth_turning),
    on("video_shadow_stacking", &O::video_shadow_stacking),
    on("video_pillarbox", &O::video_pillarbox),
    fraction("video_fps_limit", &O::video_fps_limit),
    fraction("video_sd_filter", &O::video_sd_filter),
    on("apm_display", &O::apm_display),
    on("apm_alert", &O::apm_alert),
    clamped("apm_threshold", &O::apm_threshold, 0.0f, 1000.0f),
    on("apm_color_text", &O::apm_color_text),
    on("apm_play_sound", &O::apm_play_sound),
    on("game_timer", &O::game_timer),
    on("game_color_cycling", &O::game_color_cycling),
    on("game_language_filter", &O::game_language_filter),
    on("game_bonus_skins", &O::game_bonus_skins),
    choice("game_unit_skin", &O::game_unit_skin, 2),
    choice("game_console_skin", &O::game_console_skin, 2),
    choice("game_announcer", &O::game_announcer, 5),
    on("game_friend_notifications", &O::game_friend_notifications),
    on("show_fps", &O::show_fps),
    on("show_turn_rate", &O::show_turn_rate),
    choice("portraits", &O::portraits, 2),
    choice("minimap_position", &O::minimap_position, 1),
    on("network_prefer_6112", &O::network_prefer_6112),
    choice("network_latency", &O::network_latency, 2),
    on("fog", &O::fog),
    on("subtitles", &O::subtitles),
    on("tips_at_startup", &O::tips_at_startup),
}};

// An unknown key or a non-finite value leaves the options as they were, so a file with foreign
// keys still loads. When a key comes twice, the later value wins.
void GameOptions::set_pair(std::string_view key, float x) {
    // This has to come before the switch: NaN passes through std::clamp, has no defined conversion
    // to an integer, and would compare unequal to zero and turn a switch on.
    if (!std::isfinite(x))
        return;
    const auto it = std::find_if(OPTION_KEYS.begin(), OPTION_KEYS.end(),
                                 [&](const OptionKey& k) { return k.key == key; });
    if (it == OPTION_KEYS.end())
        return;
    switch (it->kind) {
    case OptionKind::F32:
        // A game_speed of 5.0 becomes 3.0, and 0.0 becomes 0.1.
        this->*(it->f32) = std::clamp(x, it->low, it->high);
        break;
    case OptionKind::Choice:
        // Clamping comes first so that the cast stays in range. With high = 2, 1.9 gives 1, 7.0
        // gives 2 and -3.0 gives 0.
        this->*(it->choice) = static_cast<std::uint8_t>(std::trunc(std::clamp(x, 0.0f, it->high)));
        break;
    case OptionKind::Switch:
        // Anything but zero means on, so 0.5 and -1.0 do too.
        this->*(it->on) = x != 0.0f;
        break;
    }
}

// The keys are views of the string literals in OPTION_KEYS, so the result may outlive this object.
std::array<std::pair<std::string_view, float>, 50> GameOptions::pairs() const {
    std::array<std::pair<std::string_view, float>, 50> out;
    for (std::size_t i = 0; i < OPTION_KEYS.size(); ++i) {
        const OptionKey& k = OPTION_KEYS[i];
        float v = 0.0f;
        switch (k.kind) {
        case OptionKind::F32: v = this->*(k.f32); break;
        case OptionKind::Choice: v = static_cast<float>(this->*(k.choice)); break;
        case OptionKind::Switch: v = this->*(k.on) ? 1.0f : 0.0f; break;
        }
        out[i] = {k.key, v};
    }
    return out;
}

// A setting is one length byte, the key and the float's four bytes. No count is written here, so
// the caller must store it first.
void GameOptions::write_pairs(ByteWriter& w) const {
    for (const auto& [key, value] : pairs()) {
        w.u8(static_cast<std::uint8_t>(key.size()));
        w.bytes(key);
        // The bit pattern is stored, not a rounded number, so 1.0 goes out as 0x3F800000 and reads
        // back unchanged.
        w.u32le(std::bit_cast<std::uint32_t>(value));
    }
}

}  // namespace vornakel::profile
