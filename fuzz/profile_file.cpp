// Fuzzes the profile-file reader: whatever it accepts is a store the writer gives back unchanged,
// with every name valid and unique and the selection in range.
#include <cstddef>
#include <cstdint>

#include "profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace profile = vornakel::profile;
    const auto store = profile::ProfileStore::from_bytes(vornakel::ByteSpan(data, size));
    if (!store)
        return 0;
    if (store->profiles.size() > profile::MAX_PROFILES)
        __builtin_trap();
    if (store->selected && *store->selected >= store->profiles.size())
        __builtin_trap();
    for (std::size_t i = 0; i < store->profiles.size(); ++i) {
        if (!profile::validate_name(store->profiles[i].name) || store->find(store->profiles[i].name) != i)
            __builtin_trap();
    }
    const auto again = profile::ProfileStore::from_bytes(store->to_bytes());
    if (!again || !(*again == *store))
        __builtin_trap();
    return 0;
}
