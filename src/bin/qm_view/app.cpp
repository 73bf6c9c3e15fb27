/*
 * Keeps the application state that belongs to no single screen: teardown, the saving of the
 * profile store, the player-ID registry and access to options by key. Registry actions change only
 * the store in memory and the highlight. A later flush_profiles call merges in the live options,
 * encodes the store and writes it when the bytes differ from those last written. Failed writes
 * leave that comparison unequal, which is what makes a later call try again.
 */
#include "app.hpp"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <type_traits>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "user_folders.hpp"

namespace qm_view {

namespace profile = vornakel::profile;

std::uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

const profile::OptionKey& option_key(std::string_view key) {
    const auto it = std::find_if(profile::OPTION_KEYS.begin(), profile::OPTION_KEYS.end(),
                                 [&](const profile::OptionKey& k) { return k.key == key; });
    assert(it != profile::OPTION_KEYS.end());
    return *it;
}

float option_value(const profile::GameOptions& options, const profile::OptionKey& key) {
    switch (key.kind) {
    case profile::OptionKind::F32:
        return options.*key.f32;
    case profile::OptionKind::Choice:
        return static_cast<float>(options.*key.choice);
    case profile::OptionKind::Switch:
        // Switches leave by break and share the return below, which also ends the function for a
        // kind outside the enum.
        break;
    }
    return options.*key.on ? 1.0f : 0.0f;
}

void put_option(profile::GameOptions& options, const profile::OptionKey& key, float value) {
    switch (key.kind) {
    case profile::OptionKind::F32:
        options.*key.f32 = value;
        return;
    case profile::OptionKind::Choice:
        // The cast drops any fraction, so 2.0 is stored as 2. The value must fit 0 to 255, because
        // nothing here clamps it.
        options.*key.choice = static_cast<std::uint8_t>(value);
        return;
    case profile::OptionKind::Switch:
        break;
    }
    options.*key.on = value != 0.0f;
}

App::App(vornakel::sim::World first_world) : world(std::move(first_world)) {}

namespace {

// Drops what the member holds now, whatever its type allows.
template <class T>
void release(T& member) {
    // Assigning a fresh value frees the old contents at once and leaves the member empty. A type
    // that cannot do that is moved into a local, which takes the contents with it at the end of
    // the block.
    if constexpr (std::is_default_constructible_v<T> && std::is_move_assignable_v<T>) {
        member = T{};
    } else {
        T gone = std::move(member);
    }
}

}  // namespace

App::~App() {
    // Declaration order, not the reverse a destructor would use: the World must be gone before
    // the audio player stops the audio thread, and the banks and caches go after it.
    const auto drop = [this](auto& member, std::string_view name) {
        release(member);
        if (release_probe)
            release_probe(name);
    };
    drop(game_data, "game_data");
    drop(scenario, "scenario");
    drop(world, "world");
    drop(tileset, "tileset");
    drop(sprites, "sprites");
    drop(ui_sounds, "ui_sounds");
    drop(audio, "audio");
    drop(console_art, "console_art");
    drop(glue_art, "glue_art");
    drop(fonts, "fonts");
    drop(music, "music");
    drop(voices, "voices");
    drop(menu_static, "menu_static");
    drop(intro_static, "intro_static");
    drop(hud_layer, "hud_layer");
    drop(backdrop_cache, "backdrop_cache");
    drop(plain_backdrop, "plain_backdrop");
    drop(moon_backdrop, "moon_backdrop");
    drop(options_layer, "options_layer");
    drop(menu_layer, "menu_layer");
    drop(episode_art, "episode_art");
    drop(episode_hover_art, "episode_hover_art");
    drop(score_backdrop, "score_backdrop");
    drop(score_race_art, "score_race_art");
    drop(score_frames, "score_frames");
    drop(result_art, "result_art");
    drop(simple_ais, "simple_ais");
    drop(maps, "maps");
    drop(briefing_pages, "briefing_pages");
    drop(ready_room_clips, "ready_room_clips");
    drop(briefing_background, "briefing_background");
    drop(briefing_frame, "briefing_frame");
    drop(videos, "videos");
    drop(intro_poster, "intro_poster");
    drop(subtitles, "subtitles");
    drop(intro_cinematic, "intro_cinematic");
    drop(intro_audio, "intro_audio");
    drop(briefing_poster, "briefing_poster");
    drop(briefing_poster_frame, "briefing_poster_frame");
    drop(profiles, "profiles");
    drop(vf4, "vf4");
    drop(hd_terrain, "hd_terrain");
    drop(hd_sprites, "hd_sprites");
    drop(lit_table, "lit_table");
    drop(hd_overlay, "hd_overlay");
    drop(creep_cache, "creep_cache");
    drop(creep_cells, "creep_cells");
    drop(replay, "replay");
    drop(menu_layers, "menu_layers");
    drop(campaign_layers, "campaign_layers");
    drop(lobby_static, "lobby_static");
    drop(image_names, "image_names");
    drop(grp_cache, "grp_cache");
    drop(remap_cache, "remap_cache");
    drop(gamepad, "gamepad");
    drop(box_cache, "box_cache");
    drop(retail, "retail");
    drop(cursor_art, "cursor_art");
    drop(hotkey_icons, "hotkey_icons");
    drop(thumbs, "thumbs");
}

void App::note_call(std::string call) {
    // At 512 entries the oldest 256 go first, so the record holds 257 after this call. Cutting by
    // half avoids shifting the whole vector on every call once it is full.
    if (stub_calls.size() >= STUB_CALLS_CAP)
        stub_calls.erase(stub_calls.begin(), stub_calls.begin() + STUB_CALLS_CAP / 2);
    stub_calls.push_back(std::move(call));
}

std::uint8_t App::locale_index_of(std::string_view code) {
    const auto it = std::find(LOCALE_ORDER.begin(), LOCALE_ORDER.end(), code);
    return it == LOCALE_ORDER.end() ? 0 : static_cast<std::uint8_t>(it - LOCALE_ORDER.begin());
}

std::string App::active_name() const {
    // The selection is an index and may be unset or past the end, so it is checked before use.
    if (profiles.selected && *profiles.selected < profiles.profiles.size())
        return profiles.profiles[*profiles.selected].name;
    if (!profiles.profiles.empty())
        return profiles.profiles.front().name;
    return std::string(profile::NO_PROFILE_NAME);
}

void App::flush_profiles(Clock::time_point now, bool at_exit) {
    if (!profiles_persistent)
        return;
    // Must come before the comparison below, or a changed live option would not count as a change
    // of the store.
    profiles.options = stored_options();
    if (!encoded_store_ || *encoded_store_ != profiles) {
        encoded_bytes_ = profiles.to_bytes();
        encoded_store_ = profiles;
    }
    // Comparing bytes also skips the write when a setting was changed and then put back before a
    // save.
    if (encoded_bytes_ == saved_profile_bytes)
        return;
    // With the 5 s retry time, a write that failed at 10 s is not tried again before 15 s, even if
    // the store has changed meanwhile.
    if (!at_exit && flush_failed_at_ && now - *flush_failed_at_ < PROFILE_RETRY)
        return;
    const auto path = vornakel::profile_save_path(vornakel::Env::process());
    if (!path)
        return;
    std::string error;
    // The player's own folders, like the file, are owner-only when this creates them.
    if (auto made = vornakel::create_folders(path->parent_path(), 0700); !made)
        error = made.error().detail;
    else if (auto written = vornakel::write_file_atomic(*path, encoded_bytes_, 0600); !written)
        error = written.error().detail;
    if (error.empty()) {
        // Updated only after a successful write; done earlier, a failure would look saved and
        // never be retried.
        saved_profile_bytes = encoded_bytes_;
        flush_failed_at_.reset();
        flush_error_shown_ = false;
        return;
    }
    // One line for a streak of failures, not one every few seconds.
    flush_failed_at_ = now;
    if (!flush_error_shown_) {
        fmt::print(stderr, "profiles not saved to {}: {}\n", path->string(), error);
        flush_error_shown_ = true;
    }
}

profile::GameOptions App::stored_options() const {
    profile::GameOptions out = live_options;
    // A key changed again during the run is the player's choice and is kept.
    for (const RunOverride& o : run_overrides)
        if (option_value(live_options, *o.key) == o.applied)
            put_option(out, *o.key, o.saved);
    return out;
}

// Walks forward and remembers the end of the last character that is not white space, so inner
// spaces survive: "a b  " keeps 3 bytes. Text of white space alone gives an empty view. The result
// points into the caller's text and is valid only as long as that is.
std::string_view without_trailing_space(std::string_view text) {
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = vornakel::utf8_at(text, pos);
        const std::size_t n = c ? c->size : 1;
        if (!c || !vornakel::is_white_space(c->code))
            keep = pos + n;
        pos += n;
    }
    return text.substr(0, keep);
}

void App::registry_new_id() {
    registry_name_input = profile::NameEntry{};
    play("ui_click");
}

void App::registry_new_id_close() {
    if (!registry_name_input)
        return;
    // Only trailing white space goes: a leading one is refused with the name.
    const std::string name(without_trailing_space(registry_name_input->text));
    const auto made = profiles.create(name, unix_now());
    if (made) {
        registry_name_input.reset();
        menu_cursor = *made;
        play("ui_click");
    } else if (made.error() == profile::ProfileError::Exists) {
        // A taken name closes the input as well; the notice takes its place.
        registry_name_input.reset();
        registry_notice = std::string(NAME_TAKEN_NOTICE);
        play("ui_click");
    }
}

void App::registry_delete() {
    auto& list = profiles.profiles;
    if (list.size() > 1) {
        // The cursor may lie past the list, so it is clamped to the last row; the size check above
        // keeps the subtraction from wrapping.
        const std::size_t i = std::min<std::uint64_t>(menu_cursor, list.size() - 1);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // The selection is an index too and has to follow the erase. With row 1 deleted, a
        // selection of 3 becomes 2, a selection of 0 stays, and a selection of 1 is cleared, after
        // which active_name falls back to the first profile.
        if (profiles.selected) {
            if (*profiles.selected == i)
                profiles.selected.reset();
            else if (*profiles.selected > i)
                --*profiles.selected;
        }
        // The highlight stays on the same row number, which now shows the next profile. After
        // deleting row 3 of 0 to 3 it moves up to 2.
        menu_cursor = std::min<std::uint64_t>(i, list.size() - 1);
    }
    // The click also sounds when the only profile was kept.
    play("ui_click");
}

}  // namespace qm_view
