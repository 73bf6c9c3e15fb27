// The help lines and start-up tips of the game's string files.
#include <algorithm>
#include <charconv>
#include <numeric>

#include <nlohmann/json.hpp>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "menu.hpp"

namespace vornakel::menu {

namespace {

// The result points into `element`, so it holds only while that JSON value lives unchanged. A
// missing member and one that is no string both give null, which the parsers below take as a skip.
const std::string* string_member(const nlohmann::json& element, const char* name) {
    if (!element.is_object())
        return nullptr;
    const auto it = element.find(name);
    if (it == element.end() || !it->is_string())
        return nullptr;
    return it->get_ptr<const std::string*>();
}

// Digits of `text` in `base`, with one optional leading "+", as an unsigned 32-bit value; from_chars
// itself takes no sign and no empty text.
std::optional<std::uint32_t> parse_unsigned(std::string_view text, int base) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::uint32_t v = 0;
    // from_chars stops at the first character that is no digit and still reports success, so "12x"
    // would pass as 12 without the test on `end`. In base 10, "4294967296" no longer fits and
    // fails through `ec`.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// "STR_HELP_1" and "STR_HELP_1-0" both give 0, "STR_HELP_1-12" gives 12. "STR_HELP_10" gives none
// because a "-" must follow the prefix, and "STR_HELP_1-" because no digits are left.
std::optional<std::uint32_t> help_number(std::string_view key) {
    constexpr std::string_view FIRST = "STR_HELP_1";
    if (key == FIRST)
        return 0;
    if (!key.starts_with(FIRST) || key.size() == FIRST.size() || key[FIRST.size()] != '-')
        return std::nullopt;
    return parse_unsigned(key.substr(FIRST.size() + 1), 10);
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string> parse_tips(const nlohmann::json& array) {
    std::vector<std::string> tips;
    if (!array.is_array())
        return tips;
    for (const nlohmann::json& element : array) {
        const std::string* value = string_member(element, "Value");
        if (value == nullptr)
            continue;
        std::string tip;
        // White space is only remembered, then written as one space before the next visible
        // character. Leading and trailing runs thus never reach the tip: "  a \n b " becomes "a
        // b".
        bool gap = false;
        for (std::size_t pos = 0; pos < value->size();) {
            const auto c = utf8_at(*value, pos);
            // A byte that does not decode is copied as it is and counts as one, which keeps the
            // loop moving.
            const std::size_t n = c ? c->size : 1;
            if (c && is_white_space(c->code)) {
                gap = true;
            } else {
                if (gap && !tip.empty())
                    tip += ' ';
                gap = false;
                tip.append(*value, pos, n);
            }
            pos += n;
        }
        if (!tip.empty())
            tips.push_back(std::move(tip));
    }
    return tips;
}

std::vector<std::pair<std::uint32_t, std::string>> parse_help_lines(const nlohmann::json& array) {
    std::vector<std::pair<std::uint32_t, std::string>> lines;
    if (!array.is_array())
        return lines;
    for (const nlohmann::json& element : array) {
        const std::string* key = string_member(element, "Key");
        const auto number = key ? help_number(*key) : std::nullopt;
        const std::string* value = number ? string_member(element, "Value") : nullptr;
        if (value == nullptr)
            continue;
        // The comparison sees the raw value, before unescaping. A blank line keeps its number and
        // so its place in the sorted text.
        lines.emplace_back(*number, *value == "<<PLACEHOLDER>>" ? std::string() : unescape_u(*value));
    }
    return lines;
}

std::vector<std::string> sorted_help_lines(std::vector<std::pair<std::uint32_t, std::string>> lines) {
    // Stable: equal numbers keep their file order, the position breaking the tie.
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return lines[a].first != lines[b].first ? lines[a].first < lines[b].first : a < b;
    });
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (std::size_t i : order)
        out.push_back(std::move(lines[i].second));
    return out;
}

std::string unescape_u(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    for (;;) {
        const std::size_t at = text.find("\\u", i);
        if (at == std::string_view::npos) {
            out.append(text.substr(i));
            return out;
        }
        out.append(text.substr(i, at - i));
        const std::size_t digits = at + 2;
        std::optional<std::uint32_t> code;
        if (text.size() - digits >= 4)
            code = parse_unsigned(text.substr(digits, 4), 16);
        if (code && append_utf8(out, static_cast<char32_t>(*code))) {
            // Resuming behind the four digits means decoded output is not scanned again. Each
            // escape stands alone; two in a row are not joined into one character.
            i = digits + 4;
        } else {
            out += '\\';
            i = at + 1;  // the "u" and what follows are plain text
        }
    }
}

// The JSON parser refuses text that is not UTF-8.
std::optional<nlohmann::json> parse_json_array(std::string_view text) {
    while (text.starts_with(BYTE_ORDER_MARK))
        text.remove_prefix(BYTE_ORDER_MARK.size());
    // With exceptions off, a parse failure gives a discarded value, which is no array, so the one
    // test below covers bad JSON and a wrong top level alike.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_array())
        return std::nullopt;
    return j;
}

std::optional<nlohmann::json> read_json_array(const std::filesystem::path& path) {
    const auto bytes = read_file(path, MAX_STRING_FILE);
    if (!bytes)
        return std::nullopt;
    return parse_json_array(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::vector<std::string> read_tips(const std::filesystem::path& asset_root) {
    const auto j = read_json_array(asset_root / "ui" / "tips_txt.json");
    return j ? parse_tips(*j) : std::vector<std::string>{};
}

// Parsing keeps file order; sorting by help number comes last.
std::vector<std::string> read_help_lines(const std::filesystem::path& asset_root) {
    const auto j = read_json_array(asset_root / "ui" / "help_txt.json");
    return j ? sorted_help_lines(parse_help_lines(*j)) : std::vector<std::string>{};
}

}  // namespace vornakel::menu
