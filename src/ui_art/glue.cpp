// The front end's menu art, the ready rooms' pictures and the score screen's parts.
#include <string>

#include "ui_art.hpp"

namespace vornakel {

namespace ui_art {

// "Glue\Title\Title.PCX" becomes "glue/title/title.dds". The result is relative and has yet to be
// joined to the asset folder; whether the file exists is not checked here.
std::optional<std::string> glue_dds_path(std::string_view retail_path) {
    if (retail_path.empty())
        return std::nullopt;
    std::string p(retail_path);
    // This has to run before the tests below, which know only '/' and a lower-case ending. Only
    // ASCII letters change, so the result does not depend on the locale.
    for (char& c : p) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (p.size() < 4 || !p.ends_with(".pcx"))
        return std::nullopt;
    // Layout files are outside input: their paths must stay inside the asset folder.
    if (p.front() == '/')
        return std::nullopt;
    // Walks the path segment by segment. Whole segments are compared, so "a/../b.pcx" is refused
    // while "a..b.pcx" passes. For the last segment find returns npos, min turns that into the
    // path's size, and start then moves past it and ends the loop.
    for (std::size_t start = 0; start <= p.size();) {
        const std::size_t end = std::min(p.find('/', start), p.size());
        if (std::string_view(p).substr(start, end - start) == "..")
            return std::nullopt;
        start = end + 1;
    }
    p.resize(p.size() - 4);
    return p + ".dds";
}

// A control whose path is refused or whose picture fails to load is skipped without a sign, so the
// result can be shorter than the list of "RECT" controls. Match entries by the control id they
// carry, not by position; repeated ids are all kept.
std::vector<std::pair<std::uint32_t, DdsImage>> ready_rect_art(const std::filesystem::path& folder,
                                                              const std::vector<UiControl>& controls) {
    std::vector<std::pair<std::uint32_t, DdsImage>> out;
    for (const auto& c : controls) {
        if (c.kind != "RECT")
            continue;
        const auto path = glue_dds_path(c.content);
        if (!path)
            continue;
        if (auto img = load_dds(folder, *path))
            out.emplace_back(c.id, std::move(*img));
    }
    return out;
}

}  // namespace ui_art

namespace {

// File numbers run from 1 to 4 and array slots from 0 to 3. For r 't' and n 2, slot 1 gets
// "glue/readyt/tframe2.dds" and the highlight "glue/readyt/tframeh2.dds". Either half of a pair
// may be empty on its own.
void load_frames(const std::filesystem::path& folder, char r, std::array<GlueFramePair, 4>& frames) {
    for (int n = 1; n <= 4; ++n) {
        const std::string base = std::string("glue/ready") + r + "/" + r;
        frames[static_cast<std::size_t>(n - 1)].first = ui_art::load_dds(folder, base + "frame" + std::to_string(n) + ".dds");
        frames[static_cast<std::size_t>(n - 1)].second = ui_art::load_dds(folder, base + "frameh" + std::to_string(n) + ".dds");
    }
}

// Reads the layout file itself instead of taking the dialog that load already holds, so it does
// not depend on the order of the steps there. A layout that fails to load gives an empty list.
GlueRects rects_of(const std::filesystem::path& folder, std::string_view layout) {
    const auto d = ui_art::load_ui(folder, layout);
    return d ? ui_art::ready_rect_art(folder, d->controls) : GlueRects{};
}

}  // namespace

// Cannot fail as a whole: whatever does not load leaves its own field empty, so each user has to
// test the field before drawing it.
GlueArt GlueArt::load(const std::filesystem::path& folder) {
    GlueArt g;
    // Pairs a member pointer with its path so that one loop can fill the fields. A new single
    // picture needs both a field in the class and a row here; a field without a row stays empty.
    const std::pair<std::optional<DdsImage> GlueArt::*, const char*> singles[] = {
        {&GlueArt::title_title, "glue/title/title.dds"},
        {&GlueArt::mainmenu_titleframe_bg, "glue/mainmenu/titleframe_bg.dds"},
        {&GlueArt::mainmenu_titleframe_overlay, "glue/mainmenu/titleframe_overlay.dds"},
        {&GlueArt::mainmenu_pintro, "glue/mainmenu/pintro.dds"},
        {&GlueArt::mainmenu_pcredit, "glue/mainmenu/pcredit.dds"},
        {&GlueArt::mainmenu_etail, "glue/mainmenu/etail.dds"},
        {&GlueArt::mainmenu_lock, "glue/mainmenu/lock.dds"},
        {&GlueArt::palmm_retail_ex, "glue/palmm/retail_ex.dds"},
        {&GlueArt::palnl_backgnd, "glue/palnl/backgnd.dds"},
        {&GlueArt::palmm_backgnd, "glue/palmm/backgnd.dds"},
        {&GlueArt::campaign_pbotl, "glue/campaign/pbotl.dds"},
        {&GlueArt::campaign_pbotr, "glue/campaign/pbotr.dds"},
        {&GlueArt::palcs_backgndl, "glue/palcs/backgndl.dds"},
        {&GlueArt::palcs_backgndr, "glue/palcs/backgndr.dds"},
        {&GlueArt::campaign_phist, "glue/campaign/phist.dds"},
        {&GlueArt::palcs_pdpopup, "glue/palcs/pdpopup.dds"},
        {&GlueArt::campaign_ptopl, "glue/campaign/ptopl.dds"},
        {&GlueArt::campaign_ptopr, "glue/campaign/ptopr.dds"},
        {&GlueArt::create_plistmap, "glue/create/plistmap.dds"},
        {&GlueArt::create_plistmap2, "glue/create/plistmap2.dds"},
        {&GlueArt::create_plistmaptall, "glue/create/plistmaptall.dds"},
        {&GlueArt::create_pslots, "glue/create/pslots.dds"},
        {&GlueArt::create_pinfo, "glue/create/pinfo.dds"},
        {&GlueArt::create_twobtnholder, "glue/create/twobtnholder.dds"},
        {&GlueArt::chatroom_pchat, "glue/chatroom/pchat.dds"},
        {&GlueArt::toonregistry_backgnd, "glue/farlanx/toonregistry/backgnd.dds"},
        {&GlueArt::login_plist, "glue/login/plist.dds"},
        {&GlueArt::load_plist, "glue/load/plist.dds"},
        {&GlueArt::toonregistry_popopup, "glue/farlanx/toonregistry/popopup.dds"},
        {&GlueArt::palnl_pok, "glue/palnl/pok.dds"},
        {&GlueArt::palnl_pcancel, "glue/palnl/pcancel.dds"},
        {&GlueArt::farlanx_credits_a, "glue/farlanx/credits_a.dds"},
        {&GlueArt::farlanx_backgnd, "glue/farlanx/backgnd.dds"},
    };
    for (const auto& [field, path] : singles)
        g.*field = ui_art::load_dds(folder, path);

    g.glumain = ui_art::load_ui(folder, "glumain");
    g.gluscore = ui_art::load_ui(folder, "gluscore");
    g.msnstats = ui_art::load_ui(folder, "msnstats");
    g.glurdyt = ui_art::load_ui(folder, "glurdyt");

    // The three ready rooms follow one pattern for the letters t, z and p: layout, background,
    // four frame pairs and the layout's "RECT" pictures. Each step writes only its own field, so
    // their order within a room does not matter.
    g.palrt_backgnd = ui_art::load_dds(folder, "glue/palrt/backgnd.dds");
    load_frames(folder, 't', g.tframes);
    g.trects = rects_of(folder, "glurdyt");

    g.glurdyz = ui_art::load_ui(folder, "glurdyz");
    g.palrz_backgnd = ui_art::load_dds(folder, "glue/palrz/backgnd.dds");
    g.zrects = rects_of(folder, "glurdyz");
    load_frames(folder, 'z', g.zframes);

    g.glurdyp = ui_art::load_ui(folder, "glurdyp");
    g.palrp_backgnd = ui_art::load_dds(folder, "glue/palrp/backgnd.dds");
    g.prects = rects_of(folder, "glurdyp");
    load_frames(folder, 'p', g.pframes);
    return g;
}

// Race 2 with a victory gives 'p' and 'v'. Race 1 and any unknown code fall to 't', so every input
// yields a usable pair.
ScoreLetters score_letters(std::uint8_t race, bool victory) {
    return {race == 0 ? 'z' : race == 2 ? 'p' : 't', victory ? 'v' : 'd'};
}

std::optional<DdsImage> GlueArt::load_score_part(const std::filesystem::path& folder, std::uint8_t race,
                                                 bool victory, std::string_view part) {
    const auto [r, o] = score_letters(race, victory);
    // The background lives in a different folder from the other parts: for race 2 and a victory it
    // is "glue/palpv/backgnd.dds", while other parts come from "glue/scorepv/". The part is a file
    // name without its ending, put into the path as given.
    if (part == "backgnd")
        return ui_art::load_dds(folder, std::string("glue/pal") + r + o + "/backgnd.dds");
    return ui_art::load_dds(folder, std::string("glue/score") + r + o + "/" + std::string(part) + ".dds");
}

}  // namespace vornakel
