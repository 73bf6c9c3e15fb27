// Stage 15, the last of the rebuild: the sound table files, the clips the table names, the
// classic voices of the locale, the announcer packs and "voices/index.tsv".
#include <fmt/format.h>

#include <array>

#include "asset_cache/internal.hpp"
#include "sfx.hpp"

namespace vornakel::retail::detail {
namespace {

constexpr std::array<std::string_view, 5> ANNOUNCER_PACKS = {"tovrin", "pallek", "sorvat", "quabvaskobrel",
                                                             "suri"};

}  // namespace

// The order matters: the parsed table supplies the ids and paths for the index. Without a usable
// table the stage ends early but successfully, so the locale and announcer clips are not copied
// either and no index is written.
RetailResult<void> copy_voices(CacheBuild& b) {
    b.stage("voices");
    auto tbl = VK_TRY(b.fetch("arr/sfxdata.tbl"));
    if (tbl)
        VK_TRY(b.write("tables/sfxdata.tbl", *tbl));
    if (auto dat = VK_TRY(b.fetch("arr/sfxdata.dat")))
        VK_TRY(b.write("tables/sfxdata.dat", *dat));
    if (!tbl)
        return {};
    std::string why;
    auto table = SfxTable::parse(*tbl, &why);
    if (!table) {
        b.note(fmt::format("arr/sfxdata.tbl refused ({}): no voices copied", why));
        return {};
    }
    VK_TRY(b.make_dir("voices"));

    std::string index = "id\tpath\n";
    for (std::size_t n = 0; n < table->entries.size(); ++n) {
        // An entry without a cache path is skipped but `n` still advances, so ids in the index
        // match table positions and may have gaps.
        auto p = table->cache_path(static_cast<std::uint16_t>(n));
        if (!p)
            continue;
        // The copy step refuses a path that would leave the voices folder.
        if (VK_TRY(b.copy("sound/" + *p, "voices/" + *p))) {
            ++b.report.voices;
            index += fmt::format("{}\t{}\n", n, manifest_field(*p));
        }
    }

    // Both folders map to "voices/sd/", so clips with the same relative name share one target.
    for (const auto& prefix : {fmt::format("locales/{}/assets/sd/sound/", b.install.locale),
                               fmt::format("locales/{}/assets/sound/", b.install.locale)}) {
        for (const auto& path : b.install.list(prefix, ".wav")) {
            std::string_view rest = path;
            // A path that does not start with this exact prefix keeps its whole name below
            // "voices/sd/".
            if (rest.starts_with(prefix))
                rest.remove_prefix(prefix.size());
            if (VK_TRY(b.copy(path, fmt::format("voices/sd/{}", rest))))
                ++b.report.voices;
        }
    }

    for (std::string_view pack : ANNOUNCER_PACKS) {
        for (const auto& path : b.install.list(fmt::format("sound/qml/announcers/{}/", pack), ".wav")) {
            std::string_view rest = path;
            // 6 is the length of "sound/": a clip of "suri" lands in
            // "voices/qml/announcers/suri/".
            if (rest.starts_with("sound/"))
                rest.remove_prefix(6);
            if (VK_TRY(b.copy(path, fmt::format("voices/{}", rest))))
                ++b.report.voices;
        }
    }

    // Written last and not through b.write, so it adds nothing to `files` or `bytes`. It lists
    // only clips copied from the table.
    return write_file(b.root / "voices" / "index.tsv", text_bytes(index));
}

}  // namespace vornakel::retail::detail
