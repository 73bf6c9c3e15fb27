// Writing into the cache folder: plain file writes, safe cache names, the copy step and the
// progress display.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "asset_cache/internal.hpp"
#include "core/files.hpp"
#include "core/unique_fd.hpp"

namespace vornakel::retail {

namespace {

// Takes the error number as an argument, so the caller reads errno or the error_code before the
// formatting here can disturb it.
RetailError os_error(const std::filesystem::path& path, int err) {
    return RetailError::io(fmt::format("{}: {}", path.string(), std::system_category().message(err)));
}

// A folder that already exists counts as success: create_directories then returns false but leaves
// ec clear, so only ec is tested.
RetailResult<void> make_dirs(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return std::unexpected(os_error(dir, ec.value()));
    return {};
}

// The file alone; its folder must exist. Written under a temporary name and renamed over the
// old file, so a start reading the cache meanwhile sees the old bytes or the new ones, never a
// truncated file. Not flushed here: the set-up flushes the file system once before the stamp.
RetailResult<void> write_plain(const std::filesystem::path& path, ByteSpan data) {
    auto written = write_file_atomic(path, data, 0666, FileSync::Later);
    if (!written)
        return std::unexpected(RetailError::io(fmt::format("{}: {}", path.string(), written.error().detail)));
    return {};
}

}  // namespace

RetailResult<void> write_file(const std::filesystem::path& path, ByteSpan data) {
    std::filesystem::path parent = path.parent_path();
    // A bare file name has an empty parent, which means the current folder; there is nothing to
    // create.
    if (!parent.empty())
        VK_TRY(make_dirs(parent));
    return write_plain(path, data);
}

// Joins rel to root one part at a time and refuses the whole name if any part is unfit.
// "maps/a.bin" gives root/maps/a.bin, while "/a", "a//b", "a/" and "a/../b" give nothing. The
// check is on the text alone and does not touch the disk.
std::optional<std::filesystem::path> cache_path(const std::filesystem::path& root,
                                                std::string_view rel) {
    if (rel.empty() || rel.front() == '/')
        return std::nullopt;
    std::filesystem::path out = root;
    std::size_t pos = 0;
    while (true) {
        std::size_t slash = rel.find('/', pos);
        std::string_view part = rel.substr(pos, slash == std::string_view::npos ? rel.npos : slash - pos);
        // After a trailing slash pos equals the length, where substr still returns an empty part,
        // so "a/" is refused here. A NUL would end the name early once it is passed on as a C
        // string.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
            return std::nullopt;
        out /= std::filesystem::path(std::string(part));
        if (slash == std::string_view::npos)
            return out;
        pos = slash + 1;
    }
}

RetailResult<void> write_cache_stamp(const std::filesystem::path& folder, std::string_view locale,
                                     std::string_view build_key) {
    std::string text = cache_stamp_text(locale, build_key);
    std::filesystem::path stamp = folder / std::string(CACHE_STAMP_FILE);
    auto written = write_file_atomic(stamp, detail::text_bytes(text), 0666, FileSync::Now);
    if (!written)
        return std::unexpected(RetailError::io(fmt::format("{}: {}", stamp.string(), written.error().detail)));
    // The rename of the stamp is durable only once its folder is.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The failing call sets errno, as fsync is skipped when open fails. The error is built before
    // dir closes, so closing cannot replace that value.
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        return std::unexpected(os_error(folder, errno));
    return {};
}

// --- progress ---

AssetProgress::AssetProgress(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

void AssetProgress::begin(const std::filesystem::path& folder) {
    // Both clocks start together: end measures from start_, and show spaces its output from last_.
    start_ = last_ = std::chrono::steady_clock::now();
    if (!terminal_)
        out_ << "building retail assets into " << folder.string() << '\n' << std::flush;
}

void AssetProgress::stage(std::string_view name) {
    stage_ = name;
    if (terminal_)
        show(true);
}

void AssetProgress::wrote(std::uint64_t bytes) {
    ++files_;
    bytes_ += bytes;
    show(false);
}

void AssetProgress::note(std::string_view text) {
    // The progress line ends without a newline, so it is erased before the note and redrawn below
    // it.
    if (terminal_)
        out_ << "\r\033[K";
    out_ << "retail assets: " << text << '\n' << std::flush;
    if (terminal_)
        show(true);
}

// A forced call also resets last_, so the next unforced line waits a full gap after it. Sizes are
// decimal: 2,500,000 bytes shows as 2.5 MB.
void AssetProgress::show(bool force) {
    auto now = std::chrono::steady_clock::now();
    auto gap = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000);
    if (!force && now - last_ < gap)
        return;
    last_ = now;
    std::string line = fmt::format("retail assets: {}: {} files, {:.1f} MB", stage_, files_,
                                   static_cast<double>(bytes_) / 1e6);
    if (terminal_)
        out_ << '\r' << line << "\033[K" << std::flush;
    else
        out_ << line << '\n' << std::flush;
}

// The totals come from the report, not from the running counters, which also include writes that
// were not counted as files.
void AssetProgress::end(const AssetReport& report) {
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (terminal_)
        out_ << "\r\033[K";
    out_ << fmt::format("retail assets built: {} files, {} maps, {:.1f} MB in {:.1f} s\n",
                        report.files, report.maps, static_cast<double>(report.bytes) / 1e6, secs)
         << std::flush;
}

}  // namespace vornakel::retail

namespace vornakel::retail::detail {

RetailResult<void> CacheBuild::ensure_parent(const std::filesystem::path& file) {
    std::filesystem::path parent = file.parent_path();
    if (parent.empty() || dirs_.contains(parent.native()))
        return {};
    VK_TRY(make_dirs(parent));
    // Recorded only after success, so a failed folder is tried again by the next write into it.
    dirs_.insert(parent.native());
    return {};
}

// An unfit name is an error here, whereas write lists it as missing and carries on.
RetailResult<void> CacheBuild::make_dir(std::string_view rel) {
    auto path = cache_path(root, rel);
    if (!path)
        return std::unexpected(RetailError::bad(fmt::format("unsafe cache folder name {}", rel)));
    VK_TRY(make_dirs(*path));
    dirs_.insert(path->native());
    return {};
}

// False means the name was refused and nothing was written; a disk failure is an error instead.
// Bytes and progress are counted even when count_file is false.
RetailResult<bool> CacheBuild::write(std::string_view rel, ByteSpan data, bool count_file) {
    auto path = cache_path(root, rel);
    if (!path) {
        report.missing.emplace_back(rel);
        return false;
    }
    VK_TRY(ensure_parent(*path));
    VK_TRY(write_plain(*path, data));
    if (count_file)
        ++report.files;
    report.bytes += data.size();
    if (progress_)
        progress_->wrote(data.size());
    return true;
}

// Separates three outcomes: the bytes, an empty optional when the source is absent, and an error
// for any other failure.
RetailResult<std::optional<Bytes>> CacheBuild::fetch(std::string_view source) {
    auto data = install.read_verified(source);
    if (data)
        return std::optional<Bytes>(std::move(*data));
    if (is_absent(data.error()))
        return std::optional<Bytes>();
    return std::unexpected(std::move(data.error()));
}

RetailResult<bool> CacheBuild::copy(std::string_view source, std::string_view target) {
    auto data = fetch(source);
    if (!data)
        return std::unexpected(std::move(data.error()));
    // The target is checked before write sees it, so the missing list gets the source name, once,
    // rather than the target.
    if (!*data || !cache_path(root, target)) {
        report.missing.emplace_back(source);
        return false;
    }
    return write(target, **data);
}

bool CacheBuild::exists(std::string_view rel) const {
    auto path = cache_path(root, rel);
    std::error_code ec;
    // The ec overload makes a failed lookup return false instead of throwing.
    return path && std::filesystem::exists(*path, ec);
}

void CacheBuild::stage(std::string_view name) {
    if (progress_)
        progress_->stage(name);
}

void CacheBuild::note(std::string_view text) {
    if (progress_)
        progress_->note(text);
}

}  // namespace vornakel::retail::detail
