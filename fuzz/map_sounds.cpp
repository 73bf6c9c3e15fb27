// Fuzzes the step from a map's strings to the sound files the cache writes beside the map: which
// strings name a sound, the file name each becomes, and the archive lookups.
//
// Input: the strings, separated by NUL bytes, up to a run of four NULs; the bytes after it, when
// they open as an archive, replace the fixed archive of sounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/mpq.hpp"
#include "mpq.hpp"

namespace {

using namespace vornakel;

const retail::MpqArchive& fixed_archive() {
    static const retail::MpqArchive archive = [] {
        std::vector<fixtures::MpqFile> files;
        for (const char* name : {"staredit\\wav\\Hello.WAV", "staredit\\wav\\bye.wav", "a.wav",
                                 "sound\\deep\\x y.wav", "..wav", "staredit\\wav\\dup.wav", "dup.wav"}) {
            std::string text = std::string("RIFF ") + name;
            fixtures::MpqFile f;
            f.name = name;
            f.data = Bytes(text.begin(), text.end());
            files.push_back(std::move(f));
        }
        return *retail::MpqArchive::from_bytes(fixtures::write_mpq(files), "sounds");
    }();
    return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::size_t cut = in.find(std::string_view("\0\0\0\0", 4));
    std::string_view text = in.substr(0, cut);
    std::vector<std::string> strings;
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t nul = text.find('\0', pos);
        if (nul == std::string_view::npos)
            nul = text.size();
        strings.emplace_back(text.substr(pos, nul - pos));
        pos = nul + 1;
    }
    std::optional<retail::MpqArchive> own;
    if (cut != std::string_view::npos && cut + 4 < size)
        if (auto a = retail::MpqArchive::from_bytes(Bytes(data + cut + 4, data + size), "fuzz"))
            own.emplace(std::move(*a));
    auto sounds = retail::sounds_named_in(own ? *own : fixed_archive(), strings);
    if (sounds.size() > strings.size())
        __builtin_trap();
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const std::string& name = sounds[i].name;
        // One plain file name per sound, lower-case ASCII, never twice.
        if (name.size() <= 4 || !name.ends_with(".wav") || name.find_first_of("/\\") != std::string::npos)
            __builtin_trap();
        for (char c : name)
            if (c >= 'A' && c <= 'Z')
                __builtin_trap();
        for (std::size_t j = 0; j < i; ++j)
            if (sounds[j].name == name)
                __builtin_trap();
    }
    return 0;
}
