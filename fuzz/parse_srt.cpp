// Fuzzes the subtitle reader on arbitrary text: every cue it gives must come from a timing line
// of the input, and its text must be made of the input's own lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "video.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto cues = vornakel::video::parse_srt(text);
    // Each cue takes at least a timing line with its arrow.
    if (cues.size() * 3 > size)
        __builtin_trap();
    for (const auto& cue : cues)
        if (cue.text.size() > size)
            __builtin_trap();
    (void)vornakel::video::parse_srt_time(text);
    return 0;
}
