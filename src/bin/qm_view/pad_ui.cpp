// The gamepad radial menus: the shortcut, group and command pages, opening and closing a radial,
// assigning and stepping control groups, the stick's slice, and the painters of one ring, a
// button tag and a hint label, with the carousel the HUD draws while a radial is open.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "core/utf8.hpp"
#include "hud.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
namespace buttons = vornakel::buttons;
using vornakel::round_i32;
using vornakel::sat_i32;
using vornakel::saturate_i32;

namespace {

// Builds pages of wheel entries from the selection, the control groups and the camera slots, and
// paints them as a full ring with up to two dimmed rings on each side. Opening gathers the pages
// in a local list and then sets wheel_pages, wheel_entries, wheel_page, wheel_focus and wheel_kind
// together; the carousel reads that state on each frame. A ring goes through two caches, a mask
// per geometry and coloured layers inside the mask, so an unchanged ring costs one blended copy.
// Entry i of a page sits on slice i, counted clockwise from straight up, and the stick's slice,
// the pixel rule and the label positions all keep to that order.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TAU = 2.0f * PI;
constexpr std::size_t RING_SLICES = 12;
constexpr std::size_t GROUP_SIZE = 12;  // an assigned group keeps this many of the selection
// A ring wider than this many pixels each side of its centre is drawn without a mask, so the
// mask never outgrows a small multiple of a large framebuffer.
constexpr std::int32_t MASK_HALF_LIMIT = 1100;
// The carousel uses two geometries at one frame height, the large ring and the dimmed one, so four
// masks cover two frame heights before the oldest is dropped.
constexpr std::size_t MASK_CACHE = 4;

constexpr std::uint32_t TAG_BOX = 0xE8E4D8;
constexpr std::uint32_t TAG_TEXT = 0x121210;
constexpr std::int32_t GLYPH = 8;  // console units a character without the UI font

// `action` is also the index by which ring_text picks the short text, so the two tables must keep
// the same order.
struct Shortcut {
    std::uint64_t action, value;
    const char* label;
    const char* help;
};

constexpr const char* CAMERA_HELP = "Jump to this saved camera position.";
constexpr const char* SAVE_CAMERA_HELP = "Store the current screen position in this camera.";

// Never below 1, because callers divide by the height and by scales made from it.
float frame_height(const vornakel::Framebuffer& fb) { return static_cast<float>(std::max<std::uint32_t>(fb.height, 1)); }

// Counts characters rather than bytes, so a label with multi-byte letters gets the right width
// when there is no font to measure with.
std::int32_t chars(std::string_view text) { return static_cast<std::int32_t>(vornakel::utf8_count(text)); }

// The kind, opacity and shade of the pixel (dx, dy) from a ring's centre.
struct RingPixel {
    // The defaults are the answer for a pixel outside the ring: skipped, with opacity 0.
    std::uint8_t zone = RING_SKIP;
    std::uint8_t alpha = 0;
    float shade = 0;
};

// Sorts by distance d: from r to R - b a slice or divider, the two bands of width b next to them
// rim, everything nearer the centre hub. With R = 200 and r = 133, b is 2.4 and g is 1.2; the
// pixel at (0, -166) has an angle of PI/12 after the shift, so q = 0.5 and it lies in the middle
// of slice 0.
RingPixel ring_pixel(std::int32_t dx, std::int32_t dy, float R, float r, bool compact) {
    const float k = compact ? 0.62f : 1.0f;
    const float b = std::max(0.012f * R, 1.2f);
    const float g = std::max(0.006f * R, 0.7f);
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    const float d = std::sqrt(fx * fx + fy * fy);
    RingPixel p;
    // Written as a negation so that a NaN distance or radius is skipped too.
    if (!(d <= R + 0.5f)) return p;
    float opacity = 0;
    if (d >= r && d <= R - b) {
        // PI/2 turns straight up into angle 0, and PI/12, half a slice, centres slice 0 on it
        // instead of starting it there.
        float a = std::atan2(fy, fx) + PI / 2.0f + PI / 12.0f;
        if (a < 0) a += TAU;
        // A tiny negative angle plus TAU can round to TAU itself, which would come out as slice
        // 12.
        if (a >= TAU) a -= TAU;
        const float q = a / (PI / 6.0f);
        const float whole = std::floor(q);
        const float f = q - whole;
        // The distance to the nearest slice edge is measured along the arc in pixels, not as an
        // angle, so a divider keeps the same width of about 2g from the inner edge to the outer
        // one.
        if (std::min(f, 1.0f - f) * (PI / 6.0f) * d < g) {
            p.zone = RING_DIVIDER;
            opacity = 245;
        } else {
            p.zone = static_cast<std::uint8_t>(std::clamp(whole, 0.0f, 11.0f));
            // Runs from 0.78 at the inner edge to nearly 1.18 at the outer one, times k. R - r is
            // at least b here, so the division has a positive divisor.
            p.shade = ((d - r) / (R - r) * 0.4f + 0.78f) * k;
            opacity = compact ? 178.0f : 232.0f;
        }
    } else if (d >= r - b) {
        // Reached for the outer band beyond R - b as well as for the inner one just below r.
        p.zone = RING_RIM;
        opacity = 245;
    } else {
        p.zone = RING_HUB;
        // d is below r - b here, so r is positive. The cube keeps the middle of the hub clear and
        // darkens it towards the rim: 34 at the centre and close to 154 at the edge, or 120 to 240
        // when compact.
        const float t = d / r;
        opacity = t * t * t * 120.0f + (compact ? 120.0f : 34.0f);
    }
    // Softens the outer edge over one pixel: full cover up to R - 0.5, half at R, none at R + 0.5.
    const float cover = std::clamp(R + 0.5f - d, 0.0f, 1.0f);
    p.alpha = static_cast<std::uint8_t>(std::clamp(opacity * cover, 0.0f, 255.0f));
    return p;
}

// The last pixel that can be drawn is at most ceil(R) from the centre, so one more leaves an empty
// border. R = 129.28 gives 131; a negative or NaN radius gives 1.
std::int32_t mask_half(float R) {
    const float c = std::ceil(R);
    return c >= 0 ? sat_i32(c) + 1 : 1;
}

// Scales each channel by itself and cuts off the fraction. 0x9C8456 at 0.62 becomes (96, 81, 53),
// or 0x605135. Factors above 1 brighten until a channel stops at 255.
std::uint32_t shaded(std::uint32_t rgb, float m) {
    const auto ch = [&](std::uint32_t shift) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<float>((rgb >> shift) & 0xFF) * m, 0.0f, 255.0f)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

// The colours a slice can take: the focused slice, one with an entry, an empty one.
constexpr std::uint32_t SLICE_FOCUS = 0xB04A1C, SLICE_FULL = 0x243618, SLICE_EMPTY = 0x161E11;

// Slice shades that give the same colours for all three slice colours form one class. A mask
// keeps, per slice pixel, its class number in `shade`, and after the pixels the first shade of
// each class; a frame shades each class once and then only looks colours up.
class ShadeClasses {
public:
    // The class of a shade, a new one when its colours are new.
    std::uint32_t of(float shade) {
        // All three colours make up the key because the mask is built before it is known which
        // colour a slice will have; two shades may share a class only if they agree for each of
        // them.
        const Key key{shaded(SLICE_FOCUS, shade), shaded(SLICE_FULL, shade), shaded(SLICE_EMPTY, shade)};
        // The number offered is the position the shade takes in shades_ if it is new, so class
        // numbers and positions stay equal. For known colours the older number is kept.
        const auto [it, added] = index_.try_emplace(key, static_cast<std::uint32_t>(shades_.size()));
        if (added) shades_.push_back(shade);
        return it->second;
    }
    const std::vector<float>& shades() const { return shades_; }

private:
    using Key = std::array<std::uint32_t, 3>;
    std::map<Key, std::uint32_t> index_;
    std::vector<float> shades_;
};

// The colour of each zone for one ring: the twelve slices, then rim, divider and hub.
struct RingColours {
    std::array<std::uint32_t, RING_SLICES> slice{};
    std::uint32_t rim = 0;
    std::uint32_t divider = 0x0A0E08;
    std::uint32_t hub = 0x040604;
};

// The caller must filter out RING_SKIP first: it would fall into the default case and index far
// past the twelve slices.
std::uint32_t zone_colour(const RingColours& c, std::uint8_t zone, float shade) {
    switch (zone) {
    case RING_RIM: return c.rim;
    case RING_DIVIDER: return c.divider;
    case RING_HUB: return c.hub;
    default: return shaded(c.slice[zone], shade);
    }
}

// A mask coloured with the slice kinds (0 focused, 1 with an entry, 2 empty) and the hub, divider
// and rim colours: each pixel its zone's colour with its opacity as alpha, 0 where skipped.
vornakel::DdsImage ring_layer(const RingMask& m, const std::array<std::uint8_t, RING_SLICES>& kind,
                              const std::array<std::uint32_t, 3>& fixed) {
    // m.shade is longer than the pixel count; what follows the pixels is the list of class shades,
    // and the palette loop reads just that tail.
    const std::size_t side = 2 * static_cast<std::size_t>(m.half) + 1, pixels = side * side;
    // Each shade class in the three slice colours.
    std::vector<std::uint32_t> palette;
    // Three colours per class in the order of the kinds, so class c in kind k is found at 3c + k.
    // The order of the colours in the loop below must match the kind numbers.
    palette.reserve((m.shade.size() - pixels) * 3);
    for (std::size_t c = pixels; c < m.shade.size(); ++c)
        for (const std::uint32_t rgb : {SLICE_FOCUS, SLICE_FULL, SLICE_EMPTY}) palette.push_back(shaded(rgb, m.shade[c]));
    vornakel::DdsImage out;
    out.width = out.height = static_cast<std::uint32_t>(side);
    out.pixels.assign(pixels, 0);
    for (std::size_t row = 0; row < side; ++row) {
        const auto [lo, hi] = m.spans[row];
        for (std::size_t i = row * side + static_cast<std::size_t>(lo); i < row * side + static_cast<std::size_t>(hi); ++i) {
            const std::uint8_t zone = m.zone[i];
            // RING_SKIP - RING_HUB is 3, one past the end of `fixed`, so a skipped pixel must not
            // reach the lookup.
            if (zone == RING_SKIP) continue;
            // RING_HUB, RING_DIVIDER, RING_RIM in a row.
            const std::uint32_t colour =
                zone < RING_SLICES ? palette[static_cast<std::size_t>(m.shade[i]) * 3 + kind[zone]] : fixed[zone - RING_HUB];
            out.pixels[i] = std::uint32_t{m.alpha[i]} << 24 | (colour & 0xFFFFFF);
        }
    }
    return out;
}

// Camera values count from 0 and are shown from 1, so value 0 of action 6 reads C1; a group shows
// its number unchanged. A command gets an empty text, since the ring draws its icon instead.
std::string ring_text(const WheelEntry& e) {
    static constexpr const char* FIXED[] = {"MENU", "OBJ", "IDLE", "ALERT", "BASE", "MAP"};
    if (e.action < 6) return FIXED[e.action];
    if (e.action == 6) return fmt::format("C{}", e.value + 1);
    if (e.action == 7) return fmt::format("S{}", e.value + 1);
    if (e.action == WHEEL_GROUP) return fmt::format("{}", e.value);
    return {};
}

// Live units of a control group, in its order.
std::vector<const sim::SimUnit*> live_members(const App& app, std::size_t n) {
    // The stored group is left as it is: dead or unknown ids are merely passed over, so a group
    // can hold ids and still count as empty here. A group number past the table also gives an
    // empty list.
    std::vector<const sim::SimUnit*> out;
    if (n >= app.control_groups.size()) return out;
    for (const std::uint32_t id : app.control_groups[n])
        if (const sim::SimUnit* u = app.world.unit(id); u && u->alive) out.push_back(u);
    return out;
}

// Six fixed entries, three camera jumps and three camera saves fill the twelve slices exactly; one
// more entry would not be drawn.
WheelPage shortcut_page(const App& app) {
    static constexpr Shortcut FIXED[] = {
        {0, 0, "Game Menu", "Open the game menu: save, load, options, end mission."},
        {1, 0, "Objectives", "Show the mission objectives and the score."},
        {2, 0, "Idle Unit", "Select the next idle worker, or the next idle army unit."},
        {3, 0, "Last Alert", "Move the screen to the last alert or transmission."},
        {4, 0, "Main Base", "Centre the screen on your main base."},
        {5, 0, "Minimap", "Move the pointer on the minimap. A jumps there, B leaves."},
    };
    WheelPage page{"Shortcuts", {}};
    for (const Shortcut& s : FIXED) {
        WheelEntry e;
        e.action = s.action;
        e.label = s.label;
        e.help = s.help;
        page.entries.push_back(std::move(e));
    }
    for (std::uint64_t n = 0; n < 3; ++n) {
        WheelEntry e;
        e.action = 6;
        e.value = n;
        e.label = fmt::format("Camera {}", n + 1);
        e.help = CAMERA_HELP;
        // A jump to a camera slot without a target is shown disabled. The save entries below keep
        // the default and stay enabled.
        e.enabled = app.camera_slot_target(static_cast<std::size_t>(n)) ? 1 : 0;
        page.entries.push_back(std::move(e));
    }
    for (std::uint64_t n = 0; n < 3; ++n) {
        WheelEntry e;
        e.action = 7;
        e.value = n;
        e.label = fmt::format("Save Camera {}", n + 1);
        e.help = SAVE_CAMERA_HELP;
        page.entries.push_back(std::move(e));
    }
    return page;
}

}  // namespace

std::optional<std::size_t> stick_slice(float x, float y, std::size_t slices) {
    // The device layer gives components within -1 to 1; anything else is no reading.
    constexpr float LIMIT = 1.001f;
    // The test is negated so that NaN fails it as well; the slice count must be checked before the
    // modulo at the end.
    if (slices == 0 || !(std::abs(x) <= LIMIT && std::abs(y) <= LIMIT)) return std::nullopt;
    if (!(std::hypot(x, y) >= 0.5f)) return std::nullopt;
    // Here up is negative y: (0, -1) gives angle 0 and (1, 0) gives PI/2, which on twelve slices
    // is 0.25 * 12 = slice 3. fmod keeps the sign, hence the correction after it.
    float a = std::fmod(std::atan2(y, x) + PI / 2.0f, TAU);
    if (a < 0) a += TAU;
    const auto slot = static_cast<std::size_t>(std::max(std::round(a / TAU * static_cast<float>(slices)), 0.0f));
    // Rounding centres each slice on its direction, and just left of straight up it gives the
    // slice count itself: (-0.1, -1) comes to 11.8, rounds to 12 and wraps to slice 0.
    return slot % slices;
}

// Runs ring_pixel over the whole square once and stores the result row by row. An outer radius of
// 200 gives half = 201, a side of 403 and 162409 pixels.
RingMask ring_mask(float outer, float inner, bool compact) {
    RingMask m;
    m.outer = outer;
    m.inner = inner;
    m.compact = compact;
    m.half = mask_half(outer);
    const std::size_t side = 2 * static_cast<std::size_t>(m.half) + 1;
    m.zone.assign(side * side, RING_SKIP);
    m.alpha.assign(side * side, 0);
    m.shade.assign(side * side, 0.0f);
    m.spans.assign(side, {0, 0});
    ShadeClasses classes;
    // The shade depends on the distance only, so each squared distance is classed once.
    constexpr std::uint32_t UNSEEN = UINT32_MAX;
    const auto h = static_cast<std::size_t>(m.half);
    // The corners are the farthest pixels, at a squared distance of 2 * half * half, so this size
    // makes every squared distance a valid index.
    std::vector<std::uint32_t> class_of(2 * h * h + 1, UNSEEN);
    for (std::int32_t dy = -m.half; dy <= m.half; ++dy) {
        const std::size_t row = static_cast<std::size_t>(dy + m.half);
        // Starting with lo above hi marks a row in which nothing was drawn; it is stored as the
        // empty span {0, 0}.
        std::int32_t lo = static_cast<std::int32_t>(side), hi = 0;
        for (std::int32_t dx = -m.half; dx <= m.half; ++dx) {
            const RingPixel p = ring_pixel(dx, dy, outer, inner, compact);
            const std::size_t col = static_cast<std::size_t>(dx + m.half);
            const std::size_t i = row * side + col;
            m.zone[i] = p.zone;
            m.alpha[i] = p.alpha;
            if (p.zone < RING_SLICES) {
                const auto d2 = static_cast<std::size_t>(std::int64_t{dx} * dx + std::int64_t{dy} * dy);
                if (class_of[d2] == UNSEEN) class_of[d2] = classes.of(p.shade);
                // For slice pixels the field holds a class number, not the shade factor itself, so
                // it has to be looked up in the tail before use.
                m.shade[i] = static_cast<float>(class_of[d2]);
            }
            if (p.zone != RING_SKIP) {
                lo = std::min(lo, static_cast<std::int32_t>(col));
                hi = static_cast<std::int32_t>(col) + 1;
            }
        }
        m.spans[row] = lo < hi ? std::pair{lo, hi} : std::pair{0, 0};
    }
    // This must come after the pixel loop, when all classes are known. ring_layer takes the number
    // of classes from the extra length, so nothing else may be appended.
    m.shade.insert(m.shade.end(), classes.shades().begin(), classes.shades().end());
    return m;
}

// ---- opening, closing and groups ----

WheelPage App::group_radial_page() const {
    WheelPage page{"Control Groups", {}};
    // The order of the number keys, with 0 last: entry 0 is group 1 and entry 9 is group 0. The
    // group number must therefore be read from `value`, not from the entry's position.
    for (const std::uint64_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
        const std::vector<const sim::SimUnit*> live = live_members(*this, static_cast<std::size_t>(n));
        WheelEntry e;
        e.action = WHEEL_GROUP;
        e.value = n;
        e.label = fmt::format("Group {}", n);
        e.enabled = live.empty() ? 0 : 1;
        if (live.empty()) {
            e.help = "Empty. X assigns the current selection to this group.";
        } else {
            // The first living unit names the group, and `mixed` adds "and others" when any other
            // unit differs in type. The count in the text covers the living members of all types.
            const std::uint16_t type = live.front()->unit_type;
            const bool mixed = std::any_of(live.begin(), live.end(), [&](const sim::SimUnit* u) { return u->unit_type != type; });
            // Without game data or without a string for the type, the name is left blank and the
            // rest of the help still appears.
            const std::string* name = game_data ? game_data->strings.get(type) : nullptr;
            e.help = fmt::format("{} x {}{}. A selects the group, X replaces it with the selection.", live.size(),
                                 name ? *name : std::string(), mixed ? " and others" : "");
        }
        page.entries.push_back(std::move(e));
    }
    return page;
}

// Shared by a refusal and by closing, and silent so that each caller decides about the sound.
// wheel_kind keeps its value; draw_pad_wheel reads it only while a radial is open.
void App::reset_pad_radial() {
    pad_radial_open = false;
    wheel_pages.clear();
    wheel_entries.clear();
    wheel_page = 0;
    wheel_focus = 0;
}

// Kind 0 is the command radial, 1 the shortcuts, 2 the groups; another number is refused without a
// message. No wheel state changes until the pages are complete, but a refusal also closes a radial
// that was already open.
void App::open_pad_radial(std::uint8_t kind) {
    // A refusal leaves nothing open, with its status line and no sound.
    const auto refuse = [&](std::string_view text) {
        reset_pad_radial();
        if (!text.empty()) status(std::string(text));
    };
    std::vector<WheelPage> pages;
    if (kind == 0) {
        if (targeting || placing) return refuse("Finish or cancel the current order first");
        const std::vector<const sim::SimUnit*> selected = selected_units();
        if (selected.empty()) return refuse("No unit selected");
        // A single unit of another owner in the selection is enough to refuse.
        if (std::any_of(selected.begin(), selected.end(), [&](const sim::SimUnit* u) { return u->owner != local_player; }))
            return refuse("No commands for this selection");
        // wheel_page_for_selection takes a span of units by value, whereas the selection is a list
        // of pointers, so the units are copied in the same order.
        std::vector<sim::SimUnit> units;
        units.reserve(selected.size());
        for (const sim::SimUnit* u : selected) units.push_back(*u);
        // When the console already shows a set other than the unit's own, that card is the whole
        // radial and no sub-card pages are added.
        const bool forced = card_page && *card_page != buttons::OWN_SET;
        if (WheelPage first = wheel_page_for_selection(*this, units, card_page.has_value(), card_page.value_or(0));
            !first.entries.empty())
            pages.push_back(std::move(first));
        if (units.size() == 1 && !forced) {
            // The build sub-cards of a single unit become pages of their own.
            std::vector<std::uint16_t> sub_cards;
            // Collects the card-opening buttons in card order. Hidden ones, those leading back to
            // the unit's own set and repeated targets are left out, so no sub-card gets two pages.
            for (const buttons::Slot& s : buttons::card_of_set(world, units.front(), false, 0))
                if (s.state != buttons::State::Hidden && vornakel::Act::of(s.button.act) == vornakel::Act::Card &&
                    s.button.act_arg != buttons::OWN_SET &&
                    std::find(sub_cards.begin(), sub_cards.end(), s.button.act_arg) == sub_cards.end())
                    sub_cards.push_back(s.button.act_arg);
            for (std::size_t k = 0; k < sub_cards.size(); ++k) {
                WheelPage page = wheel_page_for_selection(*this, units, true, sub_cards[k]);
                // Buttons that open another card are dropped, as the sub-cards are reached as
                // pages. This can empty a page, which is why it is tested before being added.
                std::erase_if(page.entries, [](const WheelEntry& e) { return e.act == vornakel::Act::Card; });
                // The title follows the sub-card's place in the list, not the pages added so far:
                // if the first sub-card yields nothing, the second is still "Advanced Structures".
                page.title = k == 0 ? "Structures" : k == 1 ? "Advanced Structures" : "More Commands";
                if (!page.entries.empty()) pages.push_back(std::move(page));
            }
        }
        if (pages.empty()) return refuse("No shared commands");
    } else if (kind == 1) {
        pages.push_back(shortcut_page(*this));
    } else if (kind == 2) {
        pages.push_back(group_radial_page());
    } else {
        return refuse("");
    }
    // One slice count per page, taken before the pages are moved away. It is the full ring, not
    // the number of entries, so code that uses the focus must check it against the entries.
    wheel_entries.assign(pages.size(), RING_SLICES);
    wheel_pages = std::move(pages);
    wheel_page = 0;
    wheel_focus = 0;
    wheel_kind = kind;
    pad_radial_open = true;
    play("ui_click");
}

// Makes the sound only if a radial was open, but clears the state either way, so a repeated call
// is silent.
void App::close_pad_radial() {
    if (pad_radial_open) play("ui_click");
    reset_pad_radial();
}

void App::assign_focused_group() {
    if (wheel_page >= wheel_pages.size()) return;
    // A reference into wheel_pages, which is replaced further down; the group number is copied out
    // first and `entries` must not be used after that.
    const auto& entries = wheel_pages[wheel_page].entries;
    if (wheel_focus >= entries.size() || entries[wheel_focus].action != WHEEL_GROUP) return;
    const std::uint64_t n = entries[wheel_focus].value;
    if (n >= control_groups.size()) return;
    if (selection.empty()) {
        status("Select units first");
        return;
    }
    // Keeps the first units in selection order: of 20 selected, the first 12 are stored and the
    // old members are replaced.
    const std::size_t count = std::min(selection.size(), GROUP_SIZE);
    control_groups[n].assign(selection.begin(), selection.begin() + static_cast<std::ptrdiff_t>(count));
    // Stepping through the groups then goes on from the one just assigned.
    last_group = n;
    status(fmt::format("Group {} assigned", n));
    play("ui_click");
    // The help texts follow the new members.
    const std::size_t focus = wheel_focus;
    // The page is rebuilt rather than patched, because the label colour and help text both depend
    // on the living members. The focus is saved before and put back after, so the ring does not
    // jump.
    wheel_pages.assign(1, group_radial_page());
    wheel_entries.assign(1, RING_SLICES);
    wheel_page = 0;
    wheel_focus = focus < wheel_pages.front().entries.size() ? focus : 0;
}

// Steps through the groups that have living members, in the order 1 to 9 and then 0, wrapping at
// both ends.
void App::pad_step_group(std::int32_t step) {
    std::vector<std::size_t> candidates;
    for (const std::size_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        if (!live_members(*this, n).empty()) candidates.push_back(n);
    if (candidates.empty()) {
        status("No control groups: LT opens the group radial, X assigns");
        return;
    }
    const auto count = static_cast<std::int64_t>(candidates.size());
    const auto at = last_group ? std::find(candidates.begin(), candidates.end(), *last_group) : candidates.end();
    std::int64_t next = 0;
    if (at != candidates.end()) {
        // step % count lies between -count and count, so adding count keeps the sum from going
        // negative. With groups 1, 3 and 0 alive and 0 the last one, a step of 1 gives (2 + 1 + 3)
        // % 3 = 0, which is group 1.
        next = ((at - candidates.begin()) + std::int64_t{step} % count + count) % count;
    } else {
        // With no last group, or one whose units are all gone, a forward step starts at the first
        // candidate and any other at the last.
        next = step <= 0 ? count - 1 : 0;
    }
    const std::size_t n = candidates[static_cast<std::size_t>(next)];
    last_group = n;
    recall_group(n);
    centre_on_group(n);
}

// ---- painters ----

void App::draw_radial(vornakel::Framebuffer& fb, const WheelRing& ring, std::span<const WheelEntry> entries,
                      bool current, float h, std::size_t focus) {
    note_call(fmt::format("draw_radial {} {} {} {} {} {} {} {}", ring.x, ring.y, ring.outer, ring.inner, ring.compact,
                          entries.size(), current, focus));
    const float R = ring.outer, r = ring.inner;
    // The negated tests also turn away NaN radii, before they reach the mask size or the cache
    // comparison.
    if (!(R > 0) || !(r >= 0) || !std::isfinite(R)) return;
    const float k = ring.compact ? 0.62f : 1.0f;
    const std::size_t filled = std::min(entries.size(), RING_SLICES);
    RingColours colours;
    colours.rim = shaded(0x9C8456, k);  // (156, 132, 86) times k
    // The focus is tested before the entry count, so the slice the stick points at lights up even
    // when it is empty. Only a ring drawn as `current` shows a focus.
    for (std::size_t s = 0; s < RING_SLICES; ++s)
        colours.slice[s] = current && s == focus ? SLICE_FOCUS : s < filled ? SLICE_FULL : SLICE_EMPTY;

    const std::int32_t half = mask_half(R);
    // The sums are made in 64 bits so that a centre near the limits of 32 bits cannot overflow,
    // then clipped to the frame. An empty result skips the ring's pixels.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{ring.x} - half, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{ring.x} + half + 1, fb.width);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{ring.y} - half, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{ring.y} + half + 1, fb.height);
    if (x0 < x1 && y0 < y1) {
        if (half <= MASK_HALF_LIMIT) {
            // Exact comparison of floats works here because an unchanged frame height gives the
            // same radii each time.
            auto it = std::find_if(ring_masks.begin(), ring_masks.end(), [&](const RingMask& m) {
                return m.outer == R && m.inner == r && m.compact == ring.compact;
            });
            if (it == ring_masks.end()) {
                // Masks leave in the order they were built, and a hit does not renew them; their
                // coloured layers go with them.
                if (ring_masks.size() >= MASK_CACHE) ring_masks.erase(ring_masks.begin());
                ring_masks.push_back(ring_mask(R, r, ring.compact));
                // Adding to the vector may move its contents, so the iterator is taken anew.
                it = ring_masks.end() - 1;
            }
            RingMask& m = *it;
            std::array<std::uint8_t, RING_SLICES> kind{};
            for (std::size_t s = 0; s < RING_SLICES; ++s)
                kind[s] = colours.slice[s] == SLICE_FOCUS ? 0 : colours.slice[s] == SLICE_FULL ? 1 : 2;
            // The layers differ only in the slice kinds: hub and divider colours are constant, and
            // the rim depends on `compact`, which already belongs to the mask.
            auto layer = std::find_if(m.layers.begin(), m.layers.end(), [&](const RingMask::Layer& l) { return l.kinds == kind; });
            if (layer == m.layers.end()) {
                m.layers.push_back({kind, ring_layer(m, kind, {colours.hub, colours.divider, colours.rim})});
                // The oldest go first; the one just made stays whatever its size.
                std::size_t bytes = 0;
                // For half = 201 a layer takes 403 * 403 * 4 = 649636 bytes, so the count limit
                // applies first. At half = 1100 it takes about 19.4 million, so two exceed the
                // byte limit and one remains.
                for (const RingMask::Layer& l : m.layers) bytes += l.pixels.pixels.size() * sizeof(std::uint32_t);
                while (m.layers.size() > 1 && (m.layers.size() > RING_LAYERS || bytes > RING_LAYER_BYTES)) {
                    bytes -= m.layers.front().pixels.pixels.size() * sizeof(std::uint32_t);
                    m.layers.erase(m.layers.begin());
                }
            } else {
                // Moves the layer just found to the end and keeps the others in order, so the
                // front is the one unused for longest.
                std::rotate(layer, layer + 1, m.layers.end());
            }
            // Both branches leave the wanted layer last, and the old iterator may no longer be
            // valid after an insertion or removal.
            layer = m.layers.end() - 1;
            // Opacity 0 leaves a pixel as it was, so the skipped pixels may be blended too.
            layer->pixels.draw_at(fb, saturate_i32(std::int64_t{ring.x} - m.half), saturate_i32(std::int64_t{ring.y} - m.half));
        } else {
            // For very large rings each visible pixel is worked out again on every frame, which
            // costs time but needs no memory beyond the frame.
            for (std::int64_t py = y0; py < y1; ++py) {
                std::uint32_t* dst = fb.pixels.data() + static_cast<std::size_t>(py) * fb.width;
                for (std::int64_t px = x0; px < x1; ++px) {
                    const RingPixel p = ring_pixel(static_cast<std::int32_t>(px - ring.x),
                                                   static_cast<std::int32_t>(py - ring.y), R, r, ring.compact);
                    if (p.zone == RING_SKIP) continue;
                    dst[px] = vornakel::render::blend(dst[px], zone_colour(colours, p.zone, p.shade), p.alpha);
                }
            }
        }
    }

    const float m = (R + r) / 2.0f;
    // Icons and texts are sized from the ring's thickness: R = 200 and r = 133 give about 44
    // pixels, centred on the middle radius.
    const std::int32_t q = sat_i32((R - r) * 0.66f);
    const std::int32_t qh = q / 2;
    const vornakel::DdsGrp* icons =
        console_art && console_art->cmdicons_hd ? &*console_art->cmdicons_hd : nullptr;
    for (std::size_t i = 0; i < filled; ++i) {
        const WheelEntry& e = entries[i];
        // The same layout as stick_slice: entry 0 is straight up, and entry 3 has angle 0,
        // directly to the right.
        const float theta = static_cast<float>(i) * TAU / 12.0f - PI / 2.0f;
        const std::int32_t cx = saturate_i32(std::int64_t{ring.x} + round_i32(std::cos(theta) * m));
        const std::int32_t cy = saturate_i32(std::int64_t{ring.y} + round_i32(std::sin(theta) * m));
        // The later tests win: disabled overrides compact, and compact overrides the focus colour.
        std::uint32_t colour = 0xF6D684;
        if (current && i == focus) colour = 0xFFF4D0;
        if (ring.compact) colour = 0x968A64;
        if (!e.enabled) colour = 0x686C62;
        if (e.action == WHEEL_COMMAND) {
            // The bounds check also drops the icon number 0xFFFF of an entry without an icon, as
            // long as the table has no more frames than that.
            if (icons && e.icon < icons->frames.size()) {
                const vornakel::DdsImage& pic = icons->frames[e.icon];
                vornakel::ui::draw_tinted(fb, vornakel::ui::ArgbPicture{pic.pixels, pic.width, pic.height},
                                          {saturate_i32(std::int64_t{cx} - qh), saturate_i32(std::int64_t{cy} - qh), q, q},
                                          colour);
            }
            continue;
        }
        const std::string text = ring_text(e);
        if (text.empty()) continue;
        // One or two characters such as "4" or "C1" take 0.74 of the icon size, longer texts such
        // as "ALERT" 0.4, so that they stay within the slice.
        const float f = chars(text) < 3 ? 0.74f : 0.4f;
        const float qf = static_cast<float>(q);
        // pad_label takes its size as a share of the frame height, hence the division by h; y is
        // raised by half the text height to centre the text on the slice.
        pad_label(fb, text, cx, saturate_i32(std::int64_t{cy} - sat_i32(f * qf * 0.5f)), f * qf / h, colour, false);
    }
}

// x and y are the centre of the tag. The box is as wide as the text plus 0.012 of h, so it grows
// with the text, while its height depends on h alone.
void App::draw_pad_tag(vornakel::Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y, float h) {
    note_call(fmt::format("draw_pad_tag {:?} {} {} {}", text, x, y, h));
    const float k = std::max(frame_height(fb) / 480.0f, 0.5f);
    const float fs = std::max(7.2f * k, 7.0f);
    vornakel::text::UiFont* font = fonts[0] ? &*fonts[0] : nullptr;
    const std::int32_t measured = font ? font->measure_scaled(text, fs, 0.0f) : 0;
    // Both branches give the width in console units, so multiplying by k below yields pixels with
    // or without a font.
    const float w = font ? static_cast<float>(measured) / k : static_cast<float>(GLYPH * chars(text));
    const std::int32_t bw = saturate_i32(std::int64_t{sat_i32(k * w)} + sat_i32(0.012f * h));
    const std::int32_t bh = sat_i32(0.024f * h);
    vornakel::ui::draw_rounded_box_alpha(
        fb, {saturate_i32(std::int64_t{x} - bw / 2), saturate_i32(std::int64_t{y} - bh / 2), bw, bh}, TAG_BOX, TAG_BOX,
        235, std::max(0.005f * h, 2.0f), 1.0f);
    // Half of the text height of 0.015 h above the centre, which puts the text in the middle of
    // the box.
    const std::int32_t ty = saturate_i32(std::int64_t{y} - sat_i32(0.0075f * h));
    if (font) {
        font->draw_at_scaled_xy_phase(fb, saturate_i32(std::int64_t{x} - measured / 2), 0.0f,
                                      static_cast<float>(std::int64_t{ty} + round_i32(0.67f * fs)), text, fs, TAG_TEXT,
                                      0.0f, 1.0f, 1.0f, false);
    } else {
        pad_label(fb, text, x, ty, 0.015f, TAG_TEXT, false);
    }
}

// Converts a frame position in pixels to the 640-wide console units that draw_hd_text works in;
// `size` is a share of the frame height. With `right` set, the position handed on lies one text
// width to the left of x.
void App::pad_label(vornakel::Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y, float size,
                    std::uint32_t colour, bool right) {
    note_call(fmt::format("pad_label {:?} {} {} {} 0x{:06X} {}", text, x, y, size, colour, right));
    const float hf = frame_height(fb);
    const float k = std::max(hf / 480.0f, 0.5f);
    vornakel::text::UiFont* font = fonts[0] ? &*fonts[0] : nullptr;
    const float width = font ? static_cast<float>(font->measure_scaled(text, std::max(size * 480.0f * k, 7.0f), 0.0f)) / k
                             : static_cast<float>(GLYPH * chars(text));
    const float aspect = vornakel::GAME_PILLARBOX.load(std::memory_order_relaxed) ? 4.0f / 3.0f : 16.0f / 9.0f;
    const std::int64_t fw = std::max<std::uint32_t>(fb.width, 1);
    const std::int64_t G = std::min<std::int64_t>(std::max(round_i32(hf * aspect), 1), fw);
    // The left edge of the 640-unit area centred in the frame. For 2560 by 1080 at 16:9, k is 2.25
    // and G is 1920, so x0 = 240 + 320 = 560; the frame's middle, 1280, then becomes (1280 - 560)
    // / 2.25 = 320 units.
    const std::int64_t x0 = std::int64_t{round_i32((static_cast<float>(G) - 640.0f * k) / 2.0f)} + (std::int64_t{fb.width} - G) / 2;
    const std::int64_t o = right ? round_i32(k * width) : 0;
    draw_hd_text(fb, text, !right, saturate_i32(x0), static_cast<float>(std::int64_t{x} - x0 - o) / k,
                 static_cast<float>(y) / k, width, size * 480.0f, k, colour, false);
}

// ---- the carousel ----

std::vector<std::string> wheel_help_lines(std::string_view help) {
    constexpr std::size_t LINE = 57, LINES = 3;
    std::vector<std::string> lines;
    std::string line;
    // Because spaces are left out, words of 30 and 27 characters share a line of 58, and one more
    // letter after them starts a new line.
    std::size_t length = 0;  // characters of `line`, spaces not counted
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t i = 0;
    while (i < help.size() && lines.size() < LINES) {
        while (i < help.size() && space(help[i])) ++i;
        const std::size_t start = i;
        while (i < help.size() && !space(help[i])) ++i;
        // Reached when just spaces were left; without it an empty word would be handled.
        if (start == i) break;
        const std::string_view word = help.substr(start, i - start);
        const std::size_t n = vornakel::utf8_count(word);
        // The first word of a line is taken whatever its length, so an overlong word cannot stall
        // the loop.
        if (line.empty()) {
            line = word;
            length = n;
        } else if (length + n <= LINE) {
            line += ' ';
            line += word;
            length += n;
        } else {
            lines.push_back(std::move(line));
            line = word;
            length = n;
        }
    }
    // The word that closed the third line has already started a fourth, which is dropped here
    // together with the rest of the help.
    if (!line.empty() && lines.size() < LINES) lines.push_back(std::move(line));
    return lines;
}

void App::draw_pad_wheel(vornakel::Framebuffer& fb) {
    // A dialog, a pause or a finished game merely hides the radial; its state stays, so it shows
    // again afterwards if still open.
    if (open_dialog || paused || game_result || !pad_radial_open) return;
    if (wheel_page >= wheel_pages.size()) {
        // The pages changed under the radial: it closes.
        wheel_entries.clear();
        wheel_page = 0;
        wheel_focus = 0;
        pad_radial_open = false;
        return;
    }
    const float H = frame_height(fb);
    const ConsoleGeometry c = console_geometry(game_rect);
    const std::int32_t cx = saturate_i32(std::int64_t{c.ax} + c.aw / 2);
    const std::int64_t bottom = std::int64_t{round_i32(static_cast<float>(c.uh) * std::max(c.s, 0.5f))} + c.ay;
    // 0.218 is the gap from the ring's centre to the help box. 0.130875 is the height of a box
    // with three lines: 3 * 0.0175 * 1.45 + 0.0205 * 1.5 + 2 * 0.012. Unless the clamp steps in,
    // such a box ends 0.006 of the height above `bottom`. Changing the box's sizes below means
    // changing this sum.
    const std::int32_t cy = sat_i32(H * std::clamp(static_cast<float>(bottom) / H - 0.218f - 0.130875f - 0.006f, 0.28f, 0.505f));
    const auto tr = [&](float f) { return sat_i32(f * H); };
    const auto at = [](std::int64_t v) { return saturate_i32(v); };

    const std::size_t n = wheel_pages.size();
    const auto neighbour = [&](std::size_t page, std::int32_t dx) {
        draw_radial(fb, {at(std::int64_t{cx} + dx), cy, 0.128f * H, 0.089f * H, true}, wheel_pages[page].entries, false,
                    H, wheel_focus);
    };
    // The page numbers are unsigned, so the lower bound is tested before subtracting, and the
    // upper tests add to wheel_page instead of subtracting from n.
    if (wheel_page >= 2) neighbour(wheel_page - 2, -tr(0.825f));
    if (wheel_page + 2 < n) neighbour(wheel_page + 2, tr(0.825f));
    if (wheel_page >= 1) neighbour(wheel_page - 1, -tr(0.43f));
    if (wheel_page + 1 < n) neighbour(wheel_page + 1, tr(0.43f));
    const WheelPage& page = wheel_pages[wheel_page];
    draw_radial(fb, {cx, cy, 0.2f * H, 0.133f * H, false}, page.entries, true, H, wheel_focus);

    constexpr float LABEL = 0.0205f;
    // The tags appear for the command radial alone, and only when there is another page to go to.
    // At 0.264 of the height they stand between the large ring's edge at 0.2 and the neighbour's
    // inner side at 0.302.
    if (wheel_kind == 0 && n >= 2) {
        const std::int32_t ty = at(std::int64_t{cy} + tr(-0.16f));
        const std::int32_t lx = at(std::int64_t{cx} - tr(0.264f)), rx = at(std::int64_t{cx} + tr(0.264f));
        draw_pad_tag(fb, "LB", lx, ty, H);
        draw_pad_tag(fb, "RB", rx, ty, H);
        const std::int32_t ay = at(std::int64_t{ty} + tr(0.02f));
        pad_label(fb, "<", lx, ay, LABEL, 0xE8E4D8, false);
        pad_label(fb, ">", rx, ay, LABEL, 0xE8E4D8, false);
    }
    // wheel_entries holds one number per page, so its size is the page count: the second of three
    // pages reads "Title  2/3".
    const std::string title =
        wheel_entries.size() >= 2 ? fmt::format("{}  {}/{}", page.title, wheel_page + 1, wheel_entries.size()) : page.title;
    pad_label(fb, title, cx, at(std::int64_t{cy} - tr(0.248f)), LABEL, 0xECE4D0, false);

    // The focus may rest on a slice without an entry; then neither a label nor a help box is
    // drawn.
    if (wheel_focus >= page.entries.size()) return;
    const WheelEntry& e = page.entries[wheel_focus];
    const std::uint32_t colour = e.enabled ? 0xF4F0E4 : 0x96968E;
    // The label is drawn twice, here inside the hub and again as the heading of the help box.
    pad_label(fb, e.label, cx, at(std::int64_t{cy} + sat_i32(0.2f * 0.133f * H)), LABEL, colour, false);
    const std::vector<std::string> lines = wheel_help_lines(e.help);
    const std::int32_t row = sat_i32(0.0175f * 1.45f * H), pad = tr(0.012f), head = sat_i32(0.0205f * 1.5f * H);
    const std::int32_t wb = tr(0.65f);
    const std::int64_t top = std::int64_t{cy} + tr(0.218f);
    // The box grows downwards from a fixed top with the number of lines; an entry without help
    // gets the heading and the padding alone.
    const std::int64_t box_h = static_cast<std::int64_t>(lines.size()) * row + head + 2 * std::int64_t{pad};
    vornakel::ui::draw_rounded_box_alpha(fb, {at(std::int64_t{cx} - wb / 2), at(top), wb, at(box_h)}, 0x0A0908, 0x605238,
                                         214, std::max(0.004f * H, 2.0f), 1.0f);
    pad_label(fb, e.label, cx, at(top + pad), LABEL, colour, false);
    for (std::size_t i = 0; i < lines.size(); ++i)
        pad_label(fb, lines[i], cx, at(top + pad + head + static_cast<std::int64_t>(i) * row), 0.0175f, 0xCEC4AC, false);
}

}  // namespace qm_view
