// Fuzzes the Ogg Vorbis path of the sound decoder, and the dispatcher on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio.hpp"
#include "core/bytes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const ByteSpan bytes(data, size);
    const auto mono = audio::decode_ogg(bytes);
    if (mono && (mono->empty() || mono->size() > MAX_MONO_SAMPLES))
        std::abort();
    // Bytes that start "OggS" and are not a WAVE file go to the same decoder.
    if (size >= 4 && data[0] == 'O' && data[1] == 'g' && data[2] == 'g' && data[3] == 'S') {
        const auto dispatched = audio::decode_sound(bytes);
        if (dispatched != mono)
            std::abort();
    }
    return 0;
}
