// The episode screen's fixed layout (the campaign slots of both editions and the four buttons),
// the clips and backdrops it keeps, and its pure pieces: which slot stands for which campaign,
// the incomplete notice and the prerequisite prompt's text and wrapping.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "campaign_progress.hpp"
#include "menu.hpp"
#include "menu_clip.hpp"

namespace qm_view {

// One campaign of the screen; rectangles in scene units, the clip rectangles relative to the slot.
struct CampaignSlot {
    std::string_view key;  // the clip-name stem
    std::string_view race;
    std::string_view episode;
    vornakel::menu::SceneRect slot;
    vornakel::menu::SceneRect main_clip;
    vornakel::menu::SceneRect hover_clip;
    vornakel::menu::SceneRect disk_clip;
    float label_top = 0;  // absolute
    std::uint32_t span = 0;  // 1: the label centres on span_left .. span_right
    float span_left = 0;
    float span_right = 0;
};

// Rows 0..2 the base edition's slots left, middle, right; rows 3..5 the expansion's.
extern const std::array<CampaignSlot, 6> CAMPAIGN_SLOTS;

struct CampaignButton {
    std::string_view label;
    vornakel::menu::SceneRect rect;  // absolute
    std::size_t hotkey = 0;          // the character drawn in the hotkey colour
};
extern const std::array<CampaignButton, 4> CAMPAIGN_BUTTONS;

// The slot table row of display slot `slot` (0..2) of an edition.
inline std::size_t slot_row(bool expansion, std::size_t slot) { return (expansion ? 3 : 0) + slot; }
// The campaign a display slot stands for, and the display slot of a campaign (either edition).
std::uint8_t slot_campaign(bool expansion, std::size_t slot);
std::size_t campaign_slot(std::uint64_t campaign);

// The clips of one slot.
struct CampaignSlotClips {
    std::optional<vornakel::video::MenuClip> main, disk, hover;
};
struct CampaignLayers {
    std::array<CampaignSlotClips, 3> slots;
    bool expansion = false;  // the edition they were opened for
};

// A prepared copy of the whole window.
struct EpisodeBackdrop {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool expansion = false;
    std::vector<std::uint32_t> pixels;
};

// Opens a menu clip (path, hold still, start seconds); none when it cannot be opened.
using MenuClipOpener =
    std::function<std::optional<vornakel::video::MenuClip>(const std::filesystem::path&, bool, float)>;

// A campaign is finished once its next mission lies beyond its last one.
bool campaign_finished(const vornakel::campaign_progress::Progress& p, std::uint8_t campaign);
// The notice over a hovered slot: the first unfinished campaign it depends on, as two lines
// ("Vare Campaign\nincomplete"); none when there is none or the slot depends on nothing.
std::optional<std::string_view> incomplete_notice(const vornakel::campaign_progress::Progress& p, bool expansion,
                                                  std::size_t slot);
// The prerequisite prompt's text of a campaign; empty for the first campaign of an edition.
std::string_view prompt_text(std::uint8_t campaign);
// Paragraphs at '\n', each filled word by word while `width_of` a candidate line stays at most
// `limit`; every paragraph ends a line, so an empty one is a blank line.
std::vector<std::string> wrap_prompt(std::string_view text, float limit,
                                     const std::function<float(std::string_view)>& width_of);

}  // namespace qm_view
