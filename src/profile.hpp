// The local player profiles: names and their rules, statistics, campaign progress and the 50
// settings, kept in one store and saved as the profile file; the legacy progress file and the
// retail character files are read into it at start-up.
//
//     profile::GameOptions o;                 // the defaults of a new store
//     o.set_pair("game_speed", 5.0f);         // kept at 3.0
//     auto store = profile::ProfileStore::fresh(now);
//     if (auto i = store.create("Ada", now)) store.selected = *i;
//     write_file_atomic(path, store.to_bytes(), 0600);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign_progress.hpp"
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

using campaign_progress::Progress;

inline constexpr std::size_t MAX_PROFILES = 256;
inline constexpr std::size_t MAX_NAME_BYTES = 24;
inline constexpr std::string_view PROFILE_MAGIC = "VKPF";
inline constexpr std::size_t PROFILE_FILE_MIN = 42;
inline constexpr std::size_t PROFILE_FILE_MAX = 262144;
inline constexpr std::size_t MAX_SETTINGS = 256;
inline constexpr std::size_t MAX_KEY_BYTES = 64;
inline constexpr std::string_view LEGACY_MAGIC = "VKPR";
inline constexpr std::size_t LEGACY_FILE_MIN = 40;
inline constexpr std::size_t LEGACY_FILE_MAX = 65536;

// The two profiles of a fresh store, the first of them selected.
inline constexpr std::array<std::string_view, 2> FRESH_NAMES = {"Player One", "Player Two"};
// What the registry shows as the player's name when the store has no profile.
inline constexpr std::string_view NO_PROFILE_NAME = "Player";

struct ProfileStats {
    enum Counter : std::size_t {
        Games, Wins, Losses, GamesAsVare, GamesAsVeveda, GamesAsVedadod, WinsAsVare, WinsAsVeveda,
        WinsAsVedadod, Kills, UnitsLost, Razings, MineralsGathered, GasGathered, BestScore, TimePlayed,
        COUNT,
    };
    std::array<std::uint64_t, COUNT> counters{};

    // Missing values are 0; values beyond the 16 are dropped.
    static ProfileStats from_slice(std::span<const std::uint64_t> values);
    std::uint64_t& operator[](Counter c) { return counters[c]; }
    std::uint64_t operator[](Counter c) const { return counters[c]; }
    bool operator==(const ProfileStats&) const = default;
};

struct Profile {
    std::string name;
    std::uint64_t created = 0;  // Unix seconds
    ProfileStats stats;
    Progress progress;
    bool operator==(const Profile&) const = default;
};

enum class ProfileError : std::uint8_t { Empty, TooLong, Invalid, Exists, Full };
std::string_view error_text(ProfileError e);

// Empty after trimming white space; longer than 24 bytes; white space at either end, a control
// character, one of " * / : < > ? \ | or bytes that are not UTF-8. Checked in that order.
std::expected<void, ProfileError> validate_name(std::string_view name);

// Whether two names are the same with the ASCII letters folded to one case.
bool same_name(std::string_view a, std::string_view b);

// The text typed into the new-player-ID input.
struct NameEntry {
    std::string text;
    // Ignores control and forbidden characters, a space while the text is empty, and any character
    // that would take the text beyond 24 bytes.
    void push(char32_t c);
    bool operator==(const NameEntry&) const = default;
};

// Why a profile or legacy progress file was refused; the whole file goes, never a part of it.
enum class ProfileFileError : std::uint8_t {
    Size, Digest, Magic, Version, ProfileCount, Truncated, BadName, DuplicateName, Selection,
    SettingsCount, BadKey, TrailingBytes,
};
std::string_view error_text(ProfileFileError e);

// Progress per player name, from the legacy progress file.
using ProgressBook = std::map<std::string, Progress>;
std::expected<ProgressBook, ProfileFileError> read_progress_book(ByteSpan file);

struct ProfileStore {
    std::optional<std::size_t> selected;
    std::vector<Profile> profiles;  // creation order, at most 256
    GameOptions options;

    // The two fixed profiles created at `now`, the first selected, default options.
    static ProfileStore fresh(std::uint64_t now);
    static std::expected<ProfileStore, ProfileFileError> from_bytes(ByteSpan file);
    // Start-up with stored profiles: the profile file, or a fresh store with the legacy progress
    // merged. A refused profile file is moved aside to "<file>.bad" (with one line on `err`), so
    // the next save cannot destroy what a single damaged byte made unreadable.
    static ProfileStore load(const std::optional<std::filesystem::path>& file,
                             const std::optional<std::filesystem::path>& legacy, std::uint64_t now,
                             std::ostream& err);

    Bytes to_bytes() const;

    // Validates, refuses a name taken in any ASCII letter case and a 257th profile; appends a
    // profile with zero counters and default progress and answers its index. The selection stays.
    std::expected<std::size_t, ProfileError> create(std::string_view name, std::uint64_t created);
    // The profile with this name, ASCII letter case ignored.
    std::optional<std::size_t> find(std::string_view name) const;
    std::vector<std::string> names() const;
    // In name order: the profile of that name (any ASCII case), else a new one; its progress
    // becomes the book's. Entries whose profile cannot be created are skipped.
    void merge_book(const ProgressBook& book, std::uint64_t now);

    // Reads the retail character files of `folder` into the store and prints the summary line;
    // answers how many profiles were created or raised.
    std::size_t import_retail_dir(const std::string& folder, std::ostream& err);

    bool operator==(const ProfileStore&) const = default;
};

// Retail character files: two checked blocks, stored or zlib-compressed.
inline constexpr std::size_t RETAIL_FILE_MAX = 4096;
inline constexpr std::size_t RETAIL_FIRST_BLOCK = 112;
inline constexpr std::size_t RETAIL_SECOND_BLOCK = 96;
inline constexpr std::uint32_t RETAIL_KIND = 0x112233;
// More character files than this in one folder are left out (the first ones by path stay).
inline constexpr std::size_t MAX_RETAIL_FILES = 4096;

// One block at the cursor, which moves past it: exactly `length` bytes of data, or none when the
// block is cut, its format word is not 1, its stream does not inflate to exactly `length` bytes
// or its check value is not the complement of the data's CRC-32.
std::optional<Bytes> read_retail_block(ByteReader& cursor, std::size_t length);
// The text before the first zero byte (all of it without one); none when it is not UTF-8.
std::optional<std::string> c_string(ByteSpan bytes);

struct RetailCharacter {
    std::string name;
    std::uint32_t created = 0;
    Progress progress;
    bool operator==(const RetailCharacter&) const = default;
};
std::optional<RetailCharacter> read_retail_character(ByteSpan file);
// The folder's regular files named "*.spc" (any letter case), sorted by path; none when the
// folder cannot be read.
std::vector<std::filesystem::path> retail_character_files(const std::filesystem::path& folder);

}  // namespace vornakel::profile
