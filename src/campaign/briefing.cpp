// Briefing scripts: the line grammar, and the loader that finds a mission's script in the
// storage and resolves the files its pages name.
#include <fmt/format.h>

#include "campaign.hpp"
#include "campaign/text.hpp"
#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace vornakel::campaign {

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Optional '+', then only digits, at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    // A lone "+" is left empty by this and refused by the next test.
    if (s.starts_with('+'))
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot overflow however long the text is.
        if (v > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

std::optional<std::string> non_empty(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    return std::string(s);
}

// Turns CR LF and lone CR into LF, then cuts at each LF: "a\r\nb\rc" gives three lines, and a text
// ending in a line break gives an empty last one. The views point into `storage`, which must
// outlive them unchanged.
std::vector<std::string_view> script_lines(std::string_view text, std::string& storage) {
    storage.clear();
    storage.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            storage += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            storage += text[i];
        }
    }
    std::vector<std::string_view> lines;
    std::string_view all = storage;
    std::size_t pos = 0;
    while (true) {
        std::size_t nl = all.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back(all.substr(pos));
            return lines;
        }
        lines.push_back(all.substr(pos, nl - pos));
        pos = nl + 1;
    }
}

std::string normalise_file_name(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = c == '\\' ? '/' : ascii_to_lower(c);
    return out;
}

// The first candidate the storage holds wins, so the order set by background_candidates is the
// order of preference.
std::optional<std::string> resolve_background(const RetailInstall& install, std::string_view raw) {
    for (auto& c : background_candidates(raw))
        if (install.contains(c))
            return std::move(c);
    return std::nullopt;
}

}  // namespace

// For example "Glue\A.PCX" in quotes gives glue/a.pcx, glue/a.dds, hd2/glue/a.dds and
// hd2/glue/a.pcx, in that order.
std::vector<std::string> background_candidates(std::string_view raw) {
    std::string_view name = trim_white(raw);
    while (name.starts_with('"'))
        name.remove_prefix(1);
    while (name.ends_with('"'))
        name.remove_suffix(1);
    std::string n = normalise_file_name(name);
    std::vector<std::string> candidates = {n};
    if (n.size() > 3 && n.ends_with(".pcx")) {
        std::string_view stem = std::string_view(n).substr(0, n.size() - 4);
        candidates.push_back(fmt::format("{}.dds", stem));
        candidates.push_back(fmt::format("hd2/{}.dds", stem));
    }
    if (!n.starts_with("hd2/"))
        candidates.push_back(fmt::format("hd2/{}", n));
    return candidates;
}

// One pass over the lines. Text, video and display time gather on the open page, while the
// script-wide settings wait in locals and are stamped on all pages at the end, since a later
// directive also governs pages already closed.
BriefingScript parse_script(std::string_view text) {
    BriefingScript script;
    BriefingPage page;
    std::optional<std::uint32_t> running_time;
    std::optional<std::string> background, font_color;
    bool lower_left = false;

    // A page with neither text nor video is not stored but stays open, so two PAGE lines in a row
    // add nothing. The last display time carries over to the page that follows.
    auto close_page = [&] {
        if (!trim_white(page.text).empty() || page.video) {
            script.pages.push_back(std::move(page));
            page = BriefingPage{};
        }
        page.display_time = running_time;
    };

    std::string storage;
    for (std::string_view line : script_lines(text, storage)) {
        std::string_view kept = trim_white_end(line);
        std::string_view tested = trim_white(line);
        // A directive has the form "</NAME argument>": "</DISPLAYTIME 5000>" gives the name
        // DISPLAYTIME and the argument "5000".
        if (tested.size() >= 3 && tested.starts_with("</") && tested.ends_with(">")) {
            std::string_view inner = tested.substr(2, tested.size() - 3);
            std::size_t pos = 0;
            std::optional<Utf8Char> split;
            // Walks whole characters, so white space outside ASCII also ends the name. Invalid
            // bytes count as part of the name.
            while (auto ch = next_char(inner, pos)) {
                if (ch->valid && is_white_space(ch->code)) {
                    split = ch;
                    break;
                }
                pos += ch->size;
            }
            std::string name(inner.substr(0, pos));
            std::string_view arg = split ? trim_white(inner.substr(pos + split->size)) : std::string_view{};
            for (char& c : name)
                c = ascii_upper(c);
            if (name == "PAGE") {
                close_page();
            } else if (name == "VIDEO" || name == "VIDEOAUTOPROCEED") {
                // The last video directive of a page decides both fields: one without an argument
                // removes the video, and a plain VIDEO clears an earlier autoproceed.
                page.video = non_empty(arg);
                page.video_autoproceed = name == "VIDEOAUTOPROCEED";
            } else if (name == "DISPLAYTIME") {
                // A bad or absent argument gives none, which ends the timed advance for this page
                // and the later ones until another DISPLAYTIME.
                running_time = parse_u32(arg);
                page.display_time = running_time;
            } else if (name == "BACKGROUND") {
                background = non_empty(arg);
            } else if (name == "FONTCOLOR") {
                font_color = non_empty(arg);
            } else if (name == "SCREENLOWERLEFT") {
                lower_left = true;
            }
            // TEXTBOX changes nothing on the pages; empty and unknown names are ignored.
            continue;
        }
        // A line that is just a number is dropped: "12" vanishes, while "12 ships" stays text.
        if (parse_u32(tested))
            continue;
        // Blank lines before the first text are dropped; later ones are kept as gaps between
        // paragraphs.
        if (page.text.empty() && tested.empty())
            continue;
        if (!page.text.empty())
            page.text += '\n';
        // Adds the line with its indentation, since only its end was trimmed.
        page.text += kept;
    }
    // The last page needs no PAGE line after it, so it is stored here under the same test as in
    // close_page.
    if (!trim_white(page.text).empty() || page.video)
        script.pages.push_back(std::move(page));

    for (BriefingPage& p : script.pages) {
        p.background = background;
        p.font_color = font_color;
        p.screen_lower_left = lower_left;
        // Removes the blank lines left at the end, and the indentation of the first line.
        p.text = std::string(trim_white(p.text));
    }
    return script;
}

std::optional<std::string> locale_or_enus(const RetailInstall& install, std::string_view rel) {
    std::string local = fmt::format("locales/{}/assets/{}", install.locale, rel);
    if (install.contains(local))
        return local;
    std::string english = fmt::format("locales/enus/assets/{}", rel);
    if (install.contains(english))
        return english;
    return std::nullopt;
}

std::optional<BriefingScript> load_briefing(const RetailInstall& install,
                                            const std::optional<std::string>& name,
                                            std::optional<RetailError>* fault) {
    if (!name)
        return std::nullopt;
    auto path = locale_or_enus(install, fmt::format("rez/{}.txt", *name));
    if (!path)
        return std::nullopt;
    auto bytes = install.read_by_path(*path);
    if (!bytes) {
        // Reached only for a path the storage lists, so this is a read fault and not a script that
        // is simply absent.
        retail::note_fault(fault, *path, bytes.error());
        return std::nullopt;
    }
    BriefingScript script = parse_script(decode_utf8_lossy(*bytes));
    for (BriefingPage& page : script.pages) {
        if (page.background)
            page.background = resolve_background(install, *page.background);
        // Unlike a background, this name is tried in one form only: lower case with forward
        // slashes, without stripping quotes or looking below "hd2/".
        if (page.font_color) {
            std::string file = normalise_file_name(*page.font_color);
            page.font_color = install.contains(file) ? std::optional<std::string>(std::move(file)) : std::nullopt;
        }
    }
    return script;
}

// Uses the same test as parse_script, whose own result holds no such page, so this removes
// something only from a list built or changed elsewhere.
void keep_shown_pages(std::vector<BriefingPage>& pages) {
    std::erase_if(pages, [](const BriefingPage& p) { return trim_white(p.text).empty() && !p.video; });
}

}  // namespace vornakel::campaign
