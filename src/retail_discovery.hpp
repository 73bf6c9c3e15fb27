// Finding the retail installation at start-up, the locale, and the per-user folders. Everything
// reads the environment through an Env value, so tests can hand in their own variables.
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"

namespace vornakel {

// Environment variables as the process sees them, or a given set of them.
class Env {
public:
    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

    explicit Env(Lookup lookup) : lookup_(std::move(lookup)) {}
    static Env process();
    static Env from(std::map<std::string, std::string> vars);

    // The raw value, or nothing when unset.
    std::optional<std::string> raw(const std::string& name) const { return lookup_(name); }
    // The value when it is set and valid UTF-8; any other value counts as unset.
    std::optional<std::string> utf8(const std::string& name) const;

private:
    Lookup lookup_;
};

namespace retail {

inline constexpr std::string_view DEFAULT_LOCALE = "enus";

// Four lower-case letters such as "enus" or "dede" from a code, a region form ("pt_BR",
// "es-419") or a language's name ("Deutsch", "Español - Latino"); "enus" for anything unknown.
std::string normalize_locale(std::string_view text);

// The locale chosen at start-up: the option, else VORNAKEL_LOCALE (even when empty), else the
// saved locale file, normalised; "enus" when none of them can be read.
std::string startup_locale(const std::optional<std::string>& option, const Env& env);

// Folders tried for an installation when neither the option nor the environment names one.
std::vector<std::filesystem::path> default_install_candidates(const Env& env);

// The program's per-user cache root ("vornakel" below XDG_CACHE_HOME, HOME/.cache or the
// temporary folder). Creates nothing.
std::filesystem::path user_cache_root(const Env& env);

// The lines shown when no installation is found.
inline constexpr std::array<std::string_view, 4> NOT_FOUND_LINES = {
    "Quellmark: Lumivar was not found.",
    "",
    "Start Vornakel with --install <Quellmark folder>",
    "or set QM_INSTALL to that folder.",
};

// Environment variables naming an installation, in the order they are tried.
inline constexpr std::array<const char*, 3> INSTALL_VARIABLES = {"QM_INSTALL", "VORNAKEL_INSTALL",
                                                                 "QUELLMARK_HOME"};

struct InstallSearchArgs {
    std::optional<std::string> install;  // "--install": only this folder is opened
    bool shot = false;                   // "--shot": no message window
};

// Shows the four not-found lines in a window and returns when it is closed.
using MessageWindow = std::function<void(const std::array<std::string, 4>& lines)>;

// Writes the not-found lines to `err`, shows them in the window unless `shot`.
void report_not_found(std::ostream& err, bool shot, const MessageWindow& window);

// Picks the installation folder: the option as given (untested), else the first environment
// variable, else the first default candidate, whose folder `test_open` opens. Nothing when none
// does; the caller then reports not found.
std::optional<std::string> choose_install_folder(
    const InstallSearchArgs& args, const Env& env,
    const std::function<bool(const std::string& folder)>& test_open);

// The whole search: choose a folder, open it again and keep that open installation. On failure
// it writes the lines to `err` (and shows the window) and gives the exit status, 2.
// `open` gives the installation or the display text of its error.
template <class Install>
std::expected<Install, int> search_install(
    const InstallSearchArgs& args, const Env& env, std::ostream& err,
    const MessageWindow& window,
    const std::function<std::expected<Install, std::string>(const std::string& folder)>& open) {
    const auto folder = choose_install_folder(
        args, env, [&](const std::string& f) { return open(f).has_value(); });
    if (!folder) {
        report_not_found(err, args.shot, window);
        return std::unexpected(2);
    }
    auto opened = open(*folder);
    if (!opened) {
        err << "cannot open retail install " << *folder << ": " << opened.error() << '\n';
        return std::unexpected(2);
    }
    return std::move(*opened);
}

}  // namespace retail
}  // namespace vornakel
