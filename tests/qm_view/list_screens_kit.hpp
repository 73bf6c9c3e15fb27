// The kit of the saved games and replay browser tests and bench: an App with its saves and
// replays folders in a temporary folder, save files written with the fixture kit (and byte-edited
// copies that no longer load), file times set with utimensat, and clicks in menu or box units.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/save_file.hpp"
#include "test_app.hpp"

namespace qm_view::list_kit {

namespace fx = vornakel::fixtures;

// A save as the game writes it: the map name, the tick of the save point, `acts` recorded cheats,
// the race bytes and the local player.
inline vornakel::Bytes save_bytes(std::string map, std::uint64_t tick, std::size_t acts,
                                  vornakel::Bytes races = {0, 1}, std::uint32_t local = 0,
                                  vornakel::Bytes map_bytes = {'C', 'H', 'K'}) {
    fx::RawSave s = fx::raw_save(5);
    s.map_name = std::move(map);
    s.save_tick = tick;
    s.races = std::move(races);
    s.local_player = local;
    s.map_bytes = std::move(map_bytes);
    fx::RawRecording r;
    for (std::size_t i = 0; i < acts; ++i)
        r.entries.push_back({i, fx::cheat_act(0, 1)});
    s.recording = fx::recording_block(r);
    return fx::save_file_bytes(s);
}

// The ways a file stops loading: a flipped payload byte, a bad magic, an unknown version and a
// race count past its bound.
enum class Damage { FlippedByte, BadMagic, UnknownVersion, CountPastBound };
inline vornakel::Bytes damaged(Damage d) {
    fx::RawSave s = fx::raw_save(5);
    switch (d) {
    case Damage::FlippedByte: {
        vornakel::Bytes b = save_bytes("(2)Duel.qmm", 480, 3);
        b[b.size() / 2] ^= 0x40;  // inside the body, so the digest no longer matches
        return b;
    }
    case Damage::BadMagic: s.magic = fx::file_magic("VKSX"); break;
    case Damage::UnknownVersion: s.version = 9; break;
    case Damage::CountPastBound: s.races = vornakel::Bytes(13, 0); break;
    }
    return fx::save_file_bytes(s);
}

// Sets both file times to whole seconds since 1970.
inline void set_mtime(const std::filesystem::path& p, std::int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// A test App on one of the two list screens, its folders "saves" and "replays" below the test's
// temporary folder, laid out for a 1280 x 720 frame.
struct ListApp {
    testing_app::TestApp t;
    App& app = t.app();
    explicit ListApp(vornakel::menu::MenuScreen screen) {
        app.saves_dir = t.root() / "saves";
        app.replays_dir = t.root() / "replays";
        std::filesystem::create_directories(app.saves_dir);
        std::filesystem::create_directories(app.replays_dir);
        app.update_view(1280, 720);
        app.menu_screen = screen;
    }
    std::filesystem::path save(const std::string& name, const vornakel::Bytes& bytes) {
        const std::filesystem::path p = app.saves_dir / name;
        write(p, bytes);
        return p;
    }
    std::filesystem::path replay(const std::string& name, const vornakel::Bytes& bytes) {
        const std::filesystem::path p = app.replays_dir / name;
        write(p, bytes);
        return p;
    }
    static void write(const std::filesystem::path& p, const vornakel::Bytes& bytes) {
        const auto written = vornakel::write_file_atomic(p, bytes, 0600);
        EXPECT_TRUE(written.has_value()) << p;
    }
    void keys(std::vector<panewick::Key> k) {
        MenuInput in;
        in.keys = std::move(k);
        app.handle_menu_input(in);
    }
    // A release, then a press, at a pixel; the records start with the press.
    void click_pixel(std::int32_t x, std::int32_t y) {
        MenuInput in;
        in.pointer = std::pair{x, y};
        app.handle_menu_input(in);
        t.clear_records();
        in.left_down = true;
        app.handle_menu_input(in);
    }
    // Menu units of the 640 x 480 layout.
    void click_menu(float x, float y) {
        const vornakel::menu::FrameGeometry& g = app.menu_geometry;
        click_pixel(g.scene_x(x), g.scene_y(y));
    }
    // Box units of the 2560 x 1440 layout.
    void click_box(float x, float y) {
        const vornakel::menu::FrameGeometry& g = app.menu_geometry;
        click_pixel(g.ref_x(x), g.ref_y(y));
    }
};

}  // namespace qm_view::list_kit
