// The console minimap's caches, and the progress of the HD tile warm-up that the HD battlefield
// frame shares with the minimap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm_view::minimap_cache {

// The camera of the previous HD frame: new cached bakes are allowed only while it stands still.
struct CameraPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CameraPoint&, const CameraPoint&) = default;
};

// How far the warm-up of the HD terrain tiles has got, for one map tile array and tile size.
struct WarmProgress {
    std::size_t resume = 0;
    std::size_t tile_size = 0;
    const void* tiles = nullptr;  // identity of the map's tile array
    std::size_t tile_count = 0;
};

// Used on the main thread only.
inline thread_local CameraPoint LAST_CAMERA;
inline thread_local WarmProgress WARM;

}  // namespace qm_view::minimap_cache
