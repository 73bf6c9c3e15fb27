// Fuzzes the game-table parsers: the first byte picks the reader, the rest is its file. Reader 10
// splits the rest into the nine files of GameData::parse_all at fixed lengths.
#include <array>
#include <cstddef>
#include <cstdint>

#include "data.hpp"
#include "tables.hpp"

using namespace vornakel;

// Parser results are discarded, so an input fails only through a crash, a hang or a sanitizer
// report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without this return, data[0] would be read from an empty input and size - 1 would wrap.
    if (size == 0)
        return 0;
    const ByteSpan in(data + 1, size - 1);
    switch (data[0] % 11) {
    case 0: (void)parse_units_dat(in); break;
    case 1: (void)parse_weapons_dat(in); break;
    case 2: (void)parse_flingy_dat(in); break;
    case 3: (void)parse_orders_dat(in); break;
    case 4: (void)parse_techdata_dat(in); break;
    case 5: (void)parse_upgrades_dat(in); break;
    case 6: (void)parse_sprites_dat(in); break;
    case 7: (void)parse_images_dat(in); break;
    case 8: (void)StringTable::parse(in); break;
    case 9: (void)StringTable::parse_locale_json(in); break;
    default: {
        // The order must match the first eight arguments of parse_all, because the parts are
        // passed by index.
        const std::array<std::size_t, 8> sizes = {UNITS_DAT_SIZE,    WEAPONS_DAT_SIZE,
                                                  FLINGY_DAT_SIZE,   ORDERS_DAT_SIZE,
                                                  TECHDATA_DAT_SIZE, UPGRADES_DAT_SIZE,
                                                  SPRITES_DAT_SIZE,  IMAGES_DAT_SIZE};
        std::array<ByteSpan, 9> parts;
        std::size_t pos = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // Clamping to what is left keeps pos within the input, so the subtraction cannot wrap.
            // When the rest is shorter than the first length, it all goes to parts[0] and the
            // other parts are empty.
            const std::size_t n = std::min(sizes[i], in.size() - pos);
            parts[i] = in.subspan(pos, n);
            pos += n;
        }
        // The ninth part has no fixed length and takes the remainder, possibly nothing.
        parts[8] = in.subspan(pos);
        (void)GameData::parse_all(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5],
                                  parts[6], parts[7], parts[8]);
        break;
    }
    }
    return 0;
}
