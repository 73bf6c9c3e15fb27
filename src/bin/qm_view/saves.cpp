// Saved games and replays on disk, as the dialogs and the score screens list them, and the
// running game written out as the next numbered replay. Rebuilding a match from a file is the
// sessions' (session_save.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app.hpp"
#include "core/files.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "replay.hpp"

namespace qm_view {

namespace {

// Reserves `path` by creating it empty; never opens or truncates a file that is there.
enum class Reserve : std::uint8_t { Made, Taken, Failed };
Reserve reserve(const std::filesystem::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return Reserve::Made;
    }
    const int err = errno;
    if (err == EEXIST)
        return Reserve::Taken;
    error = fmt::format("{}: {}", path.string(), std::strerror(err));
    return Reserve::Failed;
}

}  // namespace

std::vector<std::filesystem::path> App::save_list(std::uint8_t kind) {
    const std::filesystem::path& folder = kind == 0 ? saves_dir : replays_dir;
    const std::string_view ext = kind == 0 ? "vksave" : "vkrep";
    // The list screens ask every frame: plain directory reads, and folder / name as one string
    // (the folder is not empty once it opened). With one folder for all, the byte order of these
    // strings is the paths' order.
    std::string prefix = folder.native();
    if (!prefix.ends_with('/'))
        prefix += '/';
    std::vector<std::string> found;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            const std::size_t dot = name.rfind('.');
            // ".." and a name whose only dot leads it have no extension.
            if (dot == std::string_view::npos || dot == 0 || name == "..")
                continue;
            const std::string_view tail = name.substr(dot + 1);
            if (tail != ext || !vornakel::is_valid_utf8(tail))
                continue;
            std::string& path = found.emplace_back();
            path.reserve(prefix.size() + name.size());
            path.append(prefix).append(name);
        }
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> out;
    out.reserve(found.size());
    for (std::string& path : found)
        out.emplace_back(std::move(path));
    return out;
}

std::vector<std::string> App::save_names() {
    std::vector<std::string> names;
    for (const std::filesystem::path& p : save_list(0)) {
        std::string stem = p.stem().string();
        names.push_back(vornakel::is_valid_utf8(stem) ? std::move(stem) : std::string{});
    }
    return names;
}

vornakel::replay::SaveFile App::replay_record() const {
    vornakel::replay::SaveFile save;
    save.map_index = static_cast<std::uint32_t>(map_index);
    if (map_index < maps.size())
        save.map_name = maps[map_index].title;
    save.map_bytes = map_bytes;
    save.races = slot_races;
    if (world.act_log)
        save.recording.acts = *world.act_log;
    save.recording.seed = vornakel::sim::RANDOM_START;
    save.recording.map_hash = {};
    save.setup = mp.match_setup;
    save.local_player = local_player;
    save.save_tick = world.tick;
    return save;
}

std::string save_file_name(std::string_view name) {
    const std::string_view trimmed = vornakel::trim_white(name);
    std::string out;
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < trimmed.size() && count < 32; ++count) {
        const char32_t c = vornakel::utf8_next(trimmed, pos);
        const bool refused = c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
                             std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
        if (refused || !vornakel::append_utf8(out, c))
            out += '_';
    }
    if (out.empty() || out == "." || out == "..")
        out = "save";
    return out + ".vksave";
}

void App::save_game() {
    const std::string_view name = vornakel::trim_white(save_name);
    if (name.empty())
        return;
    open_dialog.reset();
    hovered_control.reset();
    paused = net ? net->paused : false;
    const vornakel::replay::SaveFile save = replay_record();
    // A folder that cannot be made shows as the failure of the write below.
    (void)vornakel::create_folders(saves_dir, 0700);
    const std::filesystem::path path = saves_dir / save_file_name(name);
    // Written beside the old file and renamed over it: a failed save leaves the older one whole.
    if (auto written = save.save(path); !written)
        status("Save failed: " + written.error().message());
    else
        status(fmt::format("Saved {} (tick {}, hash {:x})", path.string(), world.tick,
                           vornakel::replay::state_hash(world)));
    play("ui_click");
}

std::optional<std::filesystem::path> App::save_replay() {
    const vornakel::replay::SaveFile save = replay_record();
    // A failure here shows as the failure of the write below.
    (void)vornakel::create_folders(replays_dir, 0777);

    // Replays deleted from the middle leave the count-plus-one name taken: the next free number
    // is used, reserved first so no file present is ever written over.
    const std::size_t count = save_list(1).size();
    std::optional<std::filesystem::path> path;
    std::string error;
    for (std::size_t n = count + 1; !path && error.empty(); ++n) {
        std::filesystem::path candidate = replays_dir / fmt::format("replay-{:03}.vkrep", n);
        // A taken name moves on to the next number; any other failure ends the search.
        if (reserve(candidate, error) == Reserve::Made)
            path = std::move(candidate);
    }
    if (path) {
        if (auto written = save.save(*path); !written) {
            error = written.error().message();
            std::error_code ec;
            std::filesystem::remove(*path, ec);
            path.reset();
        }
    }
    play("ui_click");
    if (!path) {
        status(fmt::format("Replay save failed: {}", error));
        return std::nullopt;
    }
    status(fmt::format("Replay saved {}", path->string()));
    return path;
}

}  // namespace qm_view
