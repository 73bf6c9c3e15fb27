// Inputs of the fuzz targets that read a folder of files: records of a kind byte, a u16
// little-endian length and that many bytes (a last record may be cut short). The seed corpora
// are written in the same form from the fixture kit's files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel::fuzz {

struct BundleRecord {
    std::uint8_t kind = 0;
    ByteSpan data;
};

inline std::vector<BundleRecord> split_bundle(ByteSpan in) {
    std::vector<BundleRecord> out;
    std::size_t pos = 0;
    while (pos + 3 <= in.size()) {
        std::uint8_t kind = in[pos];
        std::size_t len = in[pos + 1] | std::size_t{in[pos + 2]} << 8;
        pos += 3;
        len = std::min(len, in.size() - pos);
        out.push_back({kind, in.subspan(pos, len)});
        pos += len;
    }
    return out;
}

inline Bytes join_bundle(const std::vector<std::pair<std::uint8_t, Bytes>>& records) {
    Bytes out;
    for (const auto& [kind, data] : records) {
        std::size_t len = std::min<std::size_t>(data.size(), 0xFFFF);
        out.push_back(kind);
        out.push_back(static_cast<std::uint8_t>(len));
        out.push_back(static_cast<std::uint8_t>(len >> 8));
        out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(len));
    }
    return out;
}

// A scratch folder of this process in memory-backed storage, emptied for each input.
inline std::filesystem::path fresh_scratch(std::string_view target) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path dir = base / ("vk-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes `data` to `path`, creating its folders; false when that cannot be done.
inline bool put_file(const std::filesystem::path& path, ByteSpan data) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace vornakel::fuzz
