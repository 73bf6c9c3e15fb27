// The opened installation: the open sequence, reads by key and by logical path, and the
// archive files it keeps open.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/md5.hpp"
#include "core/result.hpp"
#include "retail.hpp"
#include "retail/internal.hpp"

namespace vornakel {

namespace retail {

// Records the descriptor, size and path once at opening, so that read_at can test each record
// against the size without another system call and can name the archive in its errors. Only
// regular files are accepted. read_encoded_bytes keeps the returned object in archives_, so the
// size tested later is the one seen here.
RetailResult<ArchiveFile> ArchiveFile::open(const std::filesystem::path& path) {
    RegularFile file = VK_TRY(detail::open_regular(path));
    ArchiveFile f;
    f.fd_ = std::move(file.fd);
    f.size_ = file.size;
    f.path_ = path.string();
    return f;
}

RetailResult<Bytes> ArchiveFile::read_at(std::uint64_t offset, std::uint32_t size) const {
    // The record must be one a file can need and lie inside the archive before its buffer is
    // allocated: a damaged index entry must not ask for gigabytes.
    if (size > MAX_RECORD_SIZE)
        return std::unexpected(RetailError::bad(fmt::format(
            "{}: record of {} bytes at offset {} is larger than any stored file", path_, size, offset)));
    // Testing the offset first keeps the subtraction from wrapping, and subtracting avoids a sum
    // that could overflow. In a 100-byte archive, offset 90 with size 20 fails because 20 > 10,
    // while offset 100 with size 0 passes and gives an empty result.
    if (offset > size_ || size > size_ - offset)
        return std::unexpected(RetailError::io(fmt::format("{}: failed to fill whole buffer", path_)));
    Bytes out(size);
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::pread(fd_.get(), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            // An interrupted call moved no bytes, so `got` is unchanged and the same range is
            // asked for again.
            if (errno == EINTR)
                continue;
            return std::unexpected(detail::io_errno(path_, errno));
        }
        // End of file can still come here if the archive shrank after it was opened; without this
        // exit the loop would never end.
        if (n == 0)
            return std::unexpected(RetailError::io(fmt::format("{}: failed to fill whole buffer", path_)));
        got += static_cast<std::size_t>(n);
    }
    return out;
}

// Separates "not there, or in a form not handled" from real faults such as Io or Bad. Callers use
// it to decide whether an error deserves the name of the path or manifest it struck.
bool is_absent(const RetailError& e) {
    return e.kind == RetailError::Missing || e.kind == RetailError::Unsupported;
}

// Only the first real fault is kept, later ones leave it untouched. `fault` may be null when the
// caller does not want it.
void note_fault(std::optional<RetailError>* fault, std::string_view path, const RetailError& e) {
    if (fault && !*fault && !is_absent(e))
        *fault = RetailError{e.kind, fmt::format("{}: {}", path, e.text)};
}

namespace {

// Keeps `next` unless it only says "missing" and a fault is already kept.
void keep_worse(std::optional<RetailError>& kept, RetailError next) {
    // Io followed by Missing stays Io; Missing followed by Bad becomes Bad; Bad followed by Io
    // becomes Io.
    if (!kept || kept->kind == RetailError::Missing || next.kind != RetailError::Missing)
        kept = std::move(next);
}

}  // namespace

}  // namespace retail

using retail::Key16;

// The local index knows only the first 9 of the key's 16 bytes, so the lookup is by that prefix
// and the last 7 bytes play no part in it.
RetailResult<Bytes> RetailInstall::read_encoded_bytes(const Key16& ekey) const {
    retail::Key9 prefix;
    std::copy_n(ekey.begin(), 9, prefix.begin());
    auto loc = index.find(prefix);
    if (!loc)
        return std::unexpected(RetailError::missing(fmt::format("EKey {}", retail::hex(ekey))));
    auto it = archives_.find(loc->archive);
    // An archive is opened at the first read that needs it and then reused. A failed open stores
    // nothing, so a later read tries again.
    if (it == archives_.end()) {
        auto file = VK_TRY(retail::ArchiveFile::open(data_dir / retail::archive_name(loc->archive)));
        it = archives_.emplace(loc->archive, std::move(file)).first;
    }
    Bytes record = VK_TRY(it->second.read_at(loc->offset, loc->size));
    return retail::blte_decode(record);
}

RetailResult<Bytes> RetailInstall::read_encoded(std::string_view ekey_hex) const {
    auto key = retail::parse_key(ekey_hex);
    if (!key)
        return std::unexpected(RetailError::bad("bad EKey"));
    return read_encoded_bytes(*key);
}

RetailResult<Bytes> RetailInstall::read_by_ckey_bytes(const Key16& ckey) const {
    return read_ckey(ckey, false);
}

// Tries the encoded keys in their stored order and returns the first that reads, decodes and, with
// `verify`, hashes to the content key.
RetailResult<Bytes> RetailInstall::read_ckey(const Key16& ckey, bool verify) const {
    auto it = encoding.find(ckey);
    if (it == encoding.end())
        return std::unexpected(RetailError::missing(fmt::format("CKey {}", retail::hex(ckey))));
    // The last error wins, except that a key missing from the index never hides a read fault
    // of an earlier key: the fault is what the user must learn about.
    std::optional<RetailError> kept;
    for (const auto& ekey : it->second.ekeys) {
        auto bytes = read_encoded_bytes(ekey);
        // Turning the mismatch into an error makes the loop go on to the next encoded key, as it
        // does after a failed read.
        if (bytes && verify && md5(*bytes) != ckey)
            bytes = std::unexpected(RetailError::bad(fmt::format(
                "content of EKey {} does not match its content key {}", retail::hex(ekey), retail::hex(ckey))));
        if (bytes)
            return bytes;
        retail::keep_worse(kept, std::move(bytes.error()));
    }
    // `kept` is empty only when the entry lists no encoded keys at all.
    return std::unexpected(kept.value_or(RetailError::missing("no encoded key")));
}

RetailResult<Bytes> RetailInstall::read_by_ckey(std::string_view ckey_hex) const {
    auto key = retail::parse_key(ckey_hex);
    if (!key)
        return std::unexpected(RetailError::bad("bad CKey"));
    return read_by_ckey_bytes(*key);
}

// The path goes through the same normalise that parse_root_manifest applies to its keys; a raw
// lookup could miss. The content hash is not checked here, read_verified does that.
RetailResult<Bytes> RetailInstall::read_by_path(std::string_view path) const {
    auto it = paths.find(retail::normalise(path));
    if (it == paths.end())
        return std::unexpected(RetailError::missing(std::string(path)));
    return read_by_ckey_bytes(it->second);
}

RetailResult<Bytes> RetailInstall::read_verified(std::string_view path) const {
    auto it = paths.find(retail::normalise(path));
    if (it == paths.end())
        return std::unexpected(RetailError::missing(std::string(path)));
    auto bytes = read_ckey(it->second, true);
    // Absent errors pass through unchanged; only real faults gain the path in front.
    if (!bytes && !retail::is_absent(bytes.error()))
        return std::unexpected(RetailError{bytes.error().kind, fmt::format("{}: {}", path, bytes.error().text)});
    return bytes;
}

// Drops the reason: a path that is not listed and a damaged record both give nullopt.
std::optional<Bytes> RetailInstall::read(std::string_view path) const {
    auto bytes = read_by_path(path);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

// Consults the ROOT table only, so true does not promise that the content can be read.
bool RetailInstall::contains(std::string_view path) const {
    return paths.contains(retail::normalise(path));
}

std::vector<std::string> RetailInstall::list(std::string_view prefix, std::string_view suffix) const {
    std::string pre = retail::normalise(prefix);
    std::string suf = ascii_lowered(suffix);
    std::vector<std::string> out;
    for (const auto& [path, key] : paths)
        if (path.starts_with(pre) && path.ends_with(suf))
            out.push_back(path);
    // Sorted so that callers do not depend on the map's own order.
    std::sort(out.begin(), out.end());
    return out;
}

// With locale "dede", "rez/stat_txt.json" gives "locales/dede/assets/rez/stat_txt.json" if that is
// listed, otherwise the enus path, which is returned without checking that it exists.
std::string RetailInstall::localized_path(std::string_view rel) const {
    std::string local = fmt::format("locales/{}/assets/{}", locale, rel);
    if (locale == "enus" || contains(local))
        return local;
    return fmt::format("locales/enus/assets/{}", rel);
}

std::string RetailInstall::localized_dir(std::string_view rel) const {
    std::string local = fmt::format("locales/{}/assets/{}", locale, rel);
    if (locale == "enus")
        return local;
    // This scan compares with the stored keys directly instead of going through contains, so it
    // lowers the text itself.
    std::string lower = ascii_lowered(local);
    for (const auto& [path, key] : paths)
        if (path.starts_with(lower))
            return local;
    return fmt::format("locales/enus/assets/{}", rel);
}

// The order matters: the index and data_dir must be in place before any encoded read, and the
// ENCODING table must be filled before a content key can be resolved for ROOT.
RetailResult<RetailInstall> RetailInstall::open(const std::filesystem::path& folder) {
    std::filesystem::path data_dir = folder / "Data" / "data";
    std::error_code ec;
    if (!std::filesystem::is_directory(data_dir, ec))
        return std::unexpected(RetailError::missing(data_dir.string()));
    std::string build_key = VK_TRY(retail::read_build_key(folder));
    retail::BuildConfig config = VK_TRY(retail::read_build_config(folder, build_key));
    if (!config.encoding)
        return std::unexpected(RetailError::bad("build config has no encoding key"));
    if (!config.root)
        return std::unexpected(RetailError::bad("build config has no root key"));
    retail::LocalIndex index = VK_TRY(retail::read_local_indexes(folder));

    RetailInstall install;
    install.root = folder;
    install.data_dir = data_dir;
    install.index = std::move(index);
    install.build_key = std::move(build_key);
    install.encoding_key = std::move(*config.encoding);
    install.root_key = std::move(*config.root);

    // Each fallback only when the one before failed. When none finds the manifest, a fault
    // reading its own record (an unreadable archive, a damaged container) is what went wrong,
    // not that the manifest is missing.
    auto encoding = install.read_encoded(install.encoding_key);
    // Copied now because the fallbacks below overwrite `encoding` and its error.
    std::optional<RetailError> record_fault;
    if (!encoding && !retail::is_absent(encoding.error()))
        record_fault = encoding.error();
    if (!encoding)
        encoding = install.read_encoded(install.root_key);
    // Last because it may have to search through every archive.
    if (!encoding)
        encoding = find_encoding_manifest(data_dir);
    if (!encoding) {
        // A fault met by the search itself is reported as it is; only a plain "missing" gives way
        // to the earlier fault.
        if (record_fault && encoding.error().kind == RetailError::Missing)
            return std::unexpected(RetailError{
                record_fault->kind,
                fmt::format("ENCODING manifest (EKey {}): {}", install.encoding_key, record_fault->text)});
        return std::unexpected(std::move(encoding.error()));
    }
    VK_TRY(install.parse_encoding(*encoding));
    // Gives the decoded manifest's memory back before ROOT is read; the parsed table holds its own
    // copies.
    encoding->clear();
    encoding->shrink_to_fit();

    auto root = install.read_by_ckey(install.root_key);
    if (!root) {
        RetailError first = std::move(root.error());
        // The root key is first taken as a content key, then as an encoded key, which needs no
        // ENCODING entry.
        root = install.read_encoded(install.root_key);
        if (!root) {
            std::optional<RetailError> kept = std::move(first);
            retail::keep_worse(kept, std::move(root.error()));
            if (retail::is_absent(*kept))
                return std::unexpected(std::move(*kept));
            return std::unexpected(RetailError{kept->kind, fmt::format("ROOT manifest: {}", kept->text)});
        }
    }
    VK_TRY(install.parse_root(*root));
    return install;
}

}  // namespace vornakel
