// The per-user asset cache: a plain folder tree copied once per retail build and locale from the
// installation's storage and scenario archives, marked complete by its ".complete" stamp.
//
// Usage at start-up, after the installation is open and its locale settled:
//     auto dir = vornakel::retail::setup_asset_cache(install, args.cache, env, std::cerr,
//                                                    ::isatty(2) != 0);
//     if (!dir) return dir.error();   // the failure line is printed; the status is 2
//
// The lists below name what is copied and where; the readers of the cache open these names.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "retail.hpp"
#include "retail_discovery.hpp"

namespace vornakel {

// What a rebuild did. Both lists start empty and every counter at 0.
struct AssetReport {
    std::vector<std::string> missing;         // interface sounds without a source, storage paths
                                              // not copied, cache names refused as unsafe
    std::vector<std::string> missing_videos;  // listed videos not read or not written
    // Scenario archives left out: "<archive>: <reason>" for one that cannot be read, or whose
    // cache name an earlier archive of the listing already took.
    std::vector<std::string> skipped_maps;
    std::uint64_t files = 0;  // files written (scenario maps not included)
    std::uint64_t bytes = 0;  // bytes written, all stages
    std::uint64_t maps = 0;   // scenario maps extracted from archives
    std::uint64_t campaign_maps = 0;
    std::uint64_t briefing_texts = 0;
    std::uint64_t images = 0;         // briefing images and menu art
    std::uint64_t console_files = 0;  // console, skin, wireframe and command-icon files
    std::uint64_t layouts = 0;        // dialog layouts, help text and tips text
    std::uint64_t music = 0;
    std::uint64_t voices = 0;
    std::uint64_t videos = 0;
};

namespace retail {

// --- progress of the long rebuild ---
// Shows the rebuild on a stream: one line rewritten in place on a terminal, else a line at the
// start, one at most every few seconds, and one at the end.
class AssetProgress {
public:
    AssetProgress(std::ostream& out, bool terminal);
    void begin(const std::filesystem::path& folder);
    void stage(std::string_view name);
    void wrote(std::uint64_t bytes);
    // A line of its own: something the user should know about the build.
    void note(std::string_view text);
    void end(const AssetReport& report);

private:
    void show(bool force);

    std::ostream& out_;
    bool terminal_;
    std::string stage_;
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::chrono::steady_clock::time_point start_{}, last_{};
};

// --- location and stamp ---
inline constexpr std::string_view CACHE_STAMP_FILE = ".complete";
// Stamps longer than this are not read: they cannot equal the stamp text.
inline constexpr std::uint64_t CACHE_STAMP_CAP = 64 * 1024;

// The stamp text of a complete cache for the normalised locale code and the installation's build
// key: a cache built from another build of the game is stale, whichever folder holds it.
std::string cache_stamp_text(std::string_view locale, std::string_view build_key);

// "retail-" + the build key's first 8 characters (all when shorter), then "-" + locale unless the
// locale is "enus". A name that would not be one plain folder name is refused.
RetailResult<std::string> cache_folder_name(std::string_view build_key, std::string_view locale);

// The "--cache" option; else VORNAKEL_CACHE when set to UTF-8; else the per-user cache root
// joined with cache_folder_name. Empty values count as not given.
RetailResult<std::filesystem::path> choose_cache_dir(const std::optional<std::string>& option,
                                                     const Env& env, std::string_view build_key,
                                                     std::string_view locale);

// Whether ".complete" in `folder` holds exactly the stamp text of `locale` and `build_key`.
bool cache_is_complete(const std::filesystem::path& folder, std::string_view locale,
                       std::string_view build_key);

// Writes the stamp through a temporary name, flushed with its folder; never creates a folder.
RetailResult<void> write_cache_stamp(const std::filesystem::path& folder, std::string_view locale,
                                     std::string_view build_key);

// The whole start-up step: choose the folder, rebuild it when stale and stamp it, then print
// "retail assets: DIR". On failure prints "cannot materialise retail assets into DIR: ERROR" and
// gives the exit status 2. Progress goes to `err` too.
// A rebuild holds a lock on the folder: a second start on the same folder says that it waits,
// waits, and then uses the cache the first one finished (or rebuilds it when that one failed).
// The old stamp is removed before the rebuild and the new one written only after every file is
// flushed to disk.
std::expected<std::filesystem::path, int> setup_asset_cache(
    const RetailInstall& install, const std::optional<std::string>& cache_option,
    const Env& env, std::ostream& err, bool err_is_terminal);

// --- writing ---
// Creates the parent folders (0777 less the process mask), then writes all of `data` to a
// temporary name beside the file and renames it over the file, so a reader never sees a
// truncated file. The data is not flushed: the cache set-up flushes the file system before it
// stamps. Errors are Io with the path and the system's text.
RetailResult<void> write_file(const std::filesystem::path& path, ByteSpan data);

// `rel` ("a/b/c.ext") below `root`, or nothing when it is absolute or has an empty, ".", ".."
// or NUL-holding component.
std::optional<std::filesystem::path> cache_path(const std::filesystem::path& root,
                                                std::string_view rel);

// --- what is copied ---
// The first line of "campaign/manifest.tsv"; one line per copied mission follows.
inline constexpr std::string_view CAMPAIGN_MANIFEST_HEADER =
    "episode\tepisode_name\torder\tkey\tname\trace\tchk\tbriefing\tbackground\n";
inline constexpr std::array<std::string_view, 8> TILESET_NAMES = {
    "badlands", "platform", "install", "ashworld", "jungle", "desert", "ice", "twilight"};
inline constexpr std::array<std::string_view, 5> TILESET_EXTENSIONS = {"vf4", "cv5", "vx4ex",
                                                                       "vr4", "wpe"};
// HD terrain files "tileset/<name><suffix>", kept under "hd/".
inline constexpr std::array<std::string_view, 3> HD_TILESET_SUFFIXES = {".dds.vr4", ".dds.grp",
                                                                        ".grp"};

// Below "unit/" in the storage and in the cache.
extern const std::array<std::string_view, 84> UNIT_SPRITES;

inline constexpr std::array<std::string_view, 3> PALETTE_CANDIDATES = {"units.pal", "unit.pal",
                                                                       "arr/units.pal"};
inline constexpr std::string_view PALETTE_PCX = "game/tunit.pcx";

struct InterfaceSound {
    std::string_view name;                   // cached as "sound/<name>.wav"
    std::array<std::string_view, 2> sources;  // first found wins; an empty entry ends the list
};
extern const std::array<InterfaceSound, 13> INTERFACE_SOUNDS;

extern const std::array<std::string_view, 7> FONT_PATHS;
inline constexpr std::string_view FLC_SOURCE = "rez/flc.json";
inline constexpr std::string_view FLC_TARGET = "ui/flc.json";
extern const std::array<std::string_view, 12> TABLE_PATHS;

extern const std::array<std::string_view, 3> RACE_CONSOLES;
extern const std::array<std::string_view, 12> RACE_CONSOLE_FILES;
extern const std::array<std::string_view, 2> SKIN_CONSOLES;
extern const std::array<std::string_view, 10> SKIN_CONSOLE_FILES;
extern const std::array<std::string_view, 10> PIMBROOK_FILES;      // below "pimbrook/"
extern const std::array<std::string_view, 4> WIREFRAMES_AND_ICONS;  // full storage paths
extern const std::array<std::string_view, 148> MENU_ART;
extern const std::array<std::string_view, 46> DIALOG_LAYOUTS;
extern const std::array<std::string_view, 23> MUSIC_TRACKS;

}  // namespace retail
}  // namespace vornakel
