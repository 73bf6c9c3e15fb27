#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/ascii.hpp"
#include "core/files.hpp"
#include "core/utf8.hpp"
#include "retail_discovery.hpp"
#include "tables.hpp"
#include "user_folders.hpp"

namespace vornakel {

Env Env::process() {
    return Env([](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (v == nullptr)
            return std::nullopt;
        return std::string(v);
    });
}

Env Env::from(std::map<std::string, std::string> vars) {
    return Env([vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    });
}

std::optional<std::string> Env::utf8(const std::string& name) const {
    auto v = raw(name);
    if (v && !is_valid_utf8(*v))
        return std::nullopt;
    return v;
}

namespace retail {
namespace {

// Code points with the Unicode White_Space property.
bool is_unicode_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Decodes the code point starting at i of valid UTF-8 text; sets its length.
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    std::uint32_t cp = b;
    len = 1;
    if (b >= 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else if (b >= 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xC0) {
        len = 2;
        cp = b & 0x1F;
    }
    if (i + len > s.size()) {
        len = 1;
        return b;
    }
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
    return cp;
}

// Start of the UTF-8 character that ends just before `end`.
std::size_t char_start_before(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<std::uint8_t>(s[i]) & 0xC0) == 0x80 && end - i < 4)
        --i;
    return i;
}

std::string_view trim_unicode(std::string_view s) {
    std::size_t len = 0;
    while (!s.empty() && is_unicode_space(decode_at(s, 0, len)))
        s.remove_prefix(len);
    while (!s.empty()) {
        const std::size_t start = char_start_before(s, s.size());
        if (!is_unicode_space(decode_at(s, start, len)) || start + len != s.size())
            break;
        s.remove_suffix(len);
    }
    return s;
}

constexpr std::array<std::string_view, 14> CODES = {
    "enus", "dede", "eses", "esmx", "frfr", "itit", "jajp",
    "kokr", "plpl", "ptbr", "ruru", "zhcn", "zhtw", "nola",
};

struct Spelling {
    std::string_view text, code;
};

constexpr Spelling SPELLINGS[] = {
    {"en", "enus"},
    {"english", "enus"},
    {"de", "dede"},
    {"german", "dede"},
    {"deutsch", "dede"},
    {"es", "eses"},
    {"spanish", "eses"},
    {"espanol - espana", "eses"},
    {"espa\xC3\xB1ol - espa\xC3\xB1" "a", "eses"},
    {"latam", "esmx"},
    {"es419", "esmx"},
    {"espanol - latino", "esmx"},
    {"espa\xC3\xB1ol - latino", "esmx"},
    {"fr", "frfr"},
    {"french", "frfr"},
    {"francais", "frfr"},
    {"fran\xC3\xA7" "ais", "frfr"},
    {"it", "itit"},
    {"italian", "itit"},
    {"italiano", "itit"},
    {"ja", "jajp"},
    {"japanese", "jajp"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "jajp"},  // 日本語
    {"ko", "kokr"},
    {"korean", "kokr"},
    {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "kokr"},  // 한국어
    {"pl", "plpl"},
    {"polish", "plpl"},
    {"polski", "plpl"},
    {"pt", "ptbr"},
    {"portugues", "ptbr"},
    {"portuguese", "ptbr"},
    {"portugu\xC3\xAAs", "ptbr"},
    {"ru", "ruru"},
    {"russian", "ruru"},
    {"\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "ruru"},  // русский
    {"zh", "zhcn"},
    {"chinese", "zhcn"},
    {"zhhans", "zhcn"},
    {"\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87", "zhcn"},  // 简体中文
    {"zhhant", "zhtw"},
    {"traditional", "zhtw"},
    {"\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87", "zhtw"},  // 繁體中文
};

}  // namespace

std::string normalize_locale(std::string_view text) {
    // Option and file texts may hold any bytes; matching works on valid UTF-8.
    const std::string decoded = decode_utf8_lossy(
        ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const std::string lowered = ascii_lowered(trim_unicode(decoded));
    std::string compact;
    for (char c : lowered)
        if (c != '-' && c != '_')
            compact.push_back(c);
    for (std::string_view code : CODES)
        if (compact == code)
            return compact;
    const bool keep_spaces = lowered.find(' ') != std::string::npos ||
                             lowered.find("\xC3\xA9") != std::string::npos ||   // é
                             lowered.find("\xC3\xB1") != std::string::npos;     // ñ
    const std::string& match = keep_spaces ? lowered : compact;
    for (const Spelling& s : SPELLINGS)
        if (match == s.text)
            return std::string(s.code);
    return std::string(DEFAULT_LOCALE);
}

std::string startup_locale(const std::optional<std::string>& option, const Env& env) {
    if (option)
        return normalize_locale(*option);
    if (auto v = env.utf8("VORNAKEL_LOCALE"))
        return normalize_locale(*v);
    auto file = read_file(saved_locale_path(env), 1 << 16);
    if (!file)
        return std::string(DEFAULT_LOCALE);
    const std::string text(file->begin(), file->end());
    if (!is_valid_utf8(text))
        return std::string(DEFAULT_LOCALE);
    return normalize_locale(text);
}

std::vector<std::filesystem::path> default_install_candidates(const Env& env) {
    std::vector<std::filesystem::path> out = {"/opt/Quellmark", "/usr/local/games/Quellmark"};
    if (auto home = env.utf8("HOME")) {
        const std::filesystem::path h(*home);
        out.push_back(h / ".wine/drive_c/Program Files (x86)/Quellmark");
        out.push_back(h / ".wine/drive_c/Program Files/Quellmark");
        out.push_back(h / "Quellmark");
    }
    return out;
}

std::filesystem::path user_cache_root(const Env& env) {
    // An empty or relative XDG_CACHE_HOME is invalid by the XDG rules and ignored.
    if (auto xdg = env.utf8("XDG_CACHE_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg) / "vornakel";
    if (auto home = env.utf8("HOME"))
        return std::filesystem::path(*home) / ".cache" / "vornakel";
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    return tmp / "vornakel";
}

void report_not_found(std::ostream& err, bool shot, const MessageWindow& window) {
    for (std::string_view line : NOT_FOUND_LINES)
        err << line << '\n';
    err.flush();
    if (!shot && window) {
        std::array<std::string, 4> lines;
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i] = std::string(NOT_FOUND_LINES[i]);
        window(lines);
    }
}

std::optional<std::string> choose_install_folder(
    const InstallSearchArgs& args, const Env& env,
    const std::function<bool(const std::string& folder)>& test_open) {
    if (args.install)
        return args.install;
    for (const char* name : INSTALL_VARIABLES) {
        auto folder = env.utf8(name);
        if (folder && test_open(*folder))
            return folder;
    }
    for (const auto& candidate : default_install_candidates(env)) {
        std::error_code ec;
        if (!std::filesystem::is_directory(candidate / "Data" / "data", ec))
            continue;
        const std::string folder = candidate.string();
        if (test_open(folder))
            return folder;
    }
    return std::nullopt;
}

}  // namespace retail
}  // namespace vornakel
