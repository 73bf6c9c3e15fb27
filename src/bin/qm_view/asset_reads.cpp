#include "asset_reads.hpp"

#include <system_error>

namespace qm_view {

std::expected<vornakel::Bytes, vornakel::FileError> read_asset(const std::filesystem::path& path,
                                                               std::uint64_t cap) {
    using vornakel::FileError;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    // A status that cannot be read is left to the read, which reports the system's cause.
    if (type != fs::file_type::regular && type != fs::file_type::none && type != fs::file_type::not_found)
        return std::unexpected(FileError{FileError::Kind::Io, path.string(), "not a regular file"});
    return vornakel::read_file(path, cap);
}

}  // namespace qm_view
