// The game-data load at start-up: the eight tables and the classic strings, the localized
// strings when the locale has them, then the animation and AI scripts.
#include <memory>
#include <utility>

#include "data.hpp"
#include "retail.hpp"

namespace vornakel {

std::expected<SharedGameData, std::string> RetailInstall::game_data() const {
    static constexpr std::string_view TABLES[] = {
        "arr/units.dat",    "arr/weapons.dat",  "arr/flingy.dat",  "arr/orders.dat",
        "arr/techdata.dat", "arr/upgrades.dat", "arr/sprites.dat", "arr/images.dat",
        "rez/stat_txt.tbl",
    };
    std::vector<Bytes> files;
    files.reserve(std::size(TABLES));
    for (std::string_view path : TABLES) {
        auto bytes = read_by_path(path);
        if (!bytes)
            return std::unexpected(bytes.error().message());
        files.push_back(std::move(*bytes));
    }
    auto parsed = GameData::parse_all(files[0], files[1], files[2], files[3], files[4], files[5],
                                      files[6], files[7], files[8]);
    if (!parsed)
        return std::unexpected(parsed.error().display());
    GameData data = std::move(*parsed);
    files.clear();

    // The localized table is a bonus: when it is missing or broken the classic strings stay.
    if (auto json = read_by_path(localized_path("rez/stat_txt.json"))) {
        if (auto strings = StringTable::parse_locale_json(*json))
            data = GameData::with_strings(std::move(data), std::move(*strings));
    }

    auto iscript = read_by_path("scripts/iscript.bin");
    if (!iscript)
        return std::unexpected(iscript.error().message());
    auto scripts = Iscript::parse(*iscript);
    if (!scripts)
        return std::unexpected(scripts.error().display());
    data.iscript = std::move(*scripts);

    auto ai = read_by_path("scripts/aiscript.bin");
    if (!ai)
        return std::unexpected(ai.error().message());
    data.aiscript = aiscript::parse_table(*ai, AISCRIPT_ENTRY_SIZE);
    auto dv = read_by_path("scripts/dvscript.bin");
    if (!dv)
        return std::unexpected(dv.error().message());
    data.dvscript = aiscript::parse_table(*dv, DVSCRIPT_ENTRY_SIZE);

    return std::make_shared<const GameData>(std::move(data));
}

}  // namespace vornakel
