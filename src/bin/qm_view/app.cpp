#include "app.hpp"

#include <algorithm>
#include <filesystem>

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

void App::play(std::string_view sound) { played_sounds.emplace_back(sound); }

std::string App::active_name() const {
    if (profiles.selected && *profiles.selected < profiles.profiles.size())
        return profiles.profiles[*profiles.selected].name;
    if (!profiles.profiles.empty())
        return profiles.profiles.front().name;
    return std::string(profile::NO_PROFILE_NAME);
}

void App::flush_profiles(Clock::time_point now, bool at_exit) {
    if (!profiles_persistent)
        return;
    profiles.options = live_options;
    if (!encoded_store_ || *encoded_store_ != profiles) {
        encoded_bytes_ = profiles.to_bytes();
        encoded_store_ = profiles;
    }
    if (encoded_bytes_ == saved_profile_bytes)
        return;
    if (!at_exit && flush_failed_at_ && now - *flush_failed_at_ < PROFILE_RETRY)
        return;
    const auto path = vornakel::profile_save_path(vornakel::Env::process());
    if (!path)
        return;
    std::string error;
    std::error_code ec;
    if (path->has_parent_path())
        std::filesystem::create_directories(path->parent_path(), ec);
    if (ec) {
        error = ec.message();
    } else if (auto written = vornakel::write_file_atomic(*path, encoded_bytes_, 0600); !written) {
        error = written.error().detail;
    }
    if (error.empty()) {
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

void App::registry_new_id() {
    registry_name_input = profile::NameEntry{};
    play("ui_click");
}

void App::registry_new_id_close() {
    if (!registry_name_input)
        return;
    // Only trailing white space goes: a leading one is refused with the name.
    const std::string& text = registry_name_input->text;
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = vornakel::utf8_at(text, pos);
        const std::size_t n = c ? c->size : 1;
        if (!c || !vornakel::is_white_space(c->code))
            keep = pos + n;
        pos += n;
    }
    const std::string name = text.substr(0, keep);
    const auto made = profiles.create(name, unix_now());
    if (made) {
        registry_name_input.reset();
        menu_cursor = *made;
        play("ui_click");
    } else if (made.error() == profile::ProfileError::Exists) {
        registry_name_input.reset();
        registry_notice = std::string(NAME_TAKEN_NOTICE);
        play("ui_click");
    }
}

void App::registry_delete() {
    auto& list = profiles.profiles;
    if (list.size() > 1) {
        const std::size_t i = std::min<std::uint64_t>(menu_cursor, list.size() - 1);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (profiles.selected) {
            if (*profiles.selected == i)
                profiles.selected.reset();
            else if (*profiles.selected > i)
                --*profiles.selected;
        }
        menu_cursor = std::min<std::uint64_t>(i, list.size() - 1);
    }
    play("ui_click");
}

}  // namespace qm_view
