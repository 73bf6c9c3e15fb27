// Fuzzes the key-binding file reader, on the input as a file and on the input sealed as a payload
// (a digest no fuzzer forges would otherwise keep it out of the decoder): an accepted table keeps
// the defaults' length, holds only letters, unbound entries or the defaults, and is written and
// read back unchanged.
#include <cstddef>
#include <cstdint>

#include "core/sealed.hpp"
#include "hotkey_data.hpp"

namespace {

using vornakel::Bindings;
using vornakel::KeyBind;

// Letter defaults in upper case, so a loaded table equals itself after a write.
const Bindings DEFAULTS = {std::nullopt, KeyBind{U'B', 66}, KeyBind{U'1', 49}, KeyBind{U'7', 55},
                           std::nullopt, KeyBind{U'?', 63}, KeyBind{U'Z', 122}};

void check(vornakel::ByteSpan file) {
    const auto table = vornakel::hotkey_data::read_bindings(file, DEFAULTS);
    if (!table)
        return;
    if (table->size() != DEFAULTS.size())
        __builtin_trap();
    for (std::size_t i = 0; i < table->size(); ++i) {
        const auto& e = (*table)[i];
        if (!e || e == DEFAULTS[i])
            continue;
        const bool letter = (e->code >= 'A' && e->code <= 'Z') || (e->code >= 'a' && e->code <= 'z');
        if (!letter || e->key < U'A' || e->key > U'Z')
            __builtin_trap();
    }
    const auto again = vornakel::hotkey_data::read_bindings(vornakel::hotkey_data::bindings_bytes(*table), DEFAULTS);
    if (!again || *again != *table)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vornakel::ByteSpan in(data, size);
    check(in);
    check(vornakel::seal(vornakel::hotkey_data::BINDINGS_MAGIC, vornakel::hotkey_data::BINDINGS_VERSION, in));
    return 0;
}
