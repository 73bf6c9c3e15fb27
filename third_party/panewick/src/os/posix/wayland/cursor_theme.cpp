/*
 * Finds Xcursor files on disk, decodes their images and places them in one shared-memory pool that
 * the compositor reads. CursorTheme::load sets up the file and the pool; cursor then loads a name
 * on first use and answers later requests from its list. Images are packed one after another, with
 * used_ marking the end of the data and pool_size_ the room available.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "os/posix/wayland/protocol.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "os/posix/wayland/wl_call.hpp"

namespace panewick::wayland {

namespace {

constexpr std::int64_t FIRST_POOL_SIZE = 1024;
constexpr std::uint32_t XCURSOR_MAGIC = 0x72756358;  // "Xcur"
constexpr std::uint32_t XCURSOR_IMAGE = 0xfffd0002;
constexpr std::uint32_t MAX_IMAGE_SIDE = 0x7fff;
constexpr std::size_t MAX_CURSOR_FILE = 16u << 20;
// Many table entries may point at one large image; decoding stops at these.
constexpr std::size_t MAX_FRAMES = 64;
// About 4 million pixels, which is 16 MiB at four bytes each, summed over the frames of one file.
constexpr std::uint64_t MAX_TOTAL_PIXELS = 4u << 20;

// The fallback serves an unset variable; one set to an empty string gives the empty string.
std::string env_or(const char* name, std::string fallback) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::move(fallback);
}

// Empty pieces are dropped: "a::b" split at ":" gives a and b.
std::vector<std::string> split(std::string_view s, std::string_view seps) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find_first_of(seps, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool is_file(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::uint8_t>> read_small_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> data;
    char chunk[4096];
    // The last, partial read sets the fail state but still delivers bytes; gcount keeps them from
    // being lost.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        data.insert(data.end(), chunk, chunk + in.gcount());
        // Checked after each chunk, so an oversized file is given up early instead of being read
        // to its end.
        if (data.size() > MAX_CURSOR_FILE) return std::nullopt;
    }
    return data;
}

// The themes named by the first "Inherits" line of an index.theme text.
std::vector<std::string> inherits_of(const std::string& text) {
    for (const auto& line : split(text, "\n")) {
        std::string_view l = line;
        if (!l.starts_with("Inherits")) continue;
        l.remove_prefix(8);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        // Skips longer keys that merely start with the same letters.
        if (l.empty() || l.front() != '=') continue;
        l.remove_prefix(1);
        return split(l, ",; \t\r");
    }
    return {};
}

// Searches depth first: the theme itself in every directory, then each parent with its own
// parents. `visited` is shared by the whole search, so a theme reached by two routes is looked at
// once.
std::optional<std::string> find_in(const std::vector<std::string>& dirs, const std::string& theme,
                                   const std::string& name, std::set<std::string>& visited) {
    if (!visited.insert(theme).second) return std::nullopt;  // an Inherits cycle ends here
    for (const auto& d : dirs) {
        std::string path = d + "/" + theme + "/cursors/" + name;
        if (is_file(path)) return path;
    }
    for (const auto& d : dirs) {
        auto index = read_small_file(d + "/" + theme + "/index.theme");
        if (!index) continue;
        for (const auto& parent :
             inherits_of(std::string(index->begin(), index->end())))
            if (auto found = find_in(dirs, parent, name, visited)) return found;
        // The first readable index.theme settles the parents; those in later directories are
        // ignored.
        break;
    }
    return std::nullopt;
}

struct Reader {
    std::span<const std::uint8_t> data;
    // Reads a little-endian value whatever the host's byte order or the data's alignment. The
    // 64-bit offset keeps `at + 4` from wrapping for offsets taken from 32-bit file fields.
    std::optional<std::uint32_t> u32(std::uint64_t at) const {
        if (at + 4 > data.size()) return std::nullopt;
        return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
               std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
    }
};

}  // namespace

std::vector<std::string> cursor_search_path() {
    const std::string home = env_or("HOME", "");
    std::vector<std::string> dirs;
    // XCURSOR_PATH replaces the built-in list rather than adding to it.
    if (const char* p = std::getenv("XCURSOR_PATH")) {
        dirs = split(p, ":");
    } else {
        for (auto& d : split(env_or("XDG_DATA_HOME", home + "/.local/share"), ":"))
            dirs.push_back(d + "/icons");
        dirs.push_back(home + "/.icons");
        for (auto& d : split(env_or("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ":"))
            dirs.push_back(d + "/icons");
        dirs.push_back("/usr/share/pixmaps");
        dirs.push_back(home + "/.cursors");
        dirs.push_back("/usr/share/cursors/xorg-x11");
    }
    // With HOME=/home/u, "~/.icons" becomes "/home/u/.icons".
    for (auto& d : dirs)
        if (d.starts_with('~')) d = home + d.substr(1);
    return dirs;
}

std::optional<std::string> find_cursor_file(const std::vector<std::string>& dirs,
                                            const std::string& theme, const std::string& name) {
    std::set<std::string> visited;
    return find_in(dirs, theme, name, visited);
}

// Runs over the table of contents twice: first to choose the nominal size nearest to `size`, then
// to decode the images of that size. A damaged header gives an empty list, while a damaged image
// is skipped and the rest still load.
std::vector<CursorPixels> parse_xcursor(std::span<const std::uint8_t> file, std::uint32_t size) {
    const Reader r{file};
    const auto magic = r.u32(0), header = r.u32(4), ntoc = r.u32(12);
    if (!magic || *magic != XCURSOR_MAGIC || !header || !ntoc) return {};
    const std::uint64_t toc = *header;
    // The whole table of 12-byte entries is checked here, which is why the loops below dereference
    // u32 results without testing them.
    if (toc + std::uint64_t{*ntoc} * 12 > file.size()) return {};
    std::optional<std::uint32_t> best;
    for (std::uint32_t i = 0; i < *ntoc; ++i) {
        const std::uint64_t e = toc + std::uint64_t{i} * 12;
        if (*r.u32(e) != XCURSOR_IMAGE) continue;
        const std::uint32_t nominal = *r.u32(e + 4);
        const auto dist = [&](std::uint32_t n) { return n > size ? n - size : size - n; };
        // The strict comparison lets the earlier entry win a tie: for size 28 with 24 and then 32
        // in the table, 24 is chosen.
        if (!best || dist(nominal) < dist(*best)) best = nominal;
    }
    std::vector<CursorPixels> images;
    if (!best) return images;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < *ntoc && images.size() < MAX_FRAMES; ++i) {
        const std::uint64_t e = toc + std::uint64_t{i} * 12;
        if (*r.u32(e) != XCURSOR_IMAGE || *r.u32(e + 4) != *best) continue;
        const std::uint64_t at = *r.u32(e + 8);
        const auto chunk_header = r.u32(at), type = r.u32(at + 4), w = r.u32(at + 16),
                   h = r.u32(at + 20), hx = r.u32(at + 24), hy = r.u32(at + 28);
        // hy lies furthest into the chunk header, so if it could be read, the fields before it
        // could be too.
        if (!chunk_header || !hy || *type != XCURSOR_IMAGE) continue;
        if (*w == 0 || *h == 0 || *w > MAX_IMAGE_SIDE || *h > MAX_IMAGE_SIDE) continue;
        const std::uint64_t pixels_at = at + *chunk_header;
        const std::uint64_t count = std::uint64_t{*w} * *h;
        // Tested before the resize below, so the sizes claimed in a file cannot cause an
        // allocation larger than the file's own data.
        if (pixels_at + count * 4 > file.size()) continue;
        if (total + count > MAX_TOTAL_PIXELS) break;
        total += count;
        // The hot spot is limited to the image's width and height.
        CursorPixels img{*w, *h, std::min(*hx, *w), std::min(*hy, *h), {}};
        img.pixels.resize(count);
        for (std::uint64_t p = 0; p < count; ++p) img.pixels[p] = *r.u32(pixels_at + p * 4);
        images.push_back(std::move(img));
    }
    return images;
}

std::expected<std::unique_ptr<CursorTheme>, std::string> CursorTheme::load(wl_display* display,
                                                                           wl_proxy* shm) {
    if (L().wl_display_get_error(display) != 0) return std::unexpected("InvalidId");
    // From here on an early return destroys the half-built theme.
    std::unique_ptr<CursorTheme> theme(new CursorTheme());
    theme->name_ = env_or("XCURSOR_THEME", "default");
    theme->size_ = 16;
    if (const char* s = std::getenv("XCURSOR_SIZE")) {
        std::uint32_t v = 0;
        const char* end = s + std::char_traits<char>::length(s);
        auto [p, ec] = std::from_chars(s, end, v);
        // The value counts only if all of it is a number that fits: "24px" leaves the size at 16.
        if (ec == std::errc{} && p == end) theme->size_ = v;
    }
    theme->shm_ = shm;
    auto file = anonymous_file();
    if (!file) return std::unexpected("InvalidId");
    const int fd = *file;
    // Stored before the next step that can fail, so the destructor closes the descriptor.
    theme->file_ = fd;
    if (::ftruncate(fd, FIRST_POOL_SIZE) < 0) return std::unexpected("InvalidId");
    theme->pool_size_ = FIRST_POOL_SIZE;
    theme->pool_ = create(shm, protocol::op::shm_create_pool, &protocol::shm_pool, nullptr, fd,
                          static_cast<std::int32_t>(FIRST_POOL_SIZE));
    if (!theme->pool_) return std::unexpected("InvalidId");
    return theme;
}

CursorTheme::~CursorTheme() {
    for (auto& c : cursors_)
        for (auto& img : c.images) send_destroy(img.buffer, protocol::op::buffer_destroy);
    send_destroy(pool_, protocol::op::shm_pool_destroy);
    if (file_ >= 0) ::close(file_);
}

// Doubles the size until it fits: from 1024, a need of 2304 gives 4096. Pool sizes are signed
// 32-bit in the protocol, so the largest size reached this way is 1 GiB. On failure pool_size_
// stays as it was.
bool CursorTheme::grow_pool(std::int64_t needed) {
    if (needed <= pool_size_) return true;
    std::int64_t size = pool_size_;
    while (size < needed) size *= 2;
    // The file is lengthened before the compositor is told, so the pool does not reach past the
    // end of the file.
    if (size > 0x7fffffff || ::ftruncate(file_, size) < 0) return false;
    send(pool_, protocol::op::shm_pool_resize, static_cast<std::int32_t>(size));
    pool_size_ = size;
    return true;
}

// A name without a usable file is stored with no images, so the disk is not searched again on the
// next request.
const CursorTheme::Cursor* CursorTheme::cursor(const std::string& name) {
    for (const auto& c : cursors_)
        if (c.name == name) return &c;
    Cursor c{name, {}};
    if (auto path = find_cursor_file(cursor_search_path(), name_, name)) {
        if (auto data = read_small_file(*path)) {
            for (auto& img : parse_xcursor(*data, size_)) {
                const std::int64_t bytes = std::int64_t{img.width} * img.height * 4;
                // Stops at the first image that cannot be stored; the frames already added stay
                // usable.
                if (!grow_pool(used_ + bytes)) break;
                if (::pwrite(file_, img.pixels.data(), static_cast<std::size_t>(bytes), used_) !=
                    bytes)
                    break;
                Image out{img.width, img.height, img.hotspot_x, img.hotspot_y, nullptr};
                out.buffer = create(pool_, protocol::op::shm_pool_create_buffer, &protocol::buffer,
                                    nullptr, static_cast<std::int32_t>(used_),
                                    static_cast<std::int32_t>(img.width),
                                    static_cast<std::int32_t>(img.height),
                                    static_cast<std::int32_t>(img.width * 4), std::uint32_t{0});
                // Advanced only after a complete write, so a failed one leaves its space to be
                // used again.
                used_ += bytes;
                c.images.push_back(out);
            }
        }
    }
    cursors_.push_back(std::move(c));
    return &cursors_.back();
}

}  // namespace panewick::wayland
