// Where the asset cache lies, its stamp, the rebuild's stage order and the start-up step.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "asset_cache/internal.hpp"
#include "core/files.hpp"
#include "core/unique_fd.hpp"

namespace vornakel::retail {

namespace {

// The stamp is compared as a whole, so a change to any of these three pieces makes every cache
// stamped with the old text stale and forces a rebuild.
constexpr std::string_view STAMP_BEFORE_LOCALE = "vornakel retail cache v28 (locale ";
constexpr std::string_view STAMP_BEFORE_BUILD = ") (build ";
constexpr std::string_view STAMP_AFTER_BUILD =
    ") (cinematic subtitles, help / save / load dialogs + help text, startup tips text, end "
    "mission menu + prompts, map trigger sounds, creep edges, objectives/tips dialogs, hd console "
    "dlg, hd hud art, minimap layout, hd terrain, consoles + krc skins, pimbrook hud, announcers, "
    "classic sd voices, menus, cinematics, fonts, ui layouts, campaign console, palcs backdrop, "
    "phist popup, campaign prompt, glue small font, create variants, chat + toon registry, "
    "login/load list plates, swish-out sound, retail mission titles, rescue sounds, ready rooms, "
    "score backdrops + icons)\n";

// The first `count` characters of UTF-8 text (bytes of invalid text count one each).
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    // Each round takes one byte and then the continuation bytes (10xxxxxx) behind it, so the cut
    // never falls inside a UTF-8 character: for "é1" and a count of 1, i goes to 1 and then to 2.
    // Text shorter than count comes back whole.
    for (std::size_t n = 0; n < count && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return text.substr(0, i);
}

}  // namespace

std::string cache_stamp_text(std::string_view locale, std::string_view build_key) {
    std::string out;
    out.reserve(STAMP_BEFORE_LOCALE.size() + locale.size() + STAMP_BEFORE_BUILD.size() +
                build_key.size() + STAMP_AFTER_BUILD.size());
    out.append(STAMP_BEFORE_LOCALE).append(locale).append(STAMP_BEFORE_BUILD).append(build_key);
    out.append(STAMP_AFTER_BUILD);
    return out;
}

RetailResult<std::string> cache_folder_name(std::string_view build_key, std::string_view locale) {
    // Build key "0123456789ab" with locale "dede" gives "retail-01234567-dede"; with the default
    // locale it gives "retail-01234567".
    std::string name = fmt::format("retail-{}", first_chars(build_key, 8));
    if (locale != DEFAULT_LOCALE)
        name += fmt::format("-{}", locale);
    // The fixed prefix already rules out an empty name, "." and "..". That leaves a slash, which
    // would make a nested path, and a NUL, which would cut the name short in system calls.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return std::unexpected(RetailError::bad(
            fmt::format("build key {:?} and locale {:?} cannot name a folder", build_key, locale)));
    return name;
}

RetailResult<std::filesystem::path> choose_cache_dir(const std::optional<std::string>& option,
                                                     const Env& env, std::string_view build_key,
                                                     std::string_view locale) {
    // A folder given by option or variable is used as it stands, with no build or locale in its
    // name, so there only the stamp tells a cache of another build or locale apart.
    if (option && !option->empty())
        return std::filesystem::path(*option);
    if (auto var = env.utf8("VORNAKEL_CACHE"); var && !var->empty())
        return std::filesystem::path(*var);
    // A build key or locale that cannot name a folder is an error on this path alone, because the
    // two cases above never form the name.
    return user_cache_root(env) / VK_TRY(cache_folder_name(build_key, locale));
}

bool cache_is_complete(const std::filesystem::path& folder, std::string_view locale,
                       std::string_view build_key) {
    // Any failure to read the stamp counts as an incomplete cache, so the outcome is a rebuild and
    // not an error.
    auto stamp = read_file(folder / std::string(CACHE_STAMP_FILE), CACHE_STAMP_CAP);
    if (!stamp)
        return false;
    std::string expected = cache_stamp_text(locale, build_key);
    return std::string_view(reinterpret_cast<const char*>(stamp->data()), stamp->size()) == expected;
}

namespace {

// The cache folder, open and locked for one rebuild: a second start on the same folder waits
// here instead of writing the same files at the same time. Closing the folder releases it.
class CacheLock {
public:
    // Gives back a held lock or an error. The lock sits on the descriptor of the cache folder
    // itself, so no lock file is needed, but the folder must be created first.
    static RetailResult<CacheLock> take(const std::filesystem::path& folder, std::ostream& err) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return std::unexpected(RetailError::io(fmt::format("{}: {}", folder.string(), ec.message())));
        CacheLock lock;
        lock.fd_ = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (lock.fd_.get() < 0)
            return std::unexpected(lock.error(folder, errno));
        // The first try does not block, so that the waiting message is printed only when another
        // holder really exists.
        if (::flock(lock.fd_.get(), LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno != EWOULDBLOCK)
            return std::unexpected(lock.error(folder, errno));
        err << fmt::format("retail assets: another start is building {}; waiting for it\n", folder.string())
            << std::flush;
        // A signal can break off the blocking wait with EINTR, which just means waiting again;
        // other errors are final.
        while (::flock(lock.fd_.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                return std::unexpected(lock.error(folder, errno));
        return lock;
    }


    // Makes every file written so far durable, folders included, before the stamp says so.
    RetailResult<void> flush(const std::filesystem::path& folder) const {
        // syncfs covers the whole file system that holds the folder, and so also the files that
        // write_file renamed into place without flushing them.
        if (::syncfs(fd_.get()) != 0)
            return std::unexpected(error(folder, errno));
        return {};
    }

private:
    CacheLock() = default;
    static RetailError error(const std::filesystem::path& folder, int err) {
        return RetailError::io(fmt::format("{}: {}", folder.string(), std::strerror(err)));
    }

    UniqueFd fd_;
};

// Rebuilds the folder under the lock: the old stamp goes first, so a build cut short never
// leaves a stamp over half-written files, and the new one comes only after everything is on disk.
RetailResult<void> rebuild(const RetailInstall& install, const std::filesystem::path& folder,
                           const CacheLock& lock, AssetProgress& progress) {
    std::filesystem::path stamp = folder / std::string(CACHE_STAMP_FILE);
    // ENOENT is the normal case of a first build. With any other failure the old stamp may still
    // be there, so the rebuild stops before it changes a file.
    if (::unlink(stamp.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(RetailError::io(fmt::format("{}: {}", stamp.string(), std::strerror(errno))));
    progress.begin(folder);
    // From here on an error returns with the stamp gone, so the next start finds the folder stale
    // and runs all stages again.
    AssetReport report = VK_TRY(install.materialize(folder, &progress));
    progress.end(report);
    VK_TRY(lock.flush(folder));
    return write_cache_stamp(folder, install.locale, install.build_key);
}

}  // namespace

// The stamp is checked twice: first without the lock, so that a finished cache costs one small
// read and no waiting, then again under the lock, because another start may have completed the
// cache in between.
std::expected<std::filesystem::path, int> setup_asset_cache(
    const RetailInstall& install, const std::optional<std::string>& cache_option,
    const Env& env, std::ostream& err, bool err_is_terminal) {
    auto folder = choose_cache_dir(cache_option, env, install.build_key, install.locale);
    if (!folder) {
        // No folder was chosen, so the message names the per-user root in its place.
        err << fmt::format("cannot materialise retail assets into {}: {}\n",
                           user_cache_root(env).string(), folder.error().message());
        return std::unexpected(2);
    }
    if (!cache_is_complete(*folder, install.locale, install.build_key)) {
        // Starts as success and stays so when the second check finds the cache complete.
        RetailResult<void> built;
        // The lock is declared in the condition and so lives through the else branch as well: it
        // is held until rebuild has written the stamp, and released before any error is printed.
        if (auto lock = CacheLock::take(*folder, err); !lock) {
            built = std::unexpected(std::move(lock.error()));
        } else if (!cache_is_complete(*folder, install.locale, install.build_key)) {
            // Still stale after the wait: the other start failed or built something else.
            AssetProgress progress(err, err_is_terminal);
            built = rebuild(install, *folder, *lock, progress);
        }
        if (!built) {
            // Returns to the start of the line and erases it, so the message does not run into a
            // progress line left on the terminal.
            if (err_is_terminal)
                err << "\r\033[K";
            err << fmt::format("cannot materialise retail assets into {}: {}\n", folder->string(),
                               built.error().message());
            return std::unexpected(2);
        }
    }
    err << fmt::format("retail assets: {}\n", folder->string());
    return *folder;
}

}  // namespace vornakel::retail

namespace vornakel {

// Runs the stages in order on one CacheBuild, whose report collects the results. The first error
// ends the run and skips the later stages. Stamp and lock are left to the caller.
RetailResult<AssetReport> RetailInstall::materialize(const std::filesystem::path& folder,
                                                     retail::AssetProgress* progress) const {
    using namespace retail::detail;
    CacheBuild b(*this, folder, progress);
    VK_TRY(copy_tilesets(b));           // 1
    VK_TRY(copy_unit_sprites(b));       // 2
    VK_TRY(copy_unit_palette(b));       // 3
    VK_TRY(copy_interface_sounds(b));   // 4
    VK_TRY(extract_maps(b));            // 5
    VK_TRY(copy_campaign(b));           // 6
    VK_TRY(copy_videos(b));             // 7
    VK_TRY(copy_fonts(b));              // 8
    VK_TRY(copy_flc(b));                // 9
    VK_TRY(copy_tables(b));             // 10
    VK_TRY(copy_console_art(b));        // 11
    VK_TRY(copy_menu_art(b));           // 12
    VK_TRY(copy_layouts(b));            // 13
    VK_TRY(copy_music(b));              // 14
    VK_TRY(copy_voices(b));             // 15
    // The report is a member of b and not a local variable, so without the move its lists would be
    // copied.
    return std::move(b.report);
}

}  // namespace vornakel
