/*
 * Wraps a payload in a checked container and opens it again, in memory or through a file. seal()
 * lays out the bytes and unseal() accepts them only after every check passes, while write_sealed()
 * and read_sealed() add the file access of core/files. The layout is fixed: magic at bytes 0 to 3,
 * version at 4 and 5, payload from 6, digest in the last 32.
 */
#include "core/sealed.hpp"

#include <algorithm>
#include <cassert>

#include "core/sha256.hpp"

namespace vornakel {

std::string_view sealed_error_text(SealedError e) {
    switch (e) {
    case SealedError::TooShort: return "file is too short";
    case SealedError::BadMagic: return "wrong file kind";
    case SealedError::BadVersion: return "unsupported file version";
    case SealedError::TooLarge: return "file is too large";
    case SealedError::BadDigest: return "file is damaged (digest mismatch)";
    case SealedError::Io: return "file cannot be read";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "file cannot be read";
}

Bytes seal(std::string_view magic, std::uint16_t version, ByteSpan payload) {
    assert(magic.size() == 4);
    ByteWriter w;
    w.bytes(magic);
    w.u16le(version);
    w.bytes(payload);
    // Hashes what has been written so far, so the digest covers magic, version and payload but not
    // itself.
    Sha256Digest d = sha256(w.data());
    w.bytes(d);
    return w.take();
}

// The cheap checks run before the hash, so an oversized file is never digested, and an unsupported
// version is reported as such even if the digest is wrong too.
std::expected<SealedFile, SealedError> unseal(ByteSpan file, std::string_view magic,
                                              std::uint16_t min_version, std::uint16_t max_version,
                                              std::size_t max_payload) {
    // Guards the fixed offsets below: the subtraction cannot wrap, and a 38-byte file is a valid
    // container with an empty payload.
    if (file.size() < SEALED_OVERHEAD)
        return std::unexpected(SealedError::TooShort);
    if (!std::equal(magic.begin(), magic.end(), file.begin()) || magic.size() != 4)
        return std::unexpected(SealedError::BadMagic);
    std::size_t payload_size = file.size() - SEALED_OVERHEAD;
    if (payload_size > max_payload)
        return std::unexpected(SealedError::TooLarge);
    // Low byte first: bytes 02 01 give 0x0102, which is 258.
    std::uint16_t version = static_cast<std::uint16_t>(file[4] | (file[5] << 8));
    if (version < min_version || version > max_version)
        return std::unexpected(SealedError::BadVersion);
    ByteSpan body = file.first(file.size() - 32);
    Sha256Digest d = sha256(body);
    if (!std::equal(d.begin(), d.end(), file.end() - 32))
        return std::unexpected(SealedError::BadDigest);
    SealedFile out;
    out.version = version;
    out.payload.assign(body.begin() + 6, body.end());
    return out;
}

std::expected<void, FileError> write_sealed(const std::filesystem::path& path, std::string_view magic,
                                            std::uint16_t version, ByteSpan payload, unsigned mode) {
    Bytes b = seal(magic, version, payload);
    return write_file_atomic(path, b, mode);
}

std::expected<SealedFile, SealedError> read_sealed(const std::filesystem::path& path,
                                                   std::string_view magic, std::uint16_t min_version,
                                                   std::uint16_t max_version, std::size_t max_payload) {
    // The cap includes the 38 bytes of framing, so a payload of exactly max_payload still fits.
    auto bytes = read_file(path, static_cast<std::uint64_t>(max_payload) + SEALED_OVERHEAD);
    // A missing file is also reported as Io; the path and system text are dropped here.
    if (!bytes)
        return std::unexpected(bytes.error().kind == FileError::Kind::TooLarge ? SealedError::TooLarge
                                                                               : SealedError::Io);
    return unseal(*bytes, magic, min_version, max_version, max_payload);
}

}  // namespace vornakel
