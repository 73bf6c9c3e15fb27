/*
 * Checks how the text of a briefing script becomes pages, and how load_briefing picks a script and
 * its pictures from a storage. The parser tests pass strings straight to parse_script and compare
 * text, video, display time and script-wide values. The loading tests fill a FakeInstall and then
 * move it into Opened, so files have to be added before that move. Names that parse_script hands
 * back as written come out of load_briefing as stored paths, or as none if the storage lacks them.
 */
#include <gtest/gtest.h>

#include "campaign.hpp"
#include "fixtures/campaign.hpp"
#include "helpers.hpp"

namespace {

using namespace campaign_test;
using vornakel::campaign::BriefingPage;
using vornakel::campaign::BriefingScript;
using vornakel::campaign::load_briefing;
using vornakel::campaign::parse_script;

// Keeps page order, so one comparison catches a wrong page count as well as wrong text.
std::vector<std::string> texts(const BriefingScript& s) {
    std::vector<std::string> out;
    for (const auto& p : s.pages)
        out.push_back(p.text);
    return out;
}

TEST(BriefingScript, PagesAndLines) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        V pages;
    };
    // A line holding just a number is dropped if it fits 32 unsigned bits, with an optional plus:
    // 42, +7 and 4294967295 go, while -42, a lone +, 4294967296 and 12a stay as text. A directive
    // needs the line to itself, so "</PAGE> more" is text too. Pages left with neither text nor
    // video vanish, which is why a double page break still gives two pages.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"blank lines", "\n  \r\n\t\n", {}},
        {"all line breaks", "a\r\nb\rc", {"a\nb\nc"}},
        {"page break", "one\n</PAGE>\ntwo\n", {"one", "two"}},
        {"double page break", "one\n</PAGE>\n</PAGE>\ntwo", {"one", "two"}},
        {"case and space in the name", "one\n</page>\ntwo\n</Page >\nthree", {"one", "two", "three"}},
        {"not a directive", "one\n</PAGE> more\n", {"one\n</PAGE> more"}},
        {"numbers dropped", "a\n42\n+7\n-42\n+\n4294967296\n4294967295\n12a", {"a\n-42\n+\n4294967296\n12a"}},
        {"blank lines kept between", "a\n\n\nb\n\n", {"a\n\n\nb"}},
        {"indent kept after the first line", "  a  \n   b\t\n", {"a\n   b"}},
        {"empty and unknown directives", "</>\n</ PAGE>\n</FOO bar>\nx\n</TEXTBOX>", {"x"}},
        {"leading blank lines skipped", "\n\n  x", {"x"}},
        {"unicode white space trimmed", "\u3000x\u00a0\u2003\n</PAGE>\n\u2028", {"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(parse_script(c.text)), c.pages) << c.name;
}

TEST(BriefingScript, VideoPagesWithoutText) {
    // The second page has its video directive after the text, yet it applies to that whole page.
    // Spaces around the file name are not part of it.
    auto s = parse_script("</VIDEO intro>\n</PAGE>\ntext\n</VIDEOAUTOPROCEED  clip.webm >\n</PAGE>\n</VIDEOAUTOPROCEED>");
    ASSERT_EQ(s.pages.size(), 2u);
    EXPECT_EQ(s.pages[0].video, "intro");
    EXPECT_EQ(s.pages[0].text, "");
    EXPECT_FALSE(s.pages[0].video_autoproceed);
    EXPECT_EQ(s.pages[1].video, "clip.webm");
    EXPECT_TRUE(s.pages[1].video_autoproceed);
    // The last page names no video and has no text: dropped.
}

TEST(BriefingScript, DisplayTimeRunsOnUntilChanged) {
    // 5000 carries over to the second page. "5s" is no number and clears the time instead of
    // keeping 5000, and the cleared state carries over as well, until +250 sets 250.
    auto s = parse_script("</DISPLAYTIME 5000>\na\n</PAGE>\nb\n</PAGE>\n</DISPLAYTIME 5s>\nc\n</PAGE>\nd\n"
                          "</PAGE>\n</DISPLAYTIME +250>\ne");
    ASSERT_EQ(s.pages.size(), 5u);
    EXPECT_EQ(s.pages[0].display_time, 5000u);
    EXPECT_EQ(s.pages[1].display_time, 5000u);
    EXPECT_EQ(s.pages[2].display_time, std::nullopt);
    EXPECT_EQ(s.pages[3].display_time, std::nullopt);
    EXPECT_EQ(s.pages[4].display_time, 250u);
}

TEST(BriefingScript, ScriptWideValuesTakeTheLastDirective) {
    // These values reach back to earlier pages: page one follows a.pcx in the script but still
    // gets b.pcx.
    auto s = parse_script("</BACKGROUND a.pcx>\none\n</PAGE>\ntwo\n</PAGE>\n</BACKGROUND b.pcx>\n"
                          "</FONTCOLOR Glue\\Tfont.PCX>\nthree\n</SCREENLOWERLEFT>");
    ASSERT_EQ(s.pages.size(), 3u);
    for (const BriefingPage& p : s.pages) {
        EXPECT_EQ(p.background, "b.pcx");
        EXPECT_EQ(p.font_color, "Glue\\Tfont.PCX");
        EXPECT_TRUE(p.screen_lower_left);
    }
    // A directive without a name counts as the last one, so it removes a.pcx from both pages.
    auto cleared = parse_script("</BACKGROUND a.pcx>\none\n</PAGE>\ntwo\n</BACKGROUND>");
    ASSERT_EQ(cleared.pages.size(), 2u);
    for (const BriefingPage& p : cleared.pages) {
        EXPECT_EQ(p.background, std::nullopt);
        EXPECT_FALSE(p.screen_lower_left);
    }
}

TEST(BriefingScript, TheFixtureWriterRoundTrips) {
    fx::ScriptText t;
    t.background = "x.pcx";
    t.pages = {{{"First", "  second"}, {}, false, 3000}, {{}, "intro.webm", true, {}}, {{"Last"}, {}, false, {}}};
    // Whatever line end the script uses, page text is joined with a plain \n.
    for (std::string end : {"\r\n", "\n", "\r"}) {
        t.line_end = end;
        auto s = parse_script(fx::briefing_script(t));
        ASSERT_EQ(s.pages.size(), 3u);
        EXPECT_EQ(s.pages[0].text, "First\n  second");
        EXPECT_EQ(s.pages[0].display_time, 3000u);
        EXPECT_EQ(s.pages[1].video, "intro.webm");
        EXPECT_TRUE(s.pages[1].video_autoproceed);
        // The fixture gives this page no time of its own, so the 3000 of the first page runs on.
        EXPECT_EQ(s.pages[1].display_time, 3000u);
        EXPECT_EQ(s.pages[2].text, "Last");
        EXPECT_EQ(s.pages[2].background, "x.pcx");
    }
}

TEST(BriefingScript, ShownPagesNeedTextOrVideo) {
    std::vector<BriefingPage> pages(3);
    pages[0].text = " \n ";
    pages[1].video = "v";
    pages[2].text = "t";
    // Edits the vector in place and keeps the order: the white-space page goes and "v" moves to
    // index 0.
    vornakel::campaign::keep_shown_pages(pages);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].video, "v");
    EXPECT_EQ(pages[1].text, "t");
}

// Which background path a script's name resolves to, given the files the storage holds.
TEST(LoadBriefing, BackgroundCandidatesInOrder) {
    struct Case {
        const char* name;
        std::string background;
        std::vector<std::string> stored;
        std::optional<std::string> found;
    };
    // The order tried is the name itself, .dds in place of .pcx, then hd2/ with .dds and hd2/ with
    // the name. Rows holding two files prove which one wins. Names match in lower case with
    // forward slashes, and one already under hd2/ gets no second prefix.
    const std::vector<Case> cases = {
        {"as named", "\"Art\\Room.PCX\"", {"art/room.pcx", "art/room.dds"}, "art/room.pcx"},
        {"dds beside", "\"Art\\Room.PCX\"", {"art/room.dds", "hd2/art/room.dds"}, "art/room.dds"},
        {"hd2 dds", "\"Art\\Room.PCX\"", {"hd2/art/room.dds", "hd2/art/room.pcx"}, "hd2/art/room.dds"},
        {"hd2 as named", "\"Art\\Room.PCX\"", {"hd2/art/room.pcx"}, "hd2/art/room.pcx"},
        {"none held", "\"Art\\Room.PCX\"", {}, std::nullopt},
        {"no second hd2", "hd2/x.dds", {"hd2/hd2/x.dds"}, std::nullopt},
        {"hd2 alone", "hd2/x.dds", {"hd2/x.dds"}, "hd2/x.dds"},
        {"not a pcx", "pic.dds", {"hd2/pic.dds"}, "hd2/pic.dds"},
    };
    for (const Case& c : cases) {
        fx::FakeInstall storage;
        fx::ScriptText t;
        t.background = c.background;
        t.font_color = "Glue\\TFont.pcx";
        t.pages = {{{"Page one"}, {}, false, {}}, {{"Page two"}, {}, false, {}}};
        storage.add(fx::briefing_storage_path("estt01"), fx::briefing_script(t));
        // The font colour file must be stored, or the field would come back empty whatever the
        // background does.
        storage.add("glue/tfont.pcx", "font colours");
        for (const auto& p : c.stored)
            storage.add(p, "image");
        Opened o(std::move(storage));
        ASSERT_TRUE(o.install) << c.name;
        auto s = load_briefing(*o.install, std::string("estt01"));
        ASSERT_TRUE(s) << c.name;
        ASSERT_EQ(s->pages.size(), 2u) << c.name;
        for (const auto& p : s->pages) {
            EXPECT_EQ(p.background, c.found) << c.name;
            EXPECT_EQ(p.font_color, "glue/tfont.pcx") << c.name;
        }
    }
}

TEST(LoadBriefing, LocaleThenEnglishElseNone) {
    fx::FakeInstall storage;
    storage.add(fx::briefing_storage_path("estt01"), "English");
    storage.add(fx::briefing_storage_path("estt01", "dede"), "Deutsch\n</FONTCOLOR missing.pcx>");
    storage.add(fx::briefing_storage_path("estt02"), "Only English");
    // With dede chosen, estt01 exists in both languages and the German one wins; estt02 falls back
    // to English.
    Opened o(std::move(storage), "dede");
    ASSERT_TRUE(o.install);
    auto de = load_briefing(*o.install, std::string("estt01"));
    ASSERT_TRUE(de);
    ASSERT_EQ(de->pages.size(), 1u);
    EXPECT_EQ(de->pages[0].text, "Deutsch");
    EXPECT_EQ(de->pages[0].font_color, std::nullopt);  // not in the storage
    auto en = load_briefing(*o.install, std::string("estt02"));
    ASSERT_TRUE(en);
    EXPECT_EQ(texts(*en), std::vector<std::string>{"Only English"});
    EXPECT_FALSE(load_briefing(*o.install, std::string("estt03")));
    EXPECT_FALSE(load_briefing(*o.install, std::nullopt));
    // The fallback is decided per file, so one install can mix both locales.
    EXPECT_EQ(vornakel::campaign::locale_or_enus(*o.install, "rez/estt02.txt"), "locales/enus/assets/rez/estt02.txt");
    EXPECT_EQ(vornakel::campaign::locale_or_enus(*o.install, "rez/estt01.txt"), "locales/dede/assets/rez/estt01.txt");
}

TEST(LoadBriefing, InvalidUtf8IsReplaced) {
    fx::FakeInstall storage;
    storage.add(fx::briefing_storage_path("estt01"), vornakel::Bytes{'a', 0xFF, 'b'});
    Opened o(std::move(storage));
    ASSERT_TRUE(o.install);
    auto s = load_briefing(*o.install, std::string("estt01"));
    ASSERT_TRUE(s);
    // 0xFF never occurs in UTF-8. It becomes a single U+FFFD and the letters around it survive.
    EXPECT_EQ(texts(*s), std::vector<std::string>{"a\uFFFDb"});
}

}  // namespace
