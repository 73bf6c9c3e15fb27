#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "core/result.hpp"

namespace vornakel {

std::string FileError::message() const {
    switch (kind) {
    case Kind::NotFound:
        return fmt::format("{}: not found", path);
    case Kind::TooLarge:
        return fmt::format("{}: larger than {} bytes", path, detail);
    case Kind::Io:
        break;
    }
    return fmt::format("{}: {}", path, detail);
}

namespace {

FileError errno_error(const std::filesystem::path& path, int err) {
    return FileError{err == ENOENT ? FileError::Kind::NotFound : FileError::Kind::Io, path.string(),
                     std::strerror(err)};
}

// Reads up to `n` bytes from the start; fewer when the file is shorter.
std::expected<Bytes, FileError> read_up_to(const std::filesystem::path& path, const UniqueFd& fd,
                                           std::uint64_t n) {
    Bytes out(static_cast<std::size_t>(n));
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t r = ::read(fd.get(), out.data() + got, out.size() - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno_error(path, errno));
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
}

}  // namespace

std::expected<RegularFile, FileError> open_regular_file(const std::filesystem::path& path) {
    // Non-blocking: a FIFO would wait for a writer. O_NOCTTY: a terminal never becomes ours.
    RegularFile f{UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)), 0};
    if (f.fd.get() < 0)
        return std::unexpected(errno_error(path, errno));
    struct stat st {};
    if (::fstat(f.fd.get(), &st) != 0)
        return std::unexpected(errno_error(path, errno));
    if (S_ISDIR(st.st_mode))
        return std::unexpected(FileError{FileError::Kind::Io, path.string(), "is a folder"});
    if (!S_ISREG(st.st_mode))
        return std::unexpected(FileError{FileError::Kind::Io, path.string(), "not a regular file"});
    f.size = static_cast<std::uint64_t>(st.st_size);
    return f;
}

std::expected<Bytes, FileError> read_file(const std::filesystem::path& path, std::uint64_t cap) {
    RegularFile f = VK_TRY(open_regular_file(path));
    if (f.size > cap)
        return std::unexpected(FileError{FileError::Kind::TooLarge, path.string(), std::to_string(cap)});
    return read_up_to(path, f.fd, f.size);
}

std::expected<Bytes, FileError> read_file_head(const std::filesystem::path& path,
                                               std::uint64_t limit) {
    RegularFile f = VK_TRY(open_regular_file(path));
    return read_up_to(path, f.fd, std::min(f.size, limit));
}
std::expected<void, FileError> write_file_atomic(const std::filesystem::path& path, ByteSpan data,
                                                 unsigned mode, FileSync sync) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    // A temporary left by an earlier run would keep its old permissions: remove it and create the
    // file afresh, so an owner-only file is never readable by others, and the umask still applies.
    ::unlink(tmp.c_str());
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode & 0777)));
    if (fd.get() < 0)
        return std::unexpected(errno_error(tmp, errno));
    std::size_t put = 0;
    while (put < data.size()) {
        ssize_t n = ::write(fd.get(), data.data() + put, data.size() - put);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::unlink(tmp.c_str());
            return std::unexpected(errno_error(tmp, err));
        }
        put += static_cast<std::size_t>(n);
    }
    if ((sync == FileSync::Now && ::fsync(fd.get()) != 0) || ::close(fd.release()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return std::unexpected(errno_error(tmp, err));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return std::unexpected(errno_error(path, err));
    }
    return {};
}

std::expected<void, FileError> create_folders(const std::filesystem::path& folder, unsigned mode) {
    if (folder.empty())
        return {};
    // The missing part of the path, deepest first; created from the outermost down.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return std::unexpected(FileError{FileError::Kind::Io, p.string(), "not a folder"});
            break;
        }
        if (errno != ENOENT)
            return std::unexpected(errno_error(p, errno));
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), static_cast<mode_t>(mode & 0777)) == 0)
            continue;
        const int err = errno;
        struct stat st {};
        // Made by someone else meanwhile: fine as long as it is a folder.
        if (err == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return std::unexpected(errno_error(*it, err));
    }
    return {};
}

}  // namespace vornakel
