/*
 * Gathers units, their command cards and default hotkeys from an installed script or from built-in
 * JSON, and loads, saves and changes key bindings. JsParser turns two literals of the script into
 * Js trees, which extract_raw joins with the string table into RawData. HotkeyData::get builds its
 * lookup form from INSTALL, or from the JSON when that is unset, and keeps the choice for the
 * whole process, so INSTALL has to be filled before the first call. Bindings are a table indexed
 * by action id: defaults come first, a saved file is laid over them, and apply_rebind edits the
 * result.
 */
#include "hotkey_data.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "campaign/text.hpp"
#include "core/sealed.hpp"
#include "core/utf8.hpp"
#include "data.hpp"
#include "launch_options.hpp"
#include "retail.hpp"
#include "retail_discovery.hpp"
#include "tables.hpp"
#include "user_folders.hpp"

namespace vornakel {

// ---------------------------------------------------------------------------------------------
// Literal parser

const Js* Js::field(std::string_view name) const {
    // Null for anything but an object, so callers may ask a value of any kind. Of two equal keys
    // the first wins, and the pointer is good only while this node's members stay as they are.
    if (kind != Kind::Object)
        return nullptr;
    for (const JsMember& m : members)
        if (m.key == name)
            return &m.value;
    return nullptr;
}

void JsParser::skip_white() {
    // Not 0x0B: the script's minifier never writes it, and the format does not count it.
    while (!at_end()) {
        const char c = peek();
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ')
            return;
        ++pos_;
    }
}

// Reads an optional minus and decimal digits; a lone "-" or a number beyond 64 bits gives nothing.
// Fractions are not understood: "1.5" yields 1 and leaves ".5", on which the enclosing object or
// array then fails.
std::optional<std::int64_t> JsParser::digits() {
    const std::size_t start = pos_;
    if (!at_end() && peek() == '-')
        ++pos_;
    const std::size_t first_digit = pos_;
    while (!at_end() && peek() >= '0' && peek() <= '9')
        ++pos_;
    if (pos_ == first_digit)
        return std::nullopt;
    std::int64_t v = 0;
    const char* begin = text_.data() + start;
    const char* end = text_.data() + pos_;
    const auto r = std::from_chars(begin, end, v);
    if (r.ec != std::errc{} || r.ptr != end)
        return std::nullopt;
    return v;
}

// Takes a bare or a quoted key, both limited to letters, digits, "_" and "$". So "a-b" in quotes
// fails at the dash, and an empty key fails as well.
std::optional<std::string> JsParser::key() {
    skip_white();
    const bool quoted = !at_end() && peek() == '"';
    if (quoted)
        ++pos_;
    const std::size_t start = pos_;
    auto key_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    };
    while (!at_end() && key_char(peek()))
        ++pos_;
    if (pos_ == start)
        return std::nullopt;
    std::string out(text_.substr(start, pos_ - start));
    if (quoted) {
        skip_white();
        if (at_end() || peek() != '"')
            return std::nullopt;
        ++pos_;
    }
    return out;
}

// The caller has seen the "{" and pos_ stands on it. Equal keys are all kept in script order,
// which leaves it to the lookup to pick one.
std::optional<Js> JsParser::object() {
    ++pos_;  // "{"
    Js obj;
    obj.kind = Js::Kind::Object;
    for (;;) {
        skip_white();
        if (at_end())
            return std::nullopt;
        if (peek() == '}') {
            ++pos_;
            return obj;
        }
        auto k = key();
        if (!k)
            return std::nullopt;
        skip_white();
        if (at_end() || peek() != ':')
            return std::nullopt;
        ++pos_;
        auto v = value();
        if (!v)
            return std::nullopt;
        obj.members.push_back({std::move(*k), std::move(*v)});
        // Commas are optional between members, and one may trail.
        skip_white();
        if (!at_end() && peek() == ',')
            ++pos_;
    }
}

// Like object(), needs pos_ on the opening bracket. "[1 2,]" reads as two elements, but "[1,,2]"
// fails because the second comma is no value.
std::optional<Js> JsParser::array() {
    ++pos_;  // "["
    Js arr;
    arr.kind = Js::Kind::Array;
    for (;;) {
        skip_white();
        if (at_end())
            return std::nullopt;
        if (peek() == ']') {
            ++pos_;
            return arr;
        }
        auto v = value();
        if (!v)
            return std::nullopt;
        arr.elements.push_back(std::move(*v));
        skip_white();
        if (!at_end() && peek() == ',')
            ++pos_;
    }
}

std::optional<Js> JsParser::value() {
    // Depth bounds the recursion through object() and array(), and the count bounds the size of
    // the whole tree. A failed return leaves depth_ raised, which has no effect on the result
    // since both callers give up at the first failed value.
    if (++depth_ > MAX_DEPTH || ++values_ > MAX_VALUES)
        return std::nullopt;
    skip_white();
    if (at_end())
        return std::nullopt;
    std::optional<Js> out;
    switch (peek()) {
    case '{':
        out = object();
        break;
    case '[':
        out = array();
        break;
    case '"': {
        // No escapes: a backslash is an ordinary character.
        const std::size_t close = text_.find('"', pos_ + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        Js s;
        s.kind = Js::Kind::String;
        s.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        out = std::move(s);
        break;
    }
    case '!': {
        // The minifier's booleans: "!0" is true, "!1" (or "!" and anything else) false.
        if (pos_ + 1 >= text_.size())
            return std::nullopt;
        Js b;
        b.kind = Js::Kind::Boolean;
        b.boolean = text_[pos_ + 1] == '0';
        pos_ += 2;
        out = std::move(b);
        break;
    }
    // A reference to an action: "i[664]" becomes Index 664. Space may stand before the closing
    // bracket but not after the opening one, and an id outside 0 to 65535 fails the parse.
    case 'i': {
        ++pos_;
        if (at_end() || peek() != '[')
            return std::nullopt;
        ++pos_;
        const auto n = digits();
        if (!n)
            return std::nullopt;
        skip_white();
        if (at_end() || peek() != ']')
            return std::nullopt;
        ++pos_;
        if (*n < 0 || *n > 0xFFFF)
            return std::nullopt;
        Js r;
        r.kind = Js::Kind::Index;
        r.index = static_cast<std::uint16_t>(*n);
        out = std::move(r);
        break;
    }
    default: {
        const auto n = digits();
        if (!n)
            return std::nullopt;
        Js num;
        num.kind = Js::Kind::Number;
        num.number = *n;
        out = std::move(num);
        break;
    }
    }
    // Reached with nothing when the nested object or array failed; the other cases have returned
    // by themselves.
    if (!out)
        return std::nullopt;
    --depth_;
    return out;
}

namespace hotkey_data {

namespace {

struct BuiltinLabel {
    std::uint16_t id;
    std::string_view label;
};

// Names for the actions whose string holds only the hotkey character.
constexpr std::array<BuiltinLabel, 25> BUILTIN_LABELS = {{
    {339, "Tank Mode"},
    {345, "Decloak"},
    {373, "Unburrow"},
    {374, "Infest Veveda Command Center"},
    {629, "Place Wormway Canal Exit"},
    {664, "Move"},
    {665, "Stop"},
    {666, "Attack"},
    {667, "Patrol"},
    {668, "Hold Position"},
    {670, "Land"},
    {671, "Liftoff"},
    {672, "Set Rally Point"},
    {673, "Recharge Shields"},
    {674, "Select Larva"},
    {675, "Gather"},
    {676, "Return Cargo"},
    {677, "Repair"},
    {678, "Build Structure"},
    {679, "Build Advanced Structure"},
    {680, "Basic Mutation"},
    {681, "Advanced Mutation"},
    {683, "Load"},
    {684, "Unload All"},
    {685, "Nuclear Strike"},
}};

// Asked only when a string leaves no label; an id missing from the table makes action_def fail.
std::optional<std::string_view> builtin_label(std::uint16_t id) {
    for (const BuiltinLabel& b : BUILTIN_LABELS)
        if (b.id == id)
            return b.label;
    return std::nullopt;
}

// The name and default key of action `id` from string `id` (counted from 1).
std::optional<ActionDef> action_def(std::uint16_t id, const StringTable& strings, const std::string& icon,
                                    std::uint8_t x, std::uint8_t y) {
    // Ids count from 1 and the table from 0, so action 664 reads entry 663. Id 0 would wrap to a
    // huge index.
    if (id == 0)
        return std::nullopt;
    const std::string* s = strings.get(id - std::size_t{1});
    if (!s || s->empty())
        return std::nullopt;
    const auto first = campaign::next_char(*s, 0);
    if (!first)
        return std::nullopt;
    char32_t key = first->code;
    std::string key_text = s->substr(0, first->size);
    // Capitals are folded to lower case in the code and the text alike, so the two agree. The
    // string "M", byte 1, "Move" gives code 109, text "m" and label "Move". Other characters stay
    // as they are.
    if (key >= U'A' && key <= U'Z') {
        key = key - U'A' + U'a';
        key_text = std::string(1, static_cast<char>(key));
    }
    std::string_view rest = std::string_view(*s).substr(first->size);
    // One marker byte (U+0001..U+0005) may sit between the key and the name.
    if (!rest.empty() && rest.front() >= 0x01 && rest.front() <= 0x05)
        rest.remove_prefix(1);
    std::string label;
    // Bytes 1 to 8 are dropped wherever they stand. UTF-8 bytes from 0x80 up pass whether char is
    // signed or not: as negatives they are below 0x01, otherwise above 0x08.
    for (char c : rest)
        if (c < 0x01 || c > 0x08)
            label += c;
    if (label.empty()) {
        const auto builtin = builtin_label(id);
        if (!builtin)
            return std::nullopt;
        label = std::string(*builtin);
    }
    ActionDef def;
    def.label = std::move(label);
    def.icon = icon;
    def.x = x;
    def.y = y;
    def.default_text = std::move(key_text);
    def.default_code = static_cast<std::uint16_t>(key & 0xFFFF);
    return def;
}

// Action id -> the first member of the actions literal whose key reads as that id. Keys that are
// no number are passed over.
using ActionIndex = std::unordered_map<std::uint16_t, const Js*>;

// The map points into `actions`, which must outlive it and stay unchanged; extract_raw keeps both
// as locals for that reason.
ActionIndex index_actions(const Js& actions) {
    ActionIndex index;
    for (const JsMember& m : actions.members)
        if (const auto id = parse_u16(m.key))
            index.try_emplace(*id, &m.value);
    return index;
}

// Null covers both a missing field and one of another kind, so a caller needs one test for either.
const std::string* string_field(const Js& v, std::string_view name) {
    const Js* f = v.field(name);
    return f && f->kind == Js::Kind::String ? &f->text : nullptr;
}

std::optional<std::int64_t> number_field(const Js& v, std::string_view name) {
    const Js* f = v.field(name);
    if (!f || f->kind != Js::Kind::Number)
        return std::nullopt;
    return f->number;
}

bool nonempty_object(const Js& v) { return v.kind == Js::Kind::Object && !v.members.empty(); }

// Takes the number after the last underscore: "unit_name_12" gives 12. Without an underscore, or
// with something else than a 16-bit number behind it, the id is 0, so 0 does not tell these cases
// apart.
std::uint16_t loc_key_id(std::string_view loc_key) {
    const std::size_t underscore = loc_key.rfind('_');
    if (underscore == std::string_view::npos)
        return 0;
    return parse_u16(loc_key.substr(underscore + 1)).value_or(0);
}

// Any missing or mistyped part fails the unit, and extract_raw then drops everything. That is why
// it does no harm that actions are added to `raw` along the way, before the unit is known to be
// whole.
std::optional<UnitDef> unit_def(const Js& e, const ActionIndex& actions, const StringTable& strings, RawData& raw) {
    if (!nonempty_object(e))
        return std::nullopt;
    UnitDef u;
    const std::string* loc_key = string_field(e, "locKey");
    if (!loc_key)
        return std::nullopt;
    u.loc_key = *loc_key;
    u.id = loc_key_id(u.loc_key);
    const Js* cards = e.field("actionCards");
    if (!cards || cards->kind != Js::Kind::Array)
        return std::nullopt;
    for (const Js& c : cards->elements) {
        if (!nonempty_object(c))
            return std::nullopt;
        const Js* list = c.field("actions");
        if (!list || list->kind != Js::Kind::Array)
            return std::nullopt;
        CardDef card;
        for (const Js& ref : list->elements) {
            // A card lists its actions by reference; a definition written in place is refused,
            // since it would carry no id.
            if (ref.kind != Js::Kind::Index)
                return std::nullopt;
            const auto found = actions.find(ref.index);
            if (found == actions.end() || !nonempty_object(*found->second))
                return std::nullopt;
            const Js* def = found->second;
            const auto x = number_field(*def, "x");
            const auto y = number_field(*def, "y");
            const std::string* icon = string_field(*def, "icon");
            if (!x || !y || !icon)
                return std::nullopt;
            // Positions keep their low byte, so 257 turns into 1 and -1 into 255. The JSON reader
            // refuses such values instead.
            const auto x8 = static_cast<std::uint8_t>(*x & 0xFF);
            const auto y8 = static_cast<std::uint8_t>(*y & 0xFF);
            // An action on several cards is named from its first use.
            std::string key = std::to_string(ref.index);
            // The key is the id as decimal text, the same form that the JSON has, and
            // HotkeyData::build turns it back into a number.
            if (!raw.actions.contains(key)) {
                auto a = action_def(ref.index, strings, *icon, x8, y8);
                if (!a)
                    return std::nullopt;
                raw.actions.emplace(std::move(key), std::move(*a));
            }
            card.actions.push_back({ref.index, x8, y8, *icon});
        }
        const std::string* label = string_field(c, "label");
        if (!label)
            return std::nullopt;
        card.label = *label;
        u.cards.push_back(std::move(card));
    }
    const std::string* type = string_field(e, "type");
    const std::string* icon = string_field(e, "icon");
    if (!type || !icon)
        return std::nullopt;
    u.kind = *type;
    u.icon = *icon;
    return u;
}

// The literal right after the first occurrence of `marker`, when it is an object.
std::optional<Js> literal_after(std::string_view script, std::string_view marker) {
    const std::size_t at = script.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The parser stops at the end of the literal, so the script may go on with anything after it.
    // Only space may stand between the marker and the literal.
    JsParser p(script, at + marker.size());
    auto v = p.value();
    if (!v || v->kind != Js::Kind::Object)
        return std::nullopt;
    return v;
}

}  // namespace

// The range test comes before the cast, so 65536 gives nothing rather than 0.
std::optional<std::uint16_t> parse_u16(std::string_view text) {
    const auto v = launch::parse_unsigned(text);
    if (!v || *v > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

// All or nothing: one bad unit discards the whole extraction. Actions reach the result through the
// cards that use them, so one that no card refers to is left out.
std::optional<RawData> extract_raw(std::string_view script, const StringTable& strings) {
    const auto actions = literal_after(script, "e.Actions=");
    if (!actions)
        return std::nullopt;
    const auto units = literal_after(script, "e.Units=");
    if (!units)
        return std::nullopt;
    const ActionIndex index = index_actions(*actions);
    RawData raw;
    for (const JsMember& group : units->members) {
        if (group.value.kind != Js::Kind::Array)
            return std::nullopt;
        std::vector<UnitDef> list;
        for (const Js& e : group.value.elements) {
            auto u = unit_def(e, index, strings, raw);
            if (!u)
                return std::nullopt;
            list.push_back(std::move(*u));
        }
        // A group key given twice keeps its later list.
        raw.units.insert_or_assign(group.key, std::move(list));
    }
    return raw;
}

// An unreadable script, bad UTF-8, no string table and a malformed literal all end alike:
// FALLBACK_LINE goes to `err`, the result is false and `cell` is not set.
bool extract_panel(const RetailInstall& install, const GameData* data, std::ostream& err,
                   OnceCell<RawData>& cell) {
    std::optional<RawData> raw;
    const auto script = install.read(PANEL_SCRIPT);
    // A view into the bytes that `script` owns, so `script` has to stay alive until extract_raw is
    // done.
    const std::string_view text =
        script ? std::string_view(reinterpret_cast<const char*>(script->data()), script->size()) : std::string_view{};
    if (script && is_valid_utf8(text)) {
        // Declared out here because `strings` may point at it through the extract_raw call.
        std::optional<StringTable> table;
        if (!data) {
            // Without game tables the names still come from the classic string table.
            if (const auto tbl = install.read("rez/stat_txt.tbl"))
                if (auto parsed = StringTable::parse(*tbl))
                    table = std::move(*parsed);
        }
        const StringTable* strings = data ? &data->strings : (table ? &*table : nullptr);
        if (strings)
            raw = extract_raw(text, *strings);
    }
    if (!raw) {
        err << FALLBACK_LINE << '\n';
        return false;
    }
    cell.set(std::move(*raw));
    return true;
}

// ---------------------------------------------------------------------------------------------
// JSON form

namespace {

using nlohmann::json;

// Points into `obj`, so the result lasts no longer than that document does.
const json* member(const json& obj, const char* name) {
    const auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<std::string> json_string(const json& obj, const char* name) {
    const json* v = member(obj, name);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

// Only a non-negative integer literal counts as unsigned here, so -1 and 1.0 are refused. Callers
// pass the top of their target type as `max`, which is what keeps their later casts from losing
// bits.
std::optional<std::uint64_t> json_unsigned(const json& obj, const char* name, std::uint64_t max) {
    const json* v = member(obj, name);
    if (!v || !v->is_number_unsigned())
        return std::nullopt;
    const auto n = v->get<std::uint64_t>();
    if (n > max)
        return std::nullopt;
    return n;
}

// All six fields are required and must have the right type. Members with other names are ignored.
std::optional<ActionDef> json_action(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    auto label = json_string(j, "label");
    auto icon = json_string(j, "icon");
    auto x = json_unsigned(j, "x", 0xFF);
    auto y = json_unsigned(j, "y", 0xFF);
    auto text = json_string(j, "default_text");
    auto code = json_unsigned(j, "default_code", 0xFFFF);
    if (!label || !icon || !x || !y || !text || !code)
        return std::nullopt;
    return ActionDef{std::move(*label), std::move(*icon), static_cast<std::uint8_t>(*x),
                     static_cast<std::uint8_t>(*y), std::move(*text), static_cast<std::uint16_t>(*code)};
}

// Position and icon are stored with the card as well as with the action, and nothing here compares
// the two.
std::optional<CardAction> json_card_action(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    auto id = json_unsigned(j, "id", 0xFFFF);
    auto x = json_unsigned(j, "x", 0xFF);
    auto y = json_unsigned(j, "y", 0xFF);
    auto icon = json_string(j, "icon");
    if (!id || !x || !y || !icon)
        return std::nullopt;
    return CardAction{static_cast<std::uint16_t>(*id), static_cast<std::uint8_t>(*x),
                      static_cast<std::uint8_t>(*y), std::move(*icon)};
}

// One bad action fails the card, which fails its unit and so the whole document. An empty list is
// accepted.
std::optional<CardDef> json_card(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    auto label = json_string(j, "label");
    const json* actions = member(j, "actions");
    if (!label || !actions || !actions->is_array())
        return std::nullopt;
    CardDef card{std::move(*label), {}};
    for (const json& a : *actions) {
        auto ca = json_card_action(a);
        if (!ca)
            return std::nullopt;
        card.actions.push_back(std::move(*ca));
    }
    return card;
}

// Unlike unit_def, which derives the id from the loc_key, this takes it from a field of its own.
std::optional<UnitDef> json_unit(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    auto id = json_unsigned(j, "id", 0xFFFF);
    auto kind = json_string(j, "kind");
    auto loc_key = json_string(j, "loc_key");
    auto icon = json_string(j, "icon");
    const json* cards = member(j, "cards");
    if (!id || !kind || !loc_key || !icon || !cards || !cards->is_array())
        return std::nullopt;
    UnitDef u{static_cast<std::uint16_t>(*id), std::move(*kind), std::move(*loc_key), std::move(*icon), {}};
    for (const json& c : *cards) {
        auto card = json_card(c);
        if (!card)
            return std::nullopt;
        u.cards.push_back(std::move(*card));
    }
    return u;
}

}  // namespace

std::optional<RawData> raw_from_json(std::string_view text) {
    // The reader keeps the last of two equal keys silently; a field given twice is a fault here.
    std::vector<std::set<std::string>> open;
    bool twice = false;
    const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            if (!open.empty())
                open.pop_back();
        } else if (event == json::parse_event_t::key && !open.empty()) {
            if (!open.back().insert(parsed.get<std::string>()).second)
                twice = true;
        }
        // Keeps every value: the callback only watches, and the verdict falls after the parse.
        return true;
    };
    // With exceptions off, a syntax error comes back as a discarded value, which the next test
    // catches.
    const json doc = json::parse(text, watch, /*allow_exceptions=*/false);
    if (doc.is_discarded() || twice || !doc.is_object())
        return std::nullopt;
    const json* actions = member(doc, "actions");
    const json* units = member(doc, "units");
    if (!actions || !actions->is_object() || !units || !units->is_object())
        return std::nullopt;
    RawData raw;
    for (const auto& [key, value] : actions->items()) {
        auto a = json_action(value);
        if (!a)
            return std::nullopt;
        // Keys are stored as text without a check that they are numbers; build passes over those
        // that are not.
        raw.actions.emplace(key, std::move(*a));
    }
    for (const auto& [key, value] : units->items()) {
        if (!value.is_array())
            return std::nullopt;
        std::vector<UnitDef> list;
        for (const json& u : value) {
            auto def = json_unit(u);
            if (!def)
                return std::nullopt;
            list.push_back(std::move(*def));
        }
        raw.units.emplace(key, std::move(list));
    }
    return raw;
}

}  // namespace hotkey_data

// ---------------------------------------------------------------------------------------------
// The process-wide data

HotkeyData HotkeyData::build(const RawData& raw) {
    HotkeyData out;
    for (const auto& [key, def] : raw.actions)
        if (const auto id = hotkey_data::parse_u16(key))
            out.actions.insert_or_assign(*id, def);
    out.units = raw.units;
    for (const auto& [group, list] : raw.units) {
        for (const UnitDef& u : list) {
            // A set, so an action on three cards of one unit adds one to its count, not three.
            // unit_counts thus tells how many listed units hold an action.
            std::set<std::uint16_t> held;
            for (const CardDef& c : u.cards)
                for (const CardAction& a : c.actions)
                    held.insert(a.id);
            for (std::uint16_t id : held)
                ++out.unit_counts[id];
        }
    }
    return out;
}

const HotkeyData& HotkeyData::get() {
    // A function-local static: the first caller builds it, concurrent callers wait.
    static const HotkeyData data = [] {
        // Looked at in this one run; a value that INSTALL gets later goes unseen.
        if (const RawData* installed = hotkey_data::INSTALL.get())
            return build(*installed);
        // If the JSON does not read, the data is empty rather than an error, and default_bindings
        // then gives one unbound entry.
        return build(hotkey_data::raw_from_json(hotkey_data::BUILTIN_JSON).value_or(RawData{}));
    }();
    return data;
}

// ---------------------------------------------------------------------------------------------
// Key bindings

Bindings HotkeyData::default_bindings() const {
    // The table reaches to the highest action id and has at least one entry. Adding in size_t
    // keeps id 65535 from wrapping to 0. Ids without an action, or with an empty default text,
    // stay unbound.
    std::size_t length = 1;
    for (const auto& [id, def] : actions)
        length = std::max<std::size_t>(length, std::size_t{id} + 1);
    Bindings table(length);
    for (const auto& [id, def] : actions) {
        if (def.default_text.empty())
            continue;
        // The extractor keeps one whole character; a byte that is no UTF-8 still shows as itself.
        const auto first = utf8_at(def.default_text, 0);
        const char32_t key = first ? first->code : static_cast<unsigned char>(def.default_text[0]);
        table[id] = KeyBind{key, def.default_code};
    }
    return table;
}

namespace hotkey_data {

std::optional<Bindings> read_bindings(ByteSpan file, const Bindings& defaults) {
    // The payload is the highest id n as 16 bits, followed by n + 1 codes of 16 bits each.
    constexpr std::size_t MAX_PAYLOAD = 2 + 2 * (BINDINGS_MAX_ID + 1);
    const auto sealed = unseal(file, BINDINGS_MAGIC, BINDINGS_VERSION, BINDINGS_VERSION, MAX_PAYLOAD);
    if (!sealed)
        return std::nullopt;
    ByteReader r(sealed->payload);
    const auto n = r.u16le();
    // The length must match exactly: n = 2 calls for 6 more bytes. The loop's unchecked reads rest
    // on this.
    if (!n || *n > BINDINGS_MAX_ID || r.remaining() != 2 * (std::size_t{*n} + 1))
        return std::nullopt;
    // Starting from the defaults lets ids above n, which the file does not mention, keep their
    // default. Within the file a code of 0 unbinds the action even where a default exists.
    Bindings table = defaults;
    for (std::size_t i = 0; i <= *n; ++i) {
        const std::uint16_t code = *r.u16le();
        std::optional<KeyBind> entry;
        if (code >= 'A' && code <= 'Z') {
            entry = KeyBind{code, code};
        } else if (code >= 'a' && code <= 'z') {
            // The file holds no display character, so it is made from the code: 109 ('m') gives
            // key 'M' and keeps code 109.
            entry = KeyBind{static_cast<char32_t>(code - 'a' + 'A'), code};
        } else if (code != 0) {
            // A saved default that is no letter (a digit, say) must not cost every other binding.
            if (i >= defaults.size() || !defaults[i] || defaults[i]->code != code)
                return std::nullopt;
            entry = defaults[i];
        }
        // Entries past the defaults are checked but not stored, so the result has the size of
        // `defaults`.
        if (i < table.size())
            table[i] = entry;
    }
    return table;
}

Bindings load_bindings_from(const std::optional<std::filesystem::path>& path, const Bindings& defaults) {
    // No path, a missing file, a size out of bounds and a file that fails to read or decode all
    // give the defaults, without telling the caller which it was.
    if (!path)
        return defaults;
    std::error_code ec;
    // The error_code form reports a missing file through `ec` instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(*path, ec);
    if (ec || size < BINDINGS_FILE_MIN || size > BINDINGS_FILE_MAX)
        return defaults;
    const auto bytes = read_file(*path, BINDINGS_FILE_MAX);
    if (!bytes)
        return defaults;
    return read_bindings(*bytes, defaults).value_or(defaults);
}

// This calls HotkeyData::get and so settles where the data comes from; an extraction into INSTALL
// has to happen earlier.
Bindings load_bindings() {
    return load_bindings_from(hotkey_save_path(Env::process()), HotkeyData::get().default_bindings());
}

// Only the codes are saved, and read_bindings rebuilds the key characters. Three entries give n =
// 2 and a payload of 2 + 6 = 8 bytes.
Bytes bindings_bytes(const Bindings& table) {
    ByteWriter w;
    // An empty table is written as one unbound entry, so the file keeps its 2n + 42 bytes.
    const std::size_t count = std::max<std::size_t>(table.size(), 1);
    // Stores the last index rather than the count, so a full table of 65536 entries still fits in
    // 16 bits.
    w.u16le(static_cast<std::uint16_t>(count - 1));
    for (std::size_t i = 0; i < count; ++i)
        w.u16le(i < table.size() && table[i] ? table[i]->code : 0);
    return seal(BINDINGS_MAGIC, BINDINGS_VERSION, w.data());
}

// The folder comes first because the file is written inside it. Modes 0700 and 0600 give access to
// the owner alone, and the first failure is returned to the caller.
std::expected<void, FileError> save_bindings(const std::filesystem::path& path, const Bindings& table) {
    if (auto made = create_folders(path.parent_path(), 0700); !made)
        return std::unexpected(made.error());
    return write_file_atomic(path, bindings_bytes(table), 0600);
}

namespace {

// Looks through all cards, since the actions of one unit count as rivals for a key even when they
// sit on different cards.
bool holds(const UnitDef& unit, std::uint16_t action) {
    for (const CardDef& card : unit.cards)
        for (const CardAction& a : card.actions)
            if (a.id == action)
                return true;
    return false;
}

// An id at or beyond the table's end has no binding either.
bool holds_unbound(const UnitDef& unit, const Bindings& table) {
    for (const CardDef& card : unit.cards)
        for (const CardAction& a : card.actions)
            if (a.id >= table.size() || !table[a.id])
                return true;
    return false;
}

}  // namespace

// Conflicts are judged by code, and only against actions that share a unit with the rebound one.
// If 664 gets code 112 and a unit holds both 664 and 667, a 667 with code 112 is unbound. As the
// table has one entry per action, 667 is then unbound for every unit that holds it.
UnboundUnits apply_rebind(Bindings& table, std::uint16_t action, char32_t key, std::uint16_t code,
                          const HotkeyData& data) {
    if (action < table.size())
        table[action] = KeyBind{key, code};
    for (const auto& [group, list] : data.units) {
        for (const UnitDef& unit : list) {
            if (!holds(unit, action))
                continue;
            // Goes over all cards of the unit, not just the one that shows the rebound action.
            for (const CardDef& card : unit.cards) {
                for (const CardAction& a : card.actions) {
                    // The rebound action now has that code itself and keeps it.
                    if (a.id == action || a.id >= table.size())
                        continue;
                    std::optional<KeyBind>& entry = table[a.id];
                    if (entry && entry->code == code)
                        entry.reset();
                }
            }
        }
    }
    // Whatever the conflict pass unbound sits on a unit that the list then holds, so the list's
    // own flag already tells that something was unbound.
    return unbound_units(table, data);
}

// Works from the whole table, so units that were incomplete before the latest change are listed
// too. Ids follow the group order, and one that is listed in two groups appears twice.
UnboundUnits unbound_units(const Bindings& table, const HotkeyData& data) {
    UnboundUnits out;
    for (const auto& [group, list] : data.units)
        for (const UnitDef& unit : list)
            if (holds_unbound(unit, table))
                out.units.push_back(unit.id);
    out.warning = !out.units.empty();
    return out;
}

}  // namespace hotkey_data

}  // namespace vornakel
