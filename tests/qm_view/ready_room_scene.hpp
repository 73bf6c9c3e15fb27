// The synthetic ready room shared by the ready-room tests and benchmark: a room dialog with every
// control the room reads, the three races' art sets in telling colours, briefing actions, clips fed
// with one fixed RGBA frame whose openings are recorded, and fake portrait tables and frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/webm.hpp"
#include "menu_clip.hpp"
#include "ready_room.hpp"

namespace qm_view::ready_kit {


using vornakel::TriggerAction;
using vornakel::UiRect;

// Scene rectangles of the synthetic dialog.
inline constexpr UiRect START{500, 420, 120, 40};
inline constexpr UiRect REPLAY{380, 420, 110, 40};
inline constexpr UiRect CANCEL{260, 420, 110, 40};
inline constexpr UiRect SKIP{20, 420, 160, 40};
inline constexpr UiRect CLIPS{380, 50, 200, 290};
inline constexpr UiRect TEXT_BOX{160, 300, 200, 60};
inline constexpr UiRect HEADING{160, 30, 200, 20};
inline constexpr UiRect OBJECTIVES{160, 60, 200, 120};
inline constexpr UiRect SKIP_ART{20, 400, 160, 16};
inline constexpr UiRect LEFT_ART{0, 0, 150, 480};
inline constexpr UiRect RIGHT_ART{560, 0, 80, 200};
inline constexpr UiRect HIDDEN_ART{300, 200, 40, 40};
inline constexpr UiRect WIDE_ART{0, 460, 640, 20};  // its d is 640
inline UiRect portrait_rect(std::uint32_t k) { return {20, 20 + 115 * static_cast<std::int32_t>(k), 120, 90}; }

inline constexpr std::uint32_t LEFT_ID = 30, RIGHT_ID = 31, HIDDEN_ID = 32, WIDE_ID = 33;

// Colours of the art (0xRRGGBB; pictures carry full alpha unless said otherwise).
inline constexpr std::uint32_t LEFT_COLOUR = 0x11AA22, RIGHT_COLOUR = 0x2233CC, SKIP_COLOUR = 0xCC8811,
                               HIDDEN_COLOUR = 0xEE00EE, WIDE_COLOUR = 0x55EEEE;
inline constexpr std::uint32_t FRAME_COLOUR = 0x909090, HIGHLIGHT_COLOUR = 0xF0F040;
// The backdrops of the Vare, Veveda and Vedadod rooms.
inline constexpr std::uint32_t BACKDROPS[3] = {0x301010, 0x103010, 0x101030};

inline vornakel::UiControl control(std::uint32_t id, std::string kind, UiRect r, std::vector<std::string> flags = {}) {
    vornakel::UiControl c;
    c.parent = 0;
    c.kind = std::move(kind);
    c.flags = std::move(flags);
    c.rect = r;
    c.abs_rect = r;
    c.id = id;
    return c;
}

// Every control of the room; `without` leaves the one with that id out.
inline vornakel::UiDialog room_dialog(std::string name, std::optional<std::uint32_t> without = std::nullopt) {
    vornakel::UiDialog d;
    d.name = std::move(name);
    d.rect = {0, 0, 640, 480};
    vornakel::UiControl root;
    root.kind = "DIALOG";
    root.rect = root.abs_rect = d.rect;
    d.controls.push_back(root);
    const auto id = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    std::vector<vornakel::UiControl> cs = {
        control(12, "HOTBOX", START),
        control(23, "TEXTBOX", START),
        control(20, "BUTTON", REPLAY),
        control(14, "BUTTON", CANCEL),
        control(19, "BUTTON", SKIP),
        control(13, "IMAGE", CLIPS),
        control(id(-10), "TEXTBOX", TEXT_BOX),
        control(id(-1), "TEXTBOX", HEADING),
        control(id(-11), "TEXTBOX", OBJECTIVES),
        control(id(-13), "RECT", SKIP_ART),
        control(LEFT_ID, "RECT", LEFT_ART, {"WS_VISIBLE"}),
        control(RIGHT_ID, "RECT", RIGHT_ART, {"WS_VISIBLE", "RC_ANCHOR_TOPRIGHT"}),
        control(HIDDEN_ID, "RECT", HIDDEN_ART),
        control(WIDE_ID, "RECT", WIDE_ART, {"WS_VISIBLE"}),
    };
    for (std::uint32_t k = 0; k < 4; ++k)
        cs.push_back(control(15 + k, "IMAGE", portrait_rect(k)));
    for (auto& c : cs)
        if (!without || c.id != *without)
            d.controls.push_back(std::move(c));
    return d;
}

inline vornakel::DdsImage solid(std::uint32_t w, std::uint32_t h, std::uint32_t rgb) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t{w} * h, 0xFF000000u | rgb);
    return img;
}

// An opaque border of `edge` pixels around a clear middle.
inline vornakel::DdsImage ring(std::uint32_t w, std::uint32_t h, std::uint32_t rgb, std::uint32_t edge = 6) {
    vornakel::DdsImage img = solid(w, h, rgb);
    for (std::uint32_t y = edge; y + edge < h; ++y)
        for (std::uint32_t x = edge; x + edge < w; ++x)
            img.pixels[std::size_t{y} * w + x] = 0;
    return img;
}

// The three rooms; the Veveda one has no highlighted frame for slot 2.
inline vornakel::GlueArt room_art() {
    vornakel::GlueArt g;
    g.glurdyz = room_dialog("glurdyz");
    g.glurdyt = room_dialog("glurdyt");
    g.glurdyp = room_dialog("glurdyp");
    g.palrz_backgnd = solid(64, 48, BACKDROPS[0]);
    g.palrt_backgnd = solid(64, 48, BACKDROPS[1]);
    g.palrp_backgnd = solid(64, 48, BACKDROPS[2]);
    const vornakel::GlueRects rects = {
        {LEFT_ID, solid(100, 200, LEFT_COLOUR)},
        {RIGHT_ID, solid(80, 100, RIGHT_COLOUR)},
        {static_cast<std::uint32_t>(-13), solid(120, 20, SKIP_COLOUR)},
        {HIDDEN_ID, solid(40, 40, HIDDEN_COLOUR)},
        {WIDE_ID, solid(64, 8, WIDE_COLOUR)},
    };
    g.zrects = g.trects = g.prects = rects;
    for (auto* frames : {&g.zframes, &g.tframes, &g.pframes})
        for (std::uint32_t k = 0; k < 4; ++k)
            (*frames)[k] = {ring(160, 120, FRAME_COLOUR), ring(160, 120, HIGHLIGHT_COLOUR)};
    g.tframes[2].second.reset();
    return g;
}

inline TriggerAction act(std::uint8_t kind, std::uint32_t time = 0, std::uint32_t slot = 0, std::uint32_t string = 0,
                         std::uint32_t sound = 0, std::uint8_t modifier = 0, std::uint32_t number = 0,
                         std::uint16_t unit_type = 0) {
    TriggerAction a;
    a.kind = kind;
    a.time = time;
    a.group = slot;
    a.string = string;
    a.sound = sound;
    a.modifier = modifier;
    a.number = number;
    a.unit_type = unit_type;
    return a;
}

// Clips that each show one fixed frame on a clock that stands still; every opening is recorded.
class FakeClips {
public:
    struct Opened {
        std::filesystem::path path;
        bool still = false;
        bool operator==(const Opened&) const = default;
    };
    std::vector<Opened> opened;
    // The frame each path shows, by file name (all others show `frame`).
    vornakel::video::RgbaFrame frame = rgba(0xC86432, 255);
    std::map<std::string, vornakel::video::RgbaFrame> frames;

    static vornakel::video::RgbaFrame rgba(std::uint32_t colour, std::uint8_t alpha, std::uint32_t w = 8,
                                           std::uint32_t h = 8) {
        vornakel::video::RgbaFrame f;
        f.width = w;
        f.height = h;
        for (std::uint32_t i = 0; i < w * h; ++i)
            f.rgba.insert(f.rgba.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                         static_cast<std::uint8_t>(colour), alpha});
        return f;
    }

    void install(App& app) {
        app.ready_clip_opener = [this](const std::filesystem::path& path, bool still,
                                       float start) -> std::optional<vornakel::video::MenuClip> {
            opened.push_back({path, still});
            const auto file = dir_.write(path.filename().string() + std::to_string(opened.size()),
                                         vornakel::fixtures::webm::file({.duration = 10000.0,
                                                                         .tracks = {{.width = 64, .height = 36}},
                                                                         .clusters = 1}));
            auto [tx, rx] = vornakel::make_channel<vornakel::video::ClipChunk>(2);
            const auto it = frames.find(path.filename().string());
            (void)tx.send({std::make_shared<vornakel::video::RgbaFrame>(it != frames.end() ? it->second : frame)});
            feeds_.push_back(std::move(tx));
            return vornakel::video::MenuClip::open_fed(file, still, start, std::move(rx), [] {
                return std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
            });
        };
    }

private:
    vornakel::fixtures::TempDir dir_;
    std::vector<vornakel::Sender<vornakel::video::ClipChunk>> feeds_;
};

inline vornakel::video::PosterFrame rgb_frame(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    vornakel::video::PosterFrame f;
    f.width = w;
    f.height = h;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        f.rgb.insert(f.rgb.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                   static_cast<std::uint8_t>(colour)});
    return f;
}

// Portrait tables and decoded clips: portraits 10..13 each have an idle and a talking clip, and
// every variant of them is `count` frames of one colour, the colour telling the portrait and the
// talking state apart. Nothing is read from an installation.
struct FakePortraits {
    std::size_t count = 5;

    static std::uint32_t colour(std::uint16_t portrait, bool talking) {
        return talking ? 0xE04040u : 0x40A0E0u + portrait;
    }
    static std::string stem(std::uint16_t portrait, bool talking) {
        return "fake/p" + std::to_string(portrait) + (talking ? "t" : "i");
    }
    void install(App& app) const {
        PortraitTables tables;
        tables.idle_clips.assign(vornakel::PORTRAIT_IDS, 0);
        tables.talking_clips.assign(vornakel::PORTRAIT_IDS, 0);
        for (std::uint16_t p = 10; p < 14; ++p)
            for (const bool talking : {false, true}) {
                tables.clip_names.strings.push_back(stem(p, talking));
                (talking ? tables.talking_clips : tables.idle_clips)[p] =
                    static_cast<std::uint32_t>(tables.clip_names.strings.size());
            }
        app.portrait_data.emplace(std::move(tables));
        fill(app);
    }
    // Every clip decoded again with `count` frames.
    void fill(App& app) const {
        for (std::uint16_t p = 10; p < 14; ++p)
            for (const bool talking : {false, true}) {
                auto frames = std::make_shared<std::vector<vornakel::video::PosterFrame>>();
                for (std::size_t i = 0; i < count; ++i)
                    frames->push_back(rgb_frame(40, 40, colour(p, talking)));
                for (int v = 0; v < 4; ++v)
                    app.portrait_clips.insert_or_assign("portrait/" + stem(p, talking) + std::to_string(v) + ".webm",
                                                        frames);
            }
    }
    // No clip decoded: without an installation each one becomes a known failure.
    static void forget(App& app) { app.portrait_clips.clear(); }
};

// Unit types 0..3 with portraits 10..13.
inline void give_portraits(App& app) {
    auto data = app.game_data ? std::make_shared<vornakel::GameData>(*app.game_data)
                              : std::make_shared<vornakel::GameData>();
    if (data->units.size() < 4)
        data->units.resize(4);
    for (std::uint16_t u = 0; u < 4; ++u)
        data->units[u].portrait = static_cast<std::uint16_t>(10 + u);
    app.game_data = std::move(data);
}

}  // namespace qm_view::ready_kit
