// An App ready for game sessions: the match tables, a tileset folder beside a glue folder, an
// asset root, and map-list entries written on demand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app.hpp"
#include "app_fixture.hpp"
#include "fixtures/chk.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/session_maps.hpp"
#include "fixtures/temp_dir.hpp"

namespace qm_view::testing_app {

// The players of the App's built-in computer players, in list order.
inline std::vector<std::uint8_t> ai_players(const App& app) {
    std::vector<std::uint8_t> out;
    for (const auto& ai : app.simple_ais)
        out.push_back(ai.player);
    return out;
}

struct SessionApp {
    vornakel::fixtures::TempDir dir;
    App app = bare_app();

    SessionApp() {
        app.game_data = vornakel::fixtures::GameDataBuilder().match_types().build();
        app.tileset_dir = dir.path() / "cache" / "TileSet";
        app.asset_root = dir.path() / "cache";
        vornakel::fixtures::session::write_tileset_folder(app.tileset_dir, {"badlands", "jungle"});
    }

    std::filesystem::path glue_dir() const { return app.tileset_dir / ".." / "glue"; }

    // Writes the map under `file` below the maps folder and appends its entry; its index.
    std::size_t add_map(const std::string& file, const vornakel::Bytes& bytes, std::string title = "",
                        std::optional<MapCampaign> campaign = std::nullopt) {
        const auto path = dir.write("maps/" + file, bytes);
        app.maps.push_back(MapEntry{path, title.empty() ? file : title, std::move(campaign), 2});
        return app.maps.size() - 1;
    }
    std::size_t add_map(const std::string& file, const vornakel::fixtures::SimpleMap& map, std::string title = "",
                        std::optional<MapCampaign> campaign = std::nullopt) {
        return add_map(file, vornakel::fixtures::simple_chk(map), std::move(title), std::move(campaign));
    }

    // A campaign block naming a script and a background written below "campaign/".
    MapCampaign campaign(std::optional<std::string> script, std::optional<vornakel::Bytes> background = std::nullopt) {
        MapCampaign c{"veveda", "Veveda Campaign", "veveda01", std::nullopt, std::nullopt};
        if (script)
            c.briefing = dir.write("campaign/brief.txt", *script);
        if (background)
            c.background = dir.write("campaign/back.dds", *background);
        return c;
    }
};

}  // namespace qm_view::testing_app
