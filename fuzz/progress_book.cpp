// Fuzzes the legacy progress reader and the merge of what it accepts into a fresh store.
#include <cstddef>
#include <cstdint>
#include <map>

#include "profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace profile = vornakel::profile;
    const auto book = profile::read_progress_book(vornakel::ByteSpan(data, size));
    if (!book)
        return 0;
    if (book->size() > profile::MAX_PROFILES)
        __builtin_trap();
    auto store = profile::ProfileStore::fresh(1);
    store.merge_book(*book, 2);
    if (store.profiles.size() > 2 + book->size() || store.selected != 0u)
        __builtin_trap();
    // Each entry became a profile (or met one in other letter case, the later entry winning),
    // unless its name cannot be a profile or the store is full.
    std::map<std::size_t, profile::Progress> expected;
    for (const auto& [name, progress] : *book) {
        if (const auto i = store.find(name))
            expected[*i] = progress;
        else if (profile::validate_name(name) && store.profiles.size() < profile::MAX_PROFILES)
            __builtin_trap();
    }
    for (const auto& [i, progress] : expected)
        if (!(store.profiles[i].progress == progress))
            __builtin_trap();
    return 0;
}
