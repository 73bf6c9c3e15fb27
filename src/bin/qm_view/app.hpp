// The application state. Screens are states of it, and their input, update and drawing are its
// methods; this part holds the player-ID registry and the saving of the profile store.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "profile.hpp"

namespace qm_view {

using Clock = std::chrono::steady_clock;

inline constexpr std::string_view NAME_TAKEN_NOTICE = "That name already exists!";

// How often a profile save that failed is tried again while the program runs.
inline constexpr Clock::duration PROFILE_RETRY = std::chrono::seconds(5);

struct App {
    vornakel::profile::ProfileStore profiles;
    // The profile file as last written, or as counted written (after start-up and an import).
    vornakel::Bytes saved_profile_bytes;
    bool profiles_persistent = false;
    // Present while the new-player-ID input is open.
    std::optional<vornakel::profile::NameEntry> registry_name_input;
    vornakel::profile::GameOptions live_options;
    // The highlighted entry of the main menu or the registry list.
    std::uint64_t menu_cursor = 0;
    std::optional<std::string> registry_notice;
    // Every interface sound asked for, in order.
    std::vector<std::string> played_sounds;

    // The selected profile's name when the selection is valid, else the first profile's, else
    // "Player".
    std::string active_name() const;

    // Writes the profile file when the store changed since it was last written. A failed write
    // leaves `saved_profile_bytes` as it was and is tried again after PROFILE_RETRY, or at once at
    // exit; one error line is printed for each streak of failures.
    void flush_profiles(Clock::time_point now = Clock::now(), bool at_exit = false);

    void registry_new_id();
    // Confirms the typed name: creates and highlights the profile, or reports a taken name, or
    // keeps the input open without a sound for any other refusal.
    void registry_new_id_close();
    // Deletes the highlighted profile unless it is the last one.
    void registry_delete();

    // Plays a named interface sound once. Sound output is not part of this build: the request is
    // only recorded.
    void play(std::string_view sound);

private:
    // The store the bytes below were made from, so an unchanged frame costs one comparison
    // instead of an encoding and a digest.
    std::optional<vornakel::profile::ProfileStore> encoded_store_;
    vornakel::Bytes encoded_bytes_;
    std::optional<Clock::time_point> flush_failed_at_;
    bool flush_error_shown_ = false;
};

// Seconds since the Unix epoch; 0 when the clock is before it.
std::uint64_t unix_now();

}  // namespace qm_view
