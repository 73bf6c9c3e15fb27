/*
 * Reads and replaces whole files with POSIX calls, turning each failed call into a FileError
 * value. Both functions hold their descriptor in a local owner, so an early return closes it.
 * Reading checks the opened descriptor's type and size before allocating. Writing goes in a fixed
 * order: fill a temporary file, flush it, close it, and only then rename it over the target.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace vornakel {

std::string FileError::message() const {
    // Kind::Io leaves the switch for the shared return, where detail is the reason text; for
    // TooLarge it is the limit in digits.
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

// Only ENOENT becomes NotFound; any other errno, such as a refused permission, is Io.
FileError errno_error(const std::filesystem::path& path, int err) {
    return FileError{err == ENOENT ? FileError::Kind::NotFound : FileError::Kind::Io, path.string(),
                     std::strerror(err)};
}

// Closes the descriptor at scope exit unless release() gave it up. Copying is deleted because two
// owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

}  // namespace

std::expected<Bytes, FileError> read_file(const std::filesystem::path& path, std::uint64_t cap) {
    // Non-blocking open, then regular files only: a FIFO or device under a file's name must not
    // hang the reader or feed it endless bytes.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return std::unexpected(errno_error(path, errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(errno_error(path, errno));
    if (S_ISDIR(st.st_mode))
        return std::unexpected(FileError{FileError::Kind::Io, path.string(), "is a folder"});
    if (!S_ISREG(st.st_mode))
        return std::unexpected(FileError{FileError::Kind::Io, path.string(), "not a regular file"});
    // A file of exactly `cap` bytes is accepted.
    if (static_cast<std::uint64_t>(st.st_size) > cap)
        return std::unexpected(FileError{FileError::Kind::TooLarge, path.string(), std::to_string(cap)});
    Bytes out(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // One read may return fewer bytes than asked, so the loop continues from `got`. A read
    // interrupted by a signal is repeated.
    while (got < out.size()) {
        ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno_error(path, errno));
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // If the file shrank after fstat, the zero-filled tail is cut off; bytes appended since then
    // are not read.
    out.resize(got);
    return out;
}

std::expected<void, FileError> write_file_atomic(const std::filesystem::path& path, ByteSpan data,
                                                 unsigned mode) {
    std::filesystem::path tmp = path;
    // Appends to the name itself, so "a/save" becomes "a/save.tmp" in the same folder, which keeps
    // the rename within one directory.
    tmp += ".tmp";
    // A temporary left by an earlier run would keep its old permissions: remove it and create the
    // file afresh, so an owner-only file is never readable by others, and the umask still applies.
    ::unlink(tmp.c_str());
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode & 0777)));
    if (fd.get() < 0)
        return std::unexpected(errno_error(tmp, errno));
    std::size_t put = 0;
    while (put < data.size()) {
        ssize_t n = ::write(fd.get(), data.data() + put, data.size() - put);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Keep errno before the cleanup, since unlink may overwrite it.
            int err = errno;
            ::unlink(tmp.c_str());
            return std::unexpected(errno_error(tmp, err));
        }
        put += static_cast<std::size_t>(n);
    }
    // The close result is checked because some write errors surface only there. release() comes
    // first so that the destructor does not close the number again.
    if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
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

}  // namespace vornakel
