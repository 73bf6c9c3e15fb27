/*
 * Checks how the settings in GameOptions travel as pairs of key and float: set_pair takes one in,
 * pairs lists them in a fixed order, and write_pairs turns them into bytes. The tests share no
 * state; each builds its own GameOptions, and the defaults serve as the baseline for spotting a
 * change. The helper value_of reads one setting back through pairs, and read_pairs rebuilds an
 * options object from written bytes by feeding each pair to set_pair. What gets compared is
 * therefore the value as kept after clamping, not the value passed in.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/bytes.hpp"
#include "profile.hpp"

namespace {

using vornakel::ByteReader;
using vornakel::ByteWriter;
using vornakel::profile::GameOptions;

float value_of(const GameOptions& o, std::string_view key) {
    for (const auto& [k, v] : o.pairs())
        if (k == key)
            return v;
    ADD_FAILURE() << "no key " << key;
    // NaN equals nothing, so the caller's EXPECT_EQ fails as well and a missing key cannot pass by
    // chance.
    return std::numeric_limits<float>::quiet_NaN();
}

TEST(SettingsKeys, DefaultsInFileOrder) {
    // A vector and not a map, because the position of each key is part of what is checked.
    const std::vector<std::pair<std::string, float>> want = {
        {"game_speed", 1.0f}, {"key_scroll", 0.5f}, {"mouse_scroll", 0.5f}, {"mouse_sensitivity", 0.5f},
        {"music_volume", 0.25f}, {"sfx_volume", 0.5f}, {"music_enabled", 1}, {"sfx_enabled", 1},
        {"use_mouse_sensitivity", 1}, {"mouse_scaling", 0}, {"hardware_cursor", 1}, {"unit_speech", 1},
        {"unit_acks", 1}, {"sound_background", 1}, {"building_sounds", 1}, {"cinematic_subtitles", 1},
        {"original_voice_overs", 0}, {"original_release_campaign", 0}, {"video_fps_cap", 1},
        {"video_vsync", 1}, {"video_hd", 1}, {"video_environment", 1}, {"video_lighting", 1},
        {"video_smooth_turning", 1}, {"video_shadow_stacking", 1}, {"video_pillarbox", 0},
        {"video_fps_limit", 1.0f}, {"video_sd_filter", 1.0f}, {"apm_display", 0}, {"apm_alert", 0},
        {"apm_threshold", 60.0f}, {"apm_color_text", 0}, {"apm_play_sound", 0}, {"game_timer", 0},
        {"game_color_cycling", 1}, {"game_language_filter", 1}, {"game_bonus_skins", 1},
        {"game_unit_skin", 0}, {"game_console_skin", 0}, {"game_announcer", 0},
        {"game_friend_notifications", 1}, {"show_fps", 0}, {"show_turn_rate", 0}, {"portraits", 0},
        {"minimap_position", 0}, {"network_prefer_6112", 0}, {"network_latency", 0}, {"fog", 1},
        {"subtitles", 1}, {"tips_at_startup", 1},
    };
    const auto got = GameOptions{}.pairs();
    // Must stop here on a mismatch: the loop below indexes got by the size of want.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << i;
        EXPECT_EQ(got[i].second, want[i].second) << want[i].first;
    }
}

TEST(SettingsKeys, ReadRulesClampAndRound) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string key;
        float in;
        float out;  // as written back
    };
    // Whole-number settings drop the fraction (4.99 gives 4) and then stay in range (9 gives 5).
    // Switches turn on for anything but zero, so -1 and 0.001 both read as 1. An infinite value is
    // ignored rather than clamped, which is why apm_threshold shows its default 60 and not 1000 or
    // 0.
    const std::vector<Case> cases = {
        {"game_speed", 5.0f, 3.0f},
        {"game_speed", 0.0f, 0.1f},
        {"game_speed", 1.75f, 1.75f},
        {"music_volume", -0.3f, 0.0f},
        {"music_volume", 1.7f, 1.0f},
        {"video_sd_filter", 0.3f, 0.3f},
        {"game_announcer", 4.99f, 4},
        {"game_announcer", 9.0f, 5},
        {"game_announcer", -2.0f, 0},
        {"portraits", 2.5f, 2},
        {"game_console_skin", 1.9f, 1},
        {"minimap_position", 0.99f, 0},
        {"minimap_position", 1.0f, 1},
        {"network_latency", 300.0f, 2},
        {"fog", -1.0f, 1},
        {"show_fps", 0.001f, 1},
        {"video_hd", 0.0f, 0},
        {"video_hd", -0.0f, 0},
        {"apm_threshold", 5000.0f, 1000.0f},
        {"apm_threshold", -1.0f, 0.0f},
        {"apm_threshold", 250.5f, 250.5f},
        {"apm_threshold", inf, 60.0f},
        {"apm_threshold", -inf, 60.0f},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so an ignored value shows up as the default and not as the
        // result of an earlier case.
        GameOptions o;
        o.set_pair(c.key, c.in);
        EXPECT_EQ(value_of(o, c.key), c.out) << c.key << " " << c.in;
    }
}

TEST(SettingsKeys, IgnoredPairsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GameOptions o;
    for (const auto& [key, value] : GameOptions{}.pairs()) {
        for (float x : {nan, -nan, inf, -inf})
            o.set_pair(key, x);
        // Letter case and padding make another, unknown key.
        std::string upper(key);
        // Subtracting 32 makes an ASCII lowercase letter uppercase, and each key starts with one:
        // "game_speed" becomes "Game_speed".
        upper[0] = static_cast<char>(upper[0] - 32);
        // The value is chosen to differ from the default, 1 where that is 0 and 0 elsewhere, so a
        // key accepted by mistake would change the options and fail the comparison at the end.
        o.set_pair(upper, value == 0 ? 1.0f : 0.0f);
        o.set_pair(std::string(key) + " ", value == 0 ? 1.0f : 0.0f);
    }
    o.set_pair("Game_Speed", 2.0f);
    o.set_pair("", 0.0f);
    EXPECT_EQ(o, GameOptions{});
}

TEST(SettingsKeys, LaterPairsWin) {
    GameOptions o;
    o.set_pair("game_speed", 2.0f);
    o.set_pair("game_speed", 0.5f);
    o.set_pair("fog", 0.0f);
    EXPECT_EQ(o.game_speed, 0.5f);
    EXPECT_FALSE(o.fog);
}

// Reads the pairs back the way the profile file does: key length, key, f32.
GameOptions read_pairs(const vornakel::Bytes& bytes) {
    // Starts from the defaults, so a key absent from the bytes keeps its default value.
    GameOptions o;
    ByteReader r(bytes);
    while (!r.at_end()) {
        auto len = r.u8();
        // Each step passes on the error of the one before it, so a cut in the length, the key or
        // the value ends up in the single check below.
        auto key = len ? r.bytes(*len) : std::unexpected(len.error());
        auto value = key ? r.u32le() : std::unexpected(key.error());
        if (!value) {
            ADD_FAILURE() << "truncated settings";
            break;
        }
        // The four bytes are the float's bit pattern, not a number to convert: 0x40200000 becomes
        // 2.5f.
        o.set_pair(std::string_view(reinterpret_cast<const char*>(key->data()), key->size()),
                   std::bit_cast<float>(*value));
    }
    return o;
}

TEST(SettingsKeys, WritingThenReadingGivesTheSameOptions) {
    // Each value below differs from its default, since read_pairs would otherwise hide a pair that
    // was never written. Each also lies within its range, so reading it back does not clamp it.
    GameOptions o;
    o.game_speed = 2.5f;
    o.music_volume = 0.125f;
    o.apm_threshold = 999.0f;
    o.music_enabled = false;
    o.mouse_scaling = true;
    o.game_announcer = 5;
    o.minimap_position = 1;
    o.network_latency = 2;
    o.tips_at_startup = false;
    ByteWriter w;
    o.write_pairs(w);
    const vornakel::Bytes bytes = w.take();
    EXPECT_EQ(read_pairs(bytes), o);

    // First pair exactly: length 10, "game_speed", 2.5f little-endian.
    ASSERT_GE(bytes.size(), 15u);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 11), "game_speed");
    // 2.5 is 1.25 times 2, which as an IEEE single is 0x40200000; the bytes in the file are
    // therefore 00 00 20 40, after one length byte and ten key bytes.
    EXPECT_EQ(bytes[11] | bytes[12] << 8 | bytes[13] << 16 | bytes[14] << 24, 0x40200000);
}

// Bad values for every key, as a damaged or hostile profile file would hold them, never leave a
// setting outside its range.
TEST(SettingsKeys, NoStoredValueLeavesItsRange) {
    // Only settings that are not switches are listed; a key missing here is held to 0 to 1 below,
    // so a new setting with a wider range needs an entry.
    const std::map<std::string, std::pair<float, float>> ranges = {
        {"game_speed", {0.1f, 3.0f}},       {"key_scroll", {0, 1}},     {"mouse_scroll", {0, 1}},
        {"mouse_sensitivity", {0, 1}},      {"music_volume", {0, 1}},   {"sfx_volume", {0, 1}},
        {"video_fps_limit", {0, 1}},        {"video_sd_filter", {0, 1}}, {"apm_threshold", {0, 1000}},
        {"game_unit_skin", {0, 2}},         {"game_console_skin", {0, 2}}, {"game_announcer", {0, 5}},
        {"portraits", {0, 2}},              {"minimap_position", {0, 1}}, {"network_latency", {0, 2}},
    };
    // Converting a float to an integer type that cannot hold it is undefined in C++, so 1e30f or
    // the infinities give a dependable result only if they are bounded or refused before any such
    // conversion.
    const float values[] = {
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(), 0.5f, 255.9f, 256.0f, -1e-30f, 1e30f,
    };
    // One object takes the whole series, so each value lands on whatever the earlier ones left
    // behind.
    GameOptions o;
    const std::string long_key(64, 'k');
    for (const auto& [key, unused] : GameOptions{}.pairs()) {
        for (float x : values) {
            o.set_pair(key, x);
            o.set_pair("", x);
            o.set_pair(long_key, x);
            // Looks at each setting and not just the one written, so a value that spills into
            // another setting is caught too.
            for (const auto& [k, v] : o.pairs()) {
                ASSERT_FALSE(std::isnan(v)) << k;
                const auto it = ranges.find(std::string(k));
                // Switches write 0 or 1.
                const auto [lo, hi] = it == ranges.end() ? std::pair{0.0f, 1.0f} : it->second;
                ASSERT_GE(v, lo) << k << " after " << key << " = " << x;
                ASSERT_LE(v, hi) << k << " after " << key << " = " << x;
            }
        }
    }
}

}  // namespace
