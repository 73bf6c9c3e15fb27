// The hotkey panel data: which command actions each unit of the three races carries on its cards,
// where each button sits, its icon, its name and its default key. They come from the two object
// literals "e.Actions=" and "e.Units=" of the retail web UI script and from the game's string
// table, extracted once at start-up; without them the data set is empty.
//
// Usage:
//     hotkey_data::extract_panel(install, data.get(), std::cerr);   // at start-up, once
//     const HotkeyData& hk = HotkeyData::get();                      // afterwards, anywhere
//     Bindings keys = hotkey_data::load_bindings();                  // defaults + "hotkeys.bin"
//     hotkey_data::apply_rebind(keys, 664, U'H', 'h');               // the editor's rebind
//     hotkey_data::save_bindings(*hotkey_save_path(env), keys);      // the editor's Save
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bytes.hpp"
#include "core/files.hpp"
#include "core/once_cell.hpp"

namespace vornakel {

class RetailInstall;
struct GameData;
struct StringTable;

// One parsed literal of the script.
struct JsMember;
struct Js {
    enum class Kind : std::uint8_t { Object, Array, String, Number, Boolean, Index };
    Kind kind = Kind::Number;
    std::vector<JsMember> members;  // Object: in source order, duplicate keys kept
    std::vector<Js> elements;       // Array
    std::string text;               // String
    std::int64_t number = 0;        // Number
    bool boolean = false;           // Boolean
    std::uint16_t index = 0;        // Index: "i[n]"

    // The value of the first member named exactly `name`; null when this is no object or has none.
    const Js* field(std::string_view name) const;
};
struct JsMember {
    std::string key;
    Js value;
};

// A cursor over the script: one literal per `value` call. Failure ("nothing") leaves the position
// undefined; the parser is then dropped.
class JsParser {
public:
    // Nesting deeper than this fails; the outermost literal is level 1.
    static constexpr unsigned MAX_DEPTH = 32;
    // Values one parser may build: bounds the tree a hostile script can make. The retail literals
    // hold a few tens of thousands.
    static constexpr std::size_t MAX_VALUES = std::size_t{1} << 20;

    explicit JsParser(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

    std::optional<Js> value();
    // An optional "-" and a run of decimal digits as a signed 64-bit number; the position moves
    // past what was consumed even when it fails.
    std::optional<std::int64_t> digits();

    std::size_t pos() const { return pos_; }

private:
    void skip_white();
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    std::optional<Js> object();
    std::optional<Js> array();
    std::optional<std::string> key();

    std::string_view text_;
    std::size_t pos_ = 0;
    unsigned depth_ = 0;
    std::size_t values_ = 0;
};

// One command action.
struct ActionDef {
    std::string label;         // its name from the string table, or the built-in one
    std::string icon;
    std::uint8_t x = 0;        // card column 1..3
    std::uint8_t y = 0;        // card row 1..3
    std::string default_text;  // the default key, one character, letters lower case
    std::uint16_t default_code = 0;
    bool operator==(const ActionDef&) const = default;
};

struct CardAction {
    std::uint16_t id = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::string icon;
    bool operator==(const CardAction&) const = default;
};

struct CardDef {
    std::string label;
    std::vector<CardAction> actions;
    bool operator==(const CardDef&) const = default;
};

struct UnitDef {
    std::uint16_t id = 0;  // the number after the last "_" of loc_key, else 0
    std::string kind;
    std::string loc_key;
    std::string icon;
    std::vector<CardDef> cards;
    bool operator==(const UnitDef&) const = default;
};

// The panel data as extracted.
struct RawData {
    std::unordered_map<std::string, ActionDef> actions;       // decimal action id -> action
    std::unordered_map<std::string, std::vector<UnitDef>> units;  // group key ("veveda", ...)
    bool operator==(const RawData&) const = default;
};

// One key binding: the key shown and the code the key-binding file stores. A default binding shows
// the first character of the action's default key; a loaded or rebound one an upper-case letter.
struct KeyBind {
    char32_t key = 0;
    std::uint16_t code = 0;
    bool operator==(const KeyBind&) const = default;
};

// Indexed by action id; an empty entry is an unbound action, and so is every id at or beyond the
// end.
using Bindings = std::vector<std::optional<KeyBind>>;

// The panel data the key bindings and the hotkey editor read.
struct HotkeyData {
    std::unordered_map<std::uint16_t, ActionDef> actions;
    std::unordered_map<std::string, std::vector<UnitDef>> units;
    // Per action id: how many units hold it on at least one card.
    std::unordered_map<std::uint16_t, std::uint64_t> unit_counts;

    // The process-wide data, built on the first call from hotkey_data::INSTALL, or from the
    // built-in empty set when start-up stored none. Safe from any thread.
    static const HotkeyData& get();
    // The same construction from a given RawData.
    static HotkeyData build(const RawData& raw);

    // One entry per action id up to the highest (one entry without actions); an action with a
    // default key is bound to it, every other entry is unbound.
    Bindings default_bindings() const;
};

namespace hotkey_data {

inline constexpr std::string_view PANEL_SCRIPT = "webui/dist/hotkeypanel/hotkeypanel.js";
inline constexpr std::string_view FALLBACK_LINE =
    "hotkeys: install panel data not found; using the embedded one";
// The built-in data set in the JSON form of RawData.
inline constexpr std::string_view BUILTIN_JSON = R"({"actions":{},"units":{}})";

// The process-wide extraction result; the first store wins.
inline OnceCell<RawData> INSTALL;

// An optional "+" then only digits, at most 65535.
std::optional<std::uint16_t> parse_u16(std::string_view text);

// The two literals of the script turned into RawData with the names and keys of `strings`
// (string n counted from 1). All or nothing.
std::optional<RawData> extract_raw(std::string_view script, const StringTable& strings);

// The start-up step: reads the script (valid UTF-8 only) and takes the strings of `data`, or of
// "rez/stat_txt.tbl" when there are no game tables; stores the result in `cell`, or writes
// FALLBACK_LINE to `err`. True when data were stored or the cell already held some.
bool extract_panel(const RetailInstall& install, const GameData* data, std::ostream& err,
                   OnceCell<RawData>& cell = INSTALL);

// The JSON form of RawData: every field required, none twice. Nothing on any fault.
std::optional<RawData> raw_from_json(std::string_view text);

// The key-binding file: a sealed container ("VKHK", version 1) whose payload is n, the highest
// action id, then n + 1 codes (0: unbound), all u16. 2n + 42 bytes in all.
inline constexpr std::string_view BINDINGS_MAGIC = "VKHK";
inline constexpr std::uint16_t BINDINGS_VERSION = 1;
inline constexpr std::size_t BINDINGS_MAX_ID = 4096;
// Files outside these sizes are not read at all.
inline constexpr std::uint64_t BINDINGS_FILE_MIN = 40;
inline constexpr std::uint64_t BINDINGS_FILE_MAX = 65536;

// The file's bytes laid over `defaults`: entry i of the file replaces default i below both
// lengths. A code is 0, a letter, or the code of that action's default binding (kept as it is);
// any other code, a damaged container or a wrong length refuses the whole file: nothing then.
std::optional<Bindings> read_bindings(ByteSpan file, const Bindings& defaults);
// The file at `path` laid over `defaults`, or `defaults` when there is no path, the file is
// outside BINDINGS_FILE_MIN..BINDINGS_FILE_MAX (not read then), unreadable or refused.
Bindings load_bindings_from(const std::optional<std::filesystem::path>& path, const Bindings& defaults);
// Start-up's loader: the process-wide defaults with the player's key-binding file laid over them.
Bindings load_bindings();

// The file's bytes for a table.
Bytes bindings_bytes(const Bindings& table);
// Writes the table to `path` through "<path>.tmp", owner-only, creating missing folders
// owner-only. The first error of folder creation, writing or renaming comes back.
std::expected<void, FileError> save_bindings(const std::filesystem::path& path, const Bindings& table);

// The units that hold an unbound action, and the editor's warning flag.
struct UnboundUnits {
    std::vector<std::uint16_t> units;
    bool warning = false;
    bool operator==(const UnboundUnits&) const = default;
};

// Binds `action` to {key, code} (not stored when the id is at or beyond the table's end) and
// unbinds every other action of code `code` on each unit that holds `action` on a card; only
// codes are compared. Returns unbound_units of the result, with the warning also set when
// anything was unbound.
UnboundUnits apply_rebind(Bindings& table, std::uint16_t action, char32_t key, std::uint16_t code,
                          const HotkeyData& data = HotkeyData::get());
// Each unit once, in the iteration order of `data.units` then list order, that holds an action
// unbound in `table` or at or beyond its end; the warning is set exactly when there is one.
UnboundUnits unbound_units(const Bindings& table, const HotkeyData& data = HotkeyData::get());

}  // namespace hotkey_data
}  // namespace vornakel
