// The portrait panel: the portrait tables of the installation, the decoded clips and stills, and
// the background decodes that make them, one detached thread per clip or still.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "portrait.hpp"
#include "tables.hpp"
#include "video.hpp"

namespace qm_view {

using vornakel::PortraitPlayer;

// The loaded "arr/portdata.dat" with the clip names of "arr/portdata.tbl".
struct PortraitTables : vornakel::PortData {
    vornakel::StringTable clip_names;
};

// The decoded frames of one portrait clip, 24-bit RGB, shown at 10 a second.
using PortraitFrames = std::shared_ptr<const std::vector<vornakel::video::PosterFrame>>;

namespace portrait_panel {

using Frames = std::vector<vornakel::video::PosterFrame>;
using Job = std::function<Frames()>;

// Frames of a clip: 64 at 10 a second, at most 256 wide.
inline constexpr std::size_t CLIP_FRAMES = 64;
inline constexpr float CLIP_FPS = 10.0f;
inline constexpr std::uint32_t MAX_WIDTH = 256;

// A clip's frames; empty on any failure.
Frames decode_clip(vornakel::ByteSpan bytes);
// The one frame at `t` seconds of a clip, or nothing.
Frames decode_still(vornakel::ByteSpan bytes, float t);
// "still " + the time's shortest decimal + " " + the clip path.
std::string still_key(float t, std::string_view path);

// Runs `job` on a new detached thread whose result arrives under `key`; a decode already pending
// under the key is dropped with its result. A job that throws, or a thread that cannot start,
// delivers an empty list.
void start_decode(std::string key, Job job);

struct Poll {
    enum class State { NotPending, Running, Finished } state = State::NotPending;
    Frames frames;  // when finished; possibly empty
};
// Never waits. A finished or vanished decode leaves the pending map.
Poll poll_decode(std::string_view key);
// Decodes pending on this thread.
std::size_t pending_count();

}  // namespace portrait_panel

}  // namespace qm_view
