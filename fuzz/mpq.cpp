// Fuzzes the archive reader: opening, table decryption, and reading files of every kind.
#include <cstddef>
#include <cstdint>

#include "mpq.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto archive = vornakel::retail::MpqArchive::from_bytes(vornakel::Bytes(data, data + size), "fuzz");
    if (!archive)
        return 0;
    // The seeds' file names.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "queledit\\scenario.chk"}) {
        auto file = archive->read_file(name);
        if (file && file->size() > vornakel::retail::MPQ_MAX_FILE_SIZE)
            __builtin_trap();
    }
    return 0;
}
