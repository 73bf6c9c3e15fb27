// The kit of the multiplayer screens' drawing tests and bench: retail glue art written by the
// fixture kit, the DejaVu font, a lobby with teams, and readers of the frame's records and targets.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "fixtures/dds.hpp"
#include "memory_retail.hpp"

namespace qm_view::mp_scene {

inline constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An opaque w x h picture of one colour (0xRRGGBB), as a retail DDS file.
inline vornakel::Bytes panel_file(std::uint32_t w, std::uint32_t h, std::uint32_t rgb) {
    return vornakel::fixtures::dds::argb_file(w, h, std::vector<std::uint32_t>(std::size_t{w} * h, 0xFF000000u | rgb));
}

// Panel colours, one per picture, so a test can find each panel by colour.
inline constexpr std::uint32_t LIST_SMALL = 0x203040, CONN_INFO = 0x304020, LIST_LARGE = 0x402030,
                               GAMES_JOIN = 0x243424, LOBBY_SLOTS = 0x102848, LOBBY_CHAT = 0x281048,
                               LOBBY_INFO = 0x481028;

// Every picture of the set, at sizes whose quarter fits the screens' menu frame.
inline void write_art(testing_app::MemoryRetail& retail) {
    retail.files["glue/selconn/plistsml.dds"] = panel_file(1200, 880, LIST_SMALL);
    retail.files["glue/selconn/pinfo.dds"] = panel_file(960, 800, CONN_INFO);
    retail.files["glue/gamesel/plistlrg.dds"] = panel_file(1300, 1600, LIST_LARGE);
    retail.files["glue/gamesel/pjoin.dds"] = panel_file(880, 1500, GAMES_JOIN);
    retail.files["glue/chatroom/plist.dds"] = panel_file(1300, 1200, LOBBY_SLOTS);
    retail.files["glue/chatroom/pchat.dds"] = panel_file(1300, 600, LOBBY_CHAT);
    retail.files["glue/chatroom/pjoin.dds"] = panel_file(880, 1500, LOBBY_INFO);
    retail.files["glue/create/icreate.dds.grp"] =
        vornakel::fixtures::dds::dds_grp({{4, 4, panel_file(4, 4, 0x777777)}, {2, 2, panel_file(2, 2, 0x888888)}});
}

// The OK and Cancel plates and the moon picture of the menu glue art.
inline void dress_glue(App& app) {
    app.glue_art.emplace();
    const auto plate = [](std::uint32_t w, std::uint32_t h, std::uint32_t rgb) {
        vornakel::DdsImage img;
        img.width = w;
        img.height = h;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                img.pixels.push_back((x < w / 3 ? 0x80000000u : 0xFF000000u) | (rgb + (x * 7 + y * 3) % 32));
        return img;
    };
    app.glue_art->palnl_pok = plate(200, 40, 0x503010);
    app.glue_art->palnl_pcancel = plate(180, 52, 0x105030);
    app.glue_art->palnl_backgnd = plate(64, 36, 0x080810);
}

inline bool load_font(App& app, std::size_t slot = 0) {
    app.fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
    return app.fonts[slot].has_value();
}

// A host's Top vs Bottom lobby of `slots` slots, the first `home` of them the home team.
inline vornakel::multiplayer::Lobby team_lobby(std::size_t slots, std::uint8_t home) {
    return vornakel::multiplayer::Lobby::new_host("Host", "Ridge", slots, vornakel::multiplayer::GameType::TopVsBottom,
                                                  home, static_cast<std::uint8_t>(slots - home));
}

inline std::vector<MpHit> hits_of(const App& app, MpTarget kind) {
    std::vector<MpHit> out;
    for (const MpHit& h : app.mp.hits)
        if (h.target == kind)
            out.push_back(h);
    return out;
}

inline bool has_hit(const App& app, MpTarget kind, std::uint64_t index) {
    for (const MpHit& h : app.mp.hits)
        if (h.target == kind && h.index == index)
            return true;
    return false;
}

// The records of one kind ("mp_ui_text", "mp_label") since the last clear, without the prefix.
inline std::vector<std::string> records(const App& app, std::string_view kind) {
    std::vector<std::string> out;
    const std::string prefix = std::string(kind) + " ";
    for (const std::string& s : app.stub_calls)
        if (s.starts_with(prefix))
            out.push_back(s.substr(prefix.size()));
    return out;
}

inline bool has_record(const App& app, std::string_view kind, std::string_view text, std::uint32_t colour) {
    const std::string want = fmt::format("\"{}\" 0x{:06X}", text, colour);
    for (const std::string& r : records(app, kind))
        if (r == want)
            return true;
    return false;
}

}  // namespace qm_view::mp_scene
