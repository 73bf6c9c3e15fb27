// The application state. Screens are states of it, and their input, update and drawing are its
// methods, defined in the file of the screen or concern they belong to; this part holds the
// members, the player-ID registry, the saving of the profile store and the interface sounds.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

#include "ai.hpp"
#include "aiscript/campaign_ai.hpp"
#include "audio.hpp"
#include "briefing_state.hpp"
#include "buttons.hpp"
#include "core/bytes.hpp"
#include "core/channel.hpp"
#include "cursor.hpp"
#include "custom_game.hpp"
#include "campaign.hpp"
#include "cinematic.hpp"
#include "credits.hpp"
#include "data.hpp"
#include "dds.hpp"
#include "episode.hpp"
#include "fog_memory.hpp"
#include "game_input.hpp"
#include "gamepad.hpp"
#include "hd_lights.hpp"
#include "hd_sprites.hpp"
#include "hotkey_data.hpp"
#include "hotkey_editor.hpp"
#include "hud.hpp"
#include "minimap_cache.hpp"
#include "input_dispatch.hpp"
#include "intro.hpp"
#include "lan_host.hpp"
#include "lan_ui.hpp"
#include "map.hpp"
#include "map_browser.hpp"
#include "map_catalogue.hpp"
#include "menu.hpp"
#include "menu_draw.hpp"
#include "menu_input.hpp"
#include "mp.hpp"
#include "pad_wheel.hpp"
#include "options_widgets.hpp"
#include "profile.hpp"
#include "render.hpp"
#include "render/grp.hpp"
#include "render/hd_terrain.hpp"
#include "render/tileset.hpp"
#include "replay.hpp"
#include "replay_info.hpp"
#include "retail.hpp"
#include "score_screen.hpp"
#include "session.hpp"
#include "shell_text.hpp"
#include "startup_video.hpp"
#include "sim/world.hpp"
#include "text.hpp"
#include "transmission.hpp"
#include "ui.hpp"
#include "ui_art.hpp"
#include "unit_anim.hpp"
#include "voice.hpp"
#include "window_input.hpp"

namespace panewick {
class Window;
}

namespace qm_view {

using Clock = std::chrono::steady_clock;

inline constexpr std::string_view NAME_TAKEN_NOTICE = "That name already exists!";

// How often a profile save that failed is tried again while the program runs.
inline constexpr Clock::duration PROFILE_RETRY = std::chrono::seconds(5);

inline constexpr std::size_t FONT_SLOTS = 8;
using FontSlots = std::array<std::optional<vornakel::text::UiFont>, FONT_SLOTS>;

// The front-end languages in the options screen's order; `App::locale_index` is a place in it.
inline constexpr std::array<std::string_view, 13> LOCALE_ORDER = {
    "enus", "frfr", "itit", "dede", "eses", "esmx", "ptbr", "zhcn", "zhtw", "kokr", "jajp", "plpl", "ruru",
};

// `played_sounds` keeps at most this many names: the next one drops the oldest half.
inline constexpr std::size_t PLAYED_SOUNDS_CAP = 512;

inline constexpr std::size_t STUB_CALLS_CAP = 512;

// Rows the custom game screen's map list shows at once.
inline constexpr std::size_t CLASSIC_VISIBLE_ROWS = 6;

// "None" for the selection markers.
inline constexpr std::uint8_t NO_PICK8 = 0xFF;
inline constexpr std::uint32_t NO_PICK32 = 0xFFFFFFFF;

// A layer cache with the key of the layout it was drawn for.
using KeyedLayer = std::pair<std::string, vornakel::ui::LayerCache>;

// One settings key the command line set for this run: the value it had before and the one set.
struct RunOverride {
    const vornakel::profile::OptionKey* key = nullptr;
    float saved = 0;
    float applied = 0;
};

// Row-major grid of 32-bit cells that the footprint sampler reads.
struct CellGrid {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::span<const std::uint32_t> cells;
};
// Half-open range [begin, end).
struct CellRange {
    std::int32_t begin = 0;
    std::int32_t end = 0;
};
// A row partly taken already: its y and the columns still to come.
struct PendingRow {
    std::int32_t y = 0;
    CellRange columns;
};

// A track being decoded in the background; the decoded samples come once (nothing when the
// decode failed).
using MusicPrefetch = vornakel::Receiver<std::optional<vornakel::SharedSamples>>;
// The main thread's prefetches by track name, the name App::play_music is asked for (only the
// main thread touches it); a track is prefetched once while its entry stands.
inline thread_local std::map<std::string, MusicPrefetch, std::less<>> PREFETCH;
// The order-target flash on a unit and the marker on a world point (pixels), with their start.
struct OrderFlash {
    std::uint32_t unit = 0;
    Clock::time_point start{};
};
struct OrderMarker {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Clock::time_point start{};
};

// An effect the Animator draws mirrored: its world pixel and image.
struct MirroredEffect {
    std::int32_t x = 0;
    std::uint16_t image = 0;
    std::int32_t y = 0;
    bool operator==(const MirroredEffect&) const = default;
};

// One HD image of a unit's composition: image id, frame, window position, drawn under the body.
struct HdPart {
    std::uint16_t image_id = 0;
    std::size_t frame = 0;  // may lie past the image's frames: such a draw is skipped
    std::pair<float, float> pos{0, 0};
    bool underlay = false;
    std::shared_ptr<const vornakel::HdImage> image;  // never null in a composed record
};
// One overlay of a unit type's animation: image id, pixel offset, drawn under the body.
struct HdLayer {
    std::uint16_t image_id = 0;
    std::int8_t x = 0;
    std::int8_t y = 0;
    bool underlay = false;
    bool operator==(const HdLayer&) const = default;
};
// What reference scenes show in place of normal play: a unit's pose (pixels, facing) and one
// smoke image over a geyser.
struct PoseOverride {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t facing = 0;
};
struct GeyserSmoke {
    std::size_t frame = 0;
    std::uint32_t unit = 0;
    float x = 0;
    std::uint16_t image = 0;
    float y = 0;
};
// The HD images of one unit: its parts in layer order, the body, an optional extra image and
// whether the body is mirrored.
struct HdParts {
    std::vector<HdPart> parts;
    HdPart body;
    std::optional<HdPart> extra;
    bool flip = false;
};
// A character of a line drawn in another colour.
struct GlueHighlight {
    std::size_t index = 0;
    std::uint32_t colour = 0;
};
// A button of a glue dialog: its control id, its label (the retail bytes) and whether it is
// enabled.
struct DialogButton {
    std::int32_t control = 0;
    std::string label;
    bool enabled = true;
    bool is_default = false;  // marked with the default bands
};
// The body text of a glue dialog and the control that places it.
struct GlueBody {
    std::int32_t control = 0;
    std::string_view text;
};
// A glue dialog's check box: state 0 unchecked, 1 checked, 2 no check box.
struct GlueCheckBox {
    std::string_view label;
    std::int32_t control = 0;
    std::uint8_t state = 2;
};
// A row of a classic list dialog and a button of one.
struct GlueRow {
    std::string text;
    bool highlighted = false;
};
struct GlueButton {
    std::string label;
    bool enabled = true;
};
// What the collections layer was drawn for.
struct CollectionsKey {
    std::int32_t width = 0, height = 0, scroll = 0;
    std::uint64_t selected = 0;
    std::uint8_t unit_skin = 0, console_skin = 0, announcer = 0;
    bool operator==(const CollectionsKey&) const = default;
};

// The selection voices' state: who was answered last, how often in a row, and the last `What`
// clip chosen (unit type, list index), so that it does not play twice in a row.
struct SelectVoice {
    Clock::time_point until{};  // a new selection of the same unit is ignored before this
    std::uint32_t unit_id = 0;
    std::uint32_t count = 0;  // 1 = the first selection in a row
    std::optional<std::pair<std::uint16_t, std::uint64_t>> last_what;
    bool operator==(const SelectVoice&) const = default;
};

// What one frame's trigger cues did: text lines shown and the sound files played.
struct CueResult {
    std::uint64_t lines = 0;
    std::vector<std::filesystem::path> played;
};

struct App {
    // Every member at its empty start around the first World; build_app fills the rest.
    explicit App(vornakel::sim::World first_world);
    // Drops the members in declaration order (the World before the audio player).
    ~App();
    App(App&&) = default;
    App& operator=(App&&) = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Members in their fixed order, numbered; a comment "later" holds the place of a member whose
    // type arrives with its screen or subsystem.
    vornakel::SharedGameData game_data;                                     // 1
    vornakel::map::Scenario scenario;                                       // 2
    vornakel::sim::World world;                                             // 3
    vornakel::render::Tileset tileset;                                      // 4
    vornakel::SpriteBank sprites;                                           // 5
    vornakel::SoundBank ui_sounds;                                          // 6
    vornakel::AudioPlayer audio;                                            // 7
    std::filesystem::path asset_root;                                       // 8
    std::optional<vornakel::ConsoleArt> console_art;                        // 9
    std::optional<vornakel::GlueArt> glue_art;                              // 10
    FontSlots fonts;                                                        // 11
    vornakel::MusicBank music{std::filesystem::path{}};                     // 12
    vornakel::VoiceBank voices{std::filesystem::path{}, vornakel::SfxTable{}};  // 13
    std::string current_music;                                              // 14
    std::array<std::optional<vornakel::Framebuffer>, 2> menu_static;        // 15 without, with the ring
    std::optional<vornakel::Framebuffer> intro_static;                      // 16
    std::optional<KeyedLayer> hud_layer;                                    // 17
    std::optional<MinimapCache> minimap_cache;                              // 18
    std::optional<vornakel::Framebuffer> backdrop_cache;                    // 19
    std::optional<vornakel::Framebuffer> plain_backdrop;                    // 20
    std::optional<vornakel::Framebuffer> moon_backdrop;                     // 21
    std::optional<KeyedLayer> options_layer;                                // 22
    std::optional<KeyedLayer> menu_layer;                                   // 23
    std::optional<vornakel::Framebuffer> episode_art, episode_hover_art;    // 24
    std::string shot_screen = "menu";                                       // 25
    std::optional<vornakel::DdsImage> score_backdrop;                       // 26
    std::optional<std::tuple<vornakel::sim::Race, bool, std::array<std::optional<vornakel::DdsImage>, 3>>>
        score_race_art;                                                     // 27
    std::optional<vornakel::DdsGrp> score_frames;                           // 28
    std::map<std::string, std::string, std::less<>> score_labels;           // 29
    std::optional<vornakel::DdsImage> result_art;                           // 30
    // 31 hd_frame_cache: later, with the battlefield drawing
    std::vector<std::uint32_t> selection;                                   // 32
    std::array<std::vector<std::uint32_t>, 10> control_groups;              // 33
    std::vector<vornakel::ai::SimpleAi> simple_ais;                         // 34
    std::vector<vornakel::aiscript::CampaignAi> campaign_ais;               // 35
    std::vector<MapEntry> maps;                                             // 36
    std::vector<vornakel::campaign::BriefingPage> briefing_pages;           // 37
    // 38 lobby_state, 39 briefing_state: later, with the lobby and briefing screens
    std::array<std::optional<vornakel::video::MenuClip>, 3> ready_room_clips;  // 40
    std::optional<vornakel::DdsImage> briefing_background, briefing_frame;  // 41
    std::optional<vornakel::video::VideoStore> videos;                     // 42
    std::optional<vornakel::video::PosterFrame> intro_poster;              // 43
    std::vector<std::string> intro_playlist;                                // 44
    // The playlist name the cues were looked up for, and its cues.
    std::optional<std::pair<std::string, std::vector<vornakel::video::Subtitle>>> subtitles;  // 45
    std::unique_ptr<vornakel::Cinematic> intro_cinematic;                   // 46
    std::optional<vornakel::Receiver<vornakel::Samples>> intro_audio;       // 47
    std::optional<vornakel::DdsImage> briefing_poster;                      // 48
    std::optional<std::string> briefing_poster_key;                         // 48
    // 49 briefing_cinematic: later, with the cinematics
    std::optional<vornakel::DdsImage> briefing_poster_frame;                // 50
    vornakel::profile::ProfileStore profiles;                               // 51
    // The profile file as last written, or as counted written (after start-up and an import).
    vornakel::Bytes saved_profile_bytes;                                    // 52
    // Present while the new-player-ID input is open.
    std::optional<vornakel::profile::NameEntry> registry_name_input;        // 53
    // The custom game slots' races; slots 5 to 7 show entries 0 to 2. All Random at start.
    std::array<CustomRace, CUSTOM_SLOTS> lobby_choices{};                   // 54
    // 55 dialog_rows: later, with the in-game dialogs
    std::string dialog_input;                                               // 55
    std::vector<std::string> help_lines;                                    // 56
    std::vector<std::string> tips;                                          // 57
    // The credits screen: its fonts, layout, masks and scrolling.
    vornakel::credits::CreditsView credits;                                 // 58
    std::optional<std::string> error_text;                                  // 59
    vornakel::Bytes vf4;                                                    // 60
    std::vector<vornakel::sim::Race> slot_races;                            // 61
    std::optional<vornakel::HdTerrain> hd_terrain;                          // 62
    vornakel::HdSprites hd_sprites;                                         // 63
    std::optional<vornakel::LitTable> lit_table;                            // 64
    // 65 hd_part_cache: later
    // The overlay layers by (unit type, with Built), for the GameData they were made from.
    std::map<std::pair<std::uint16_t, bool>, std::vector<HdLayer>> hd_unit_cache;  // 65
    std::weak_ptr<const vornakel::GameData> hd_unit_cache_for;              // 65
    std::optional<vornakel::DdsImage> hd_overlay;                           // 66
    // Fixed creep variants by tile, for reference scenes; empty in normal play.
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> creep_cache;  // 67
    // The creep tile id of every map tile (0 none), shared with the views creep_lookup handed out.
    std::shared_ptr<std::vector<std::uint16_t>> creep_cells;                // 67
    // The portrait tables: not loaded, failed for the run (inner none), or loaded.
    std::optional<std::optional<PortraitTables>> portrait_data;            // 68
    // Decoded portrait clips by clip path; a null entry is a known failure. Never emptied.
    std::map<std::string, PortraitFrames, std::less<>> portrait_clips;      // 69
    // 71 card_slots and card_units: later, with the command card
    vornakel::transmission::TextLog transmissions;                          // 70
    std::string status_text;                                                // 72
    std::deque<std::string> chat_log;                                       // 73
    std::string chat_text;                                                  // 74
    std::string save_name, replay_name;                                     // 75
    std::filesystem::path saves_dir;                                        // 76
    std::filesystem::path replays_dir;                                      // 77
    std::optional<vornakel::replay::SaveFile> replay;                       // 78
    std::optional<NetSession> net;                                          // 79
    LanUi lan_ui;                                                           // 80
    MpState mp;                                                             // 81
    std::optional<MenuLayers> menu_layers;                                  // 82
    std::optional<CampaignLayers> campaign_layers;                         // 83
    // Every interface sound asked for, newest last (at most PLAYED_SOUNDS_CAP).
    std::vector<std::string> played_sounds;                                 // 84
    std::vector<std::string> classic_folder;                                // 85
    std::map<std::string, float> menu_phases;                               // 86
    std::optional<vornakel::DdsImage> lobby_static;                         // 87
    // The hotkey editor's unit cells and command buttons as the last frame drew them.
    std::vector<HotkeyHit> hotkey_units, hotkey_cards;                     // 88
    vornakel::Bindings hotkey_bindings;                                     // 89
    vornakel::Bindings saved_hotkey_bindings;                               // 90
    // Units whose cards hold an action without a key, in the hotkey data's order.
    std::vector<std::uint16_t> unbound_units;                               // 91
    std::optional<std::string> apm_input;                                   // 92
    std::string locale = "enus";                                            // 93
    vornakel::JsonStrings ui_strings, web_strings;                          // 94
    vornakel::unit_anim::Animator animator;                                 // 95
    std::optional<std::vector<std::string>> image_names;                    // 96
    std::map<std::uint16_t, std::optional<vornakel::Grp>> grp_cache;        // 97
    FogMemory fog_memory;                                                   // 98
    std::vector<std::uint8_t> pending_cheats;                               // 99
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::optional<vornakel::RemapTable>> remap_cache;  // 100
    Gamepad gamepad = Gamepad::open(vornakel::Env::from({{"QM_GAMEPAD", "0"}}));  // 101
    PadFrame pad_frame;                                                     // 102
    // The open radial's pages and the slots each page shows (one count per page, so its length
    // is the page count); pad frames held for the radials (none are held yet).
    std::vector<PadFrame> pad_queue;                                        // 103
    std::vector<WheelPage> wheel_pages;                                     // 103
    std::vector<std::size_t> wheel_entries;                                 // 103
    std::optional<vornakel::Framebuffer> box_cache;                         // 104
    std::optional<vornakel::RetailInstall> retail;                          // 105
    std::optional<CursorArt> cursor_art;                                    // 106
    // Portrait stills by unit type; an empty entry: that type has no still. Never retried.
    std::map<std::uint16_t, std::optional<vornakel::video::PosterFrame>> portrait_posters;  // 107
    std::map<std::string, std::optional<vornakel::DdsImage>, std::less<>> hotkey_icons, thumbs;  // 109
    // The credits script's records, read once a read gives any.
    std::vector<vornakel::credits::CreditEntry> credit_cards;               // 108

    // --- plain members ---
    vornakel::profile::GameOptions live_options;  // the selected profile's options as they stand
    // What the command line changed for this run only; see flush_profiles.
    std::vector<RunOverride> run_overrides;
    bool profiles_persistent = false;
    bool startup_tips_allowed = false;
    bool intro_playing = false;
    bool menu_shown = true;
    bool briefing_shown = false;
    bool paused = false;
    bool quit_requested = false;
    std::uint64_t match_generation = 0;  // raised by each new match's World
    bool fog_shown = true;
    bool debug_input = false;
    bool options_from_game = false;
    bool result_panel = false;
    std::optional<bool> game_result;
    std::optional<std::uint32_t> hovered_control;
    std::uint64_t result_tick = 0;
    float game_speed = 1.0f;
    std::size_t map_index = 0;
    std::size_t melee_start = 0;
    std::uint32_t local_player = 0;
    std::pair<std::int32_t, std::int32_t> camera{0, 0};
    std::pair<std::int32_t, std::int32_t> pad_pointer{640, 360};
    std::uint8_t locale_index = 0;
    std::uint32_t presentation_rng = 0;  // random state of choices that only change the picture
    // The console's talking portrait; start-up seeds its three random words.
    PortraitPlayer portrait;
    // Origin of the portrait clock.
    Clock::time_point portrait_epoch{};
    // The time of time-dependent pictures in screenshot mode.
    std::optional<float> fixed_time;
    // Reference captures: stills of this clip variant at this time, and no clips.
    std::optional<std::pair<std::uint32_t, float>> portrait_still_override;
    float ui_scale = 2.0f;
    std::pair<std::int32_t, std::int32_t> ui_origin{0, 0};
    std::pair<std::int32_t, std::int32_t> frame_offset{0, 0};
    vornakel::ui::Rect game_rect{0, 0, 1280, 720};
    std::int32_t game_x = 0;
    std::pair<std::int32_t, std::int32_t> view_size{1280, 480};
    std::optional<float> menu_at;
    // The intro video shown and the map to load after the playlist.
    std::size_t intro_index = 0;
    std::optional<std::size_t> intro_map;
    std::uint8_t music_track = 0;  // race-track counter of the mission music
    // Start-up time for every screen timer.
    Clock::time_point started_at{};
    Clock::time_point status_until{};
    Clock::time_point error_time{};
    Clock::time_point music_started{};
    Clock::time_point last_step_time{};
    // Selection markers, NO_PICK8 / NO_PICK32 for none.
    std::uint32_t hovered_row = NO_PICK32;
    std::uint8_t locked_prompt = NO_PICK8;
    // The hotkey editor's race tab under the pointer, 0..2.
    std::uint8_t hotkey_race_tab = NO_PICK8;
    std::uint32_t target_command = NO_PICK32;
    std::array<std::uint8_t, 2> score_picks{NO_PICK8, NO_PICK8};

    // --- game loop (update.cpp) ---
    vornakel::menu::MenuScreen menu_screen;  // the front-end screen shown
    float step_accumulator = 0;  // steps owed; the fraction carries from frame to frame
    std::optional<std::pair<float, float>> sent_volumes;  // music, effects
    std::uint32_t volume_messages = 0;  // volume changes sent (dropped without an audio thread)
    std::uint32_t result_countdown = 0;  // steps before the end-of-game panel shows
    std::optional<std::size_t> next_map;  // what follows a won mission
    std::optional<std::pair<Clock::time_point, std::uint8_t>> score_finish_at;
    std::uint8_t score_tab = 0;
    // The score screen's clocks: its first frame and the latest tab switch.
    std::optional<Clock::time_point> score_started_at, tab_switched_at;
    bool score_labels_read = false;  // `score_labels` was read (or failed to) and is not read again
    // The local player's latest transmission cue: its portrait id and when it ends.
    std::optional<std::pair<std::uint16_t, Clock::time_point>> talk_cue;
    bool talk_cue_new = false;
    Clock::time_point intro_started{};  // when the current intro video began
    Clock::time_point intro_last_frame{};  // the previous intro frame
    bool intro_title_done = false;  // the entry's title card is over, or it has none
    bool intro_open_tried = false;  // the entry's video was probed and opened once
    FrameStretch intro_stretch;     // the stretch's look-ups for the last frame size
    // Read positions in the World's append-only queues, for the match `queues_generation`.
    vornakel::ai::ScriptRequestReader script_requests;
    vornakel::TriggerQueueReader<vornakel::TriggerTransmission> transmission_reader;
    vornakel::TriggerQueueReader<vornakel::TriggerPortrait> portrait_reader;
    std::size_t rescue_seen = 0;
    std::uint64_t queues_generation = 0;
    // The text LAN screen's hosting; it stands down while the multiplayer lobby hosts.
    std::optional<HostedLobby> hosted_lobby;
    bool mp_lobby_hosting = false;

    // The monotonic clock every timer of the App reads: steady_clock unless a source is set.
    std::function<Clock::time_point()> clock_source;
    Clock::time_point now() const { return clock_source ? clock_source() : Clock::now(); }
    // --- battlefield view state (draw_world.cpp) ---
    std::optional<OrderFlash> order_target_flash;    // set by the command code
    std::optional<OrderMarker> order_target_marker;  // set by the command code; cleared when old
    // Ids of the units the fog memory keeps; filled by the fog memory of buildings.
    std::set<std::uint32_t> remembered_units;
    // --- per-frame match upkeep (match_upkeep.cpp) ---
    std::unordered_map<std::uint32_t, float> smooth_facings;  // drawn facing by unit id, 0 <= v < 256
    std::uint64_t last_facing_tick = 0;
    // (id, type) of the live units of the last match frame, by id; and the scratch for the next.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> previous_units, current_units;
    // The matches the facings and the previous units belong to (a new match restarts ids at 1).
    std::uint64_t facings_generation = 0, previous_units_generation = 0;
    // Set by the menu painter when a screen transition began in its frame; the slide's start.
    bool menu_transition_began = false;
    Clock::time_point menu_transition_start{};
    // Told the name of each match-frame phase as it starts.
    std::function<void(std::string_view)> frame_probe;
    // Window pixels: where the current left-button drag began, and the latest frame's pointer.
    std::optional<std::pair<std::int32_t, std::int32_t>> drag_start;
    std::pair<std::int32_t, std::int32_t> last_pointer{0, 0};
    // When set, retail storage reads go here instead of to `retail` (tests hand in files).
    std::function<std::optional<vornakel::Bytes>(std::string_view)> retail_files;
    // --- sprite resolver (sprite_resolver.cpp) ---
    std::uint32_t creep_cells_width = 0;  // the map width (tiles) `creep_cells` was made for
    // The last copy of `creep_cache` handed out; views share it while the overrides stay the same.
    std::shared_ptr<const vornakel::render::CreepView::Variants> creep_overrides;
    // The canonical image id of every image row, and the GameData it was made for.
    std::vector<std::uint16_t> canonical_images;
    std::weak_ptr<const vornakel::GameData> canonical_for;

    // The highlighted entry of the main menu or the registry list.
    std::uint64_t menu_cursor = 0;
    std::optional<std::string> registry_notice;

    // --- pointer (pointer.cpp) ---
    // Framebuffer pixels; absent until the mouse or the pad first gives a position.
    std::optional<std::pair<std::int32_t, std::int32_t>> pointer;
    std::optional<std::pair<float, float>> pointer_float;  // unrounded, while a sensitivity applies
    std::optional<std::pair<std::int32_t, std::int32_t>> last_mouse;  // the previous frame's mouse
    std::optional<std::uint8_t> edge_scroll;  // 0 up .. 7 up-left, clockwise
    bool pad_pointer_mode = false;  // the gamepad owns the pointer
    bool pad_suppressed = false;    // pad frames are emptied until the pad is idle
    std::pair<float, float> pad_pointer_fraction{0, 0};
    Clock::time_point last_pad_poll{};
    bool pad_pointer_on_minimap = false;  // the pad pointer is held inside the minimap
    bool pad_radial_open = false;         // a gamepad radial menu is open

    // --- frame loop (window_loop.cpp) ---
    std::optional<float> frame_dt;  // the previous frame's length in seconds
    float fps = 0;                  // frames a second over the last full second
    std::optional<std::string> last_key_text;  // the first key of the latest frame that had one
    std::optional<bool> audio_output_on;       // the output state last sent to the audio thread
    std::uint32_t output_messages = 0;         // output changes sent (dropped without an audio thread)
    std::optional<bool> fullscreen_request;    // set by the options screen, taken by the next frame
    bool capture_requested = false;            // write the next frame (before the cursor) to a file

    // --- input dispatch (input_dispatch.cpp) ---
    bool button_held = false;         // ready room and score screens: left button or pad confirm
    bool dialog_button_held = false;  // the same for the dialogs and the paused screen
    std::optional<panewick::Key> hovered_ready_button;
    bool ready_room_shown = false;  // the briefing has moved on to the ready room
    std::optional<vornakel::menu::GameDialog> open_dialog;
    std::optional<std::size_t> save_selection;  // the selected row of the save or load list
    // The file of the selected row as it was listed when the row was chosen: Delete and Load act
    // on it, never on whatever a later listing puts at that index.
    std::optional<std::filesystem::path> save_selection_path;
    // Ids the glue dialog renderer draws disabled; filled only while a dialog is being drawn.
    std::vector<std::int32_t> dialog_disabled;
    std::uint32_t help_scroll = 0;              // first shown line of the keystroke help list
    GameInput game_input_frame;  // reused each frame, so a steady frame allocates nothing
    // What the declared operations of screens not built yet answer; tests set them. Each
    // screen's own work replaces its entry.
    struct StubResults {
        std::function<float(std::string_view, std::uint8_t, float)> glue_measure;
    } stub_results;
    // The custom game list: the selected map (also the map the custom game starts with) and the
    // first of the visible rows; its folder is `classic_folder`.
    std::size_t selected_map = 0;
    std::size_t map_top = 0;
    // The folder the tilesets are read from, the same the game loader uses.
    std::filesystem::path tileset_dir;
    // The map browsers' folder tree, rebuilt when `maps` changes.
    mutable MapTree map_tree;
    // --- game sessions (session.cpp, session_save.cpp) ---
    std::optional<std::vector<vornakel::sim::Race>> launch_races;     // "--races"
    vornakel::sim::Race default_race = vornakel::sim::Race::Veveda;
    // The player a melee map seats locally when a slot carries it (reference scenes, automation).
    std::optional<std::uint32_t> preferred_local_player;
    vornakel::Bytes map_bytes;  // the current map file, for saves and replays
    // The ready room's template from the map's briefing triggers, and the run in progress.
    std::optional<BriefingRun> map_briefing, ready_room;
    // A fixed ready-room clock in milliseconds set by scripted menu runs; pages then stay put.
    std::optional<std::uint64_t> briefing_phase;
    std::size_t briefing_page = 0;
    Clock::time_point page_started{};
    std::uint32_t dialog_highlight = 0;
    std::size_t tip_index = 0;
    Clock::time_point session_started{};
    // Playback of `replay`: the next recorded action to apply, and whether playback stands still.
    std::size_t replay_cursor = 0;
    bool replay_paused = false;
    // The match whose World a replay left at its end: a result it reaches is not the player's.
    std::optional<std::uint64_t> replayed_match;

    // Calls of operations whose screen or subsystem is not built yet, newest last: each name with
    // its arguments ("load_save replay.vkrep replay"). Each one's own work replaces its entry.
    // Some run every frame, so the record keeps at most STUB_CALLS_CAP, cut by half like
    // `played_sounds`.
    std::vector<std::string> stub_calls;
    void note_call(std::string call);
    // Told the name of each member as the destructor drops it.
    std::function<void(std::string_view)> release_probe;

    // The dialog drawn over a screenshot: 0 none, 1 objectives, 2 tips, 3 game menu.
    std::uint8_t shot_dialog = 0;

    // --- registry and profiles ---
    // The selected profile's name when the selection is valid, else the first profile's, else
    // "Player".
    std::string active_name() const;

    // Writes the profile file when the store changed since it was last written. A key the command
    // line set is stored with its saved value unless it was changed again during the run. A
    // failed write leaves `saved_profile_bytes` as it was and is tried again after PROFILE_RETRY,
    // or at once at exit; one error line is printed for each streak of failures.
    void flush_profiles(Clock::time_point now = Clock::now(), bool at_exit = false);
    // The options as the store keeps them: the live ones with the run-only values taken back.
    vornakel::profile::GameOptions stored_options() const;

    void registry_new_id();
    // Confirms the typed name: creates and highlights the profile, or reports a taken name, or
    // keeps the input open without a sound for any other refusal.
    void registry_new_id_close();
    // Deletes the highlighted profile unless it is the last one.
    void registry_delete();

    // The credits screen's font when its own is missing: the first of `candidates` (storage paths)
    // in the installation that builds a font, named by its path. Candidates after it are not read;
    // absent, unreadable and unusable files are passed over. Nothing when none builds.
    static std::optional<vornakel::text::UiFont> credits_fallback_fonts(const vornakel::RetailInstall& install,
                                                                  std::span<const std::string_view> candidates);

    // The place of a locale code in LOCALE_ORDER; 0 for any other text.
    static std::uint8_t locale_index_of(std::string_view code);

    // --- sound (sounds.cpp) ---
    // Plays a named interface sound (nothing for an unknown name or without audio thread) and
    // records the name.
    void play(std::string_view sound);
    // Music (music.cpp). Nothing when the track is current; else it becomes current, from its
    // prefetch (waited for) or the music bank, and when it loaded it is sent to the audio thread
    // and its start stamped (`now`, else the App's clock). A track that did not load leaves the
    // old music playing.
    void play_music(std::string_view track, std::optional<Clock::time_point> now = std::nullopt);
    // The local race's ready-room track, then the announcer pack's game-start line; resets the
    // race-track counter.
    void start_mission_music();

    // Starts decoding a track on a detached worker unless PREFETCH holds it already.
    void prefetch_music(std::string_view track);
    // The victory or defeat track of the local race; resets the race-track counter.
    void play_result_music(bool won);
    // What a prefetch worker reads a track file with: MusicBank::load unless a test sets it.
    std::function<std::optional<vornakel::SharedSamples>(const std::filesystem::path&)> music_loader;
    // Back in sounds.cpp:
    // The trigger sound and music cues of the frame.
    // What the map's triggers asked for since the last frame: the view centred, map sounds
    // played, text messages logged. Once a frame, after the simulation steps.
    CueResult follow_trigger_cues();

    // --- game loop (update.cpp) ---
    // One frame: profiles, volumes, then the intro, the front end, the briefing or the match.
    void update();
    // Exactly one simulation step with the computer players and the pending cheat codes.
    void step_once();
    // Transmission cues, the rescue sound and selection pruning after the frame's steps, then
    // check_game_result.
    void after_steps();
    void check_game_result();
    // The frame's geometry from the framebuffer's size.
    void update_view(std::uint32_t width, std::uint32_t height);
    // Whose view is shown: the local player, else the owner of the first live selected unit,
    // else 0.
    std::uint8_t view_player() const;
    void show_sim_error(vornakel::sim::SimError code);
    void own_act_refused(vornakel::sim::SimError code);
    // stat_txt string n (1-based) as the in-game error line; nothing outside the table.
    void show_game_error(std::size_t n);
    // The status line, for 4 s.
    void status(std::string text);
    // The two lines of the end-of-game panel an observer sees.
    std::string observer_result_text() const;
    // The text LAN screen's host side: an announcement at most once a second, then one admission
    // step; a full lobby starts.
    void host_lobby_step();
    // The local player's index when it is a player of the World.
    std::optional<std::uint8_t> local_index() const;

    // --- intro (intro.cpp) ---
    // Replaces the playlist, starts at its first video and sets `intro_playing`; with no map the
    // menus follow the playlist.
    void begin_intro(std::vector<std::string> videos, std::optional<std::size_t> then_map);
    // The next video, or after the last: the intro ends and the remembered map loads, or the
    // menus show with the music "title".
    void advance_intro();
    // The parts of one intro frame (intro.cpp, intro_draw.cpp).
    void finish_intro();
    void open_intro_video(const std::filesystem::path& path);
    void take_intro_sound();
    void draw_title_card(vornakel::Framebuffer& fb, float seconds);
    void draw_title_picture(vornakel::Framebuffer& fb);
    void draw_intro_subtitles(vornakel::Framebuffer& fb, std::string_view name);

    // --- battlefield view (draw_world.cpp) ---
    void draw(vornakel::Framebuffer& fb);
    // One frame into the window frame: the intro, a menu screen, the briefing or the match.
    // Nothing it meets (missing art, a failed band) leaves it.
    void draw_frame(vornakel::Framebuffer& fb, Clock::time_point now = Clock::now());
    // The fog rule for this App's viewer, fog key and game setup.
    bool fog_applies() const;
    // A retail storage file through `retail_files` or the installation; nothing when neither
    // has it (every error dropped).
    std::optional<vornakel::Bytes> read_retail(std::string_view path) const;
    // The sprite resolver (sprite_resolver.cpp). The loaders keep what they found, absent results
    // included, until exit: no file is read twice and no failure is reported.
    // The image file names of "arr/images.tbl", read on first use; empty when that failed.
    const std::vector<std::string>& image_table();
    // The creep tile id of every map tile, with stable random variants and the fixed ones of
    // `creep_cache`; the view shares its parts with the App.
    vornakel::render::CreepView creep_lookup();
    // The classic sheet of an image id.
    const vornakel::Grp* sd_image_grp(std::uint16_t image);
    // The remap table of a remap kind (1 to 4) for the map's tileset.
    const vornakel::RemapTable* remap_table(std::uint8_t kind);
    // The HD image of a unit type's main image in the type's skin; the type must have a row.
    std::shared_ptr<const vornakel::HdImage> hd_unit_image(std::uint16_t unit_type);
    // The lowest image id with the same sheet as `image`; ids without a row are their own.
    std::uint16_t canonical_image(std::uint16_t image);
    // One step of `presentation_rng`; its output, 0 to 0x7FFF.
    std::uint16_t presentation_rand();
    // The first frame an image's animation slot shows, the Animator's effects drawn mirrored
    // (lift_fx.cpp).
    std::optional<std::uint16_t> first_frame_of(std::uint16_t image, std::size_t slot);
    std::vector<MirroredEffect> mirrored_effects();
    // The dust offsets the Animator lacks for lifting, landing and lifted units' images, read once
    // per image; nothing without a retail installation.
    void feed_dust_offsets();
    // The match upkeep's Animator step: the dust offsets, then the catch-up with the World.
    void animator_upkeep();
    // --- per-frame match upkeep (match_upkeep.cpp) ---
    // Turns the drawn facings toward the units' own, at most 24 steps a tick the shortest way.
    void update_smooth_facings();
    // The facing a unit is drawn with: its smooth facing rounded, else its own.
    std::uint8_t drawn_facing(const vornakel::sim::SimUnit& u) const;
    // The terrain palette's cycle for the World's tick, or the base palette with cycling off.
    void cycle_terrain_palette();
    // The ready voice of the local player's newest finished unit, at most one a frame.
    void play_unit_ready_voice();
    // The animation scripts' sounds in and near the view, at most 4 distinct ones a frame.
    void play_sound_events();
    // The HD images of unit `unit` (a valid index of the World's units) at the screen position
    // (p - camera) x scale + origin; none when its type has no HD image.
    std::optional<HdParts> hd_unit_parts(std::size_t unit, std::int32_t origin_x, std::int32_t origin_y, float scale);
    // The overlays a unit type's Init animation (then its Built one) spawns in 4 ticks each, one
    // per image id; the type must have a row.
    std::vector<HdLayer> hd_unit_layers(std::uint16_t unit_type, bool with_built);
    // Filled by reference scenes only: poses by unit id, the geyser smoke, and the team colour of
    // the local player's units.
    std::map<std::uint32_t, PoseOverride> pose_overrides;
    std::optional<GeyserSmoke> geyser_smoke;
    std::optional<std::uint32_t> team_colour_override;
    // The text services of the glue screens: one line in the UI fonts at reference units (the pen's
    // end x), its width, a retail dialog layout with its buttons, and shadowed glue-font text.
    float glue_text_face(vornakel::Framebuffer& fb, std::string_view text, std::uint32_t colour,
                         std::optional<GlueHighlight> highlight, float x, float y, float size, std::uint8_t face);
    float glue_measure(std::string_view text, std::uint8_t face, float size);
    // `title` holds the title lines split at line feeds; a button whose id `dialog_disabled` lists
    // is drawn disabled, as is one not enabled.
    void draw_glue_dialog_full(vornakel::Framebuffer& fb, std::string_view dialog, std::string_view title,
                               std::span<const DialogButton> buttons, std::optional<GlueBody> body = std::nullopt,
                               GlueCheckBox check = {}, std::optional<std::int32_t> hover = std::nullopt);
    void glue_shadow_text(vornakel::Framebuffer& fb, std::string_view text, bool use_colour, std::uint32_t colour,
                          float x, float y);
    // --- menu text and glue widgets (menu_draw.cpp) ---
    // A string of the retail map ("rc3.json") by key, the fallback when it is missing, blank or a
    // placeholder.
    std::string ui_text(std::string_view key, std::string_view fallback);
    // The localized label of a tileset's English name.
    std::string tileset_label(std::string_view name);
    // A label in the primary (or alternate) UI font at scene units, stretched toward `width`,
    // over a drop shadow; the built-in font without a UI font.
    void draw_hd_text(vornakel::Framebuffer& fb, std::string_view text, bool centred, std::int32_t origin_x, float x,
                      float y, float width, float size, float scale, std::uint32_t colour, bool alternate);
    // A classic button label centred in a scene rectangle, its first letter highlighted.
    void draw_glue_button(vornakel::Framebuffer& fb, std::string_view label, vornakel::menu::SceneRect rect,
                          bool enabled);
    // A classic list dialog on the moon backdrop: the panel picture and the plates sliding, then
    // the title, rows and buttons once the slide has settled.
    void draw_glue_list(vornakel::Framebuffer& fb, const vornakel::menu::GlueListDialog& dialog,
                        const vornakel::DdsImage* panel, std::string_view title, std::span<const GlueRow> rows,
                        std::span<const GlueButton> buttons);
    vornakel::text::UiFont* label_font(bool alternate);
    vornakel::text::UiFont* face_font(std::uint8_t face);
    float label_width(std::string_view label, bool alternate, float scale);
    bool glue_texts_visible();
    MenuSwitches menu_switches = MenuSwitches::process();

    // --- menu frame (menu_draw_frame.cpp, menu_draw_screens.cpp) ---
    // One front-end frame: the screen, the transition's restamp, the bars beside the content box.
    void draw_menu(vornakel::Framebuffer& fb, Clock::time_point now);
    // The slide offset of this moment for a panel of this amplitude.
    float swish_offset(float amplitude);
    std::uint8_t swish_phase = 2;    // 0 slide-out, 1 slide-in, 2 none, as the last swish_offset saw it
    std::uint32_t swish_frames = 0;  // the frame count of the last swish_offset
    std::optional<vornakel::Framebuffer> credits_backdrop;
    std::optional<std::pair<CollectionsKey, vornakel::ui::LayerCache>> collections_layer;
    void draw_menu_painter(vornakel::Framebuffer& fb, const vornakel::menu::MenuScreen& screen, bool outgoing);
    void draw_main_background(vornakel::Framebuffer& fb);
    void draw_gametype_dialog(vornakel::Framebuffer& fb);
    void draw_lan_screen(vornakel::Framebuffer& fb);
    void draw_mission_dialog(vornakel::Framebuffer& fb, std::uint8_t episode);
    void draw_collections_layer(vornakel::Framebuffer& fb);
    void draw_credits_backdrop(vornakel::Framebuffer& fb);
    std::vector<std::string> lan_screen_lines();
    // The painters of the other screens, each in its screen's own file.
    void copy_menu_static(vornakel::Framebuffer& fb, bool with_ring);
    void draw_menu_frame_art(vornakel::Framebuffer& fb, std::int32_t inset);
    void draw_menu_clips(vornakel::Framebuffer& fb);
    void draw_menu_entries(vornakel::Framebuffer& fb, bool active);
    void draw_menu_frame_text(vornakel::Framebuffer& fb);
    void draw_registry(vornakel::Framebuffer& fb);
    void draw_registry_dialogs(vornakel::Framebuffer& fb);
    void draw_episode(vornakel::Framebuffer& fb);
    void draw_saved(vornakel::Framebuffer& fb);
    void draw_lobby(vornakel::Framebuffer& fb);
    void draw_mp(vornakel::Framebuffer& fb, const vornakel::menu::MenuScreen& screen);
    void draw_options(vornakel::Framebuffer& fb, vornakel::menu::OptionsTab tab);
    void draw_hotkeys(vornakel::Framebuffer& fb, vornakel::menu::HotkeyRace race);
    void draw_collections_chrome(vornakel::Framebuffer& fb);
    void draw_credit_lines(vornakel::Framebuffer& fb);
    // The collections screen (collections.cpp): a retail web-UI picture scaled to exactly
    // max(w, 1) x max(h, 1) by the decoder, once per (file, w, h); failures are kept too.
    std::optional<vornakel::DdsImage> thumb(std::string_view file, std::int32_t w, std::int32_t h);
    // The capture-the-flag markers into `fb` inside the rectangle.
    void draw_ctf_flags(vornakel::Framebuffer& fb, vornakel::ui::Rect rect, bool hd, float scale);
    // Screen painters the frame hands over to, and the console's two layers.
    void draw_intro(vornakel::Framebuffer& fb);
    void draw_menu_screen(vornakel::Framebuffer& fb);
    void draw_briefing(vornakel::Framebuffer& fb);
    void draw_hud(vornakel::Framebuffer& fb);
    void draw_overlay(vornakel::Framebuffer& fb);
    // --- in-game overlay (menu_draw_overlay.cpp, mp_score_overlay.cpp) ---
    // The pause banner's second line: the map and tick, or the replay's map and ticks.
    std::string banner_line() const;
    void draw_banner(vornakel::Framebuffer& fb, std::string_view title, std::string_view hint);
    // The end screen of a multiplayer match; registers its targets in `mp.hits`.
    void draw_mp_score_overlay(vornakel::Framebuffer& fb);
    // The voice and sound after an order, and the voice of the first selected unit.
    void play_ack();
    void play_selected();
    // --- voices and trigger cues (sounds.cpp) ---
    std::uint64_t voice_rng = 0;  // holds a 16-bit value
    std::optional<SelectVoice> select_voice;
    // Read positions in the trigger message and view queues, for the match `cues_generation`.
    vornakel::TriggerQueueReader<vornakel::TriggerCue> cue_reader;
    vornakel::TriggerQueueReader<vornakel::TriggerPlace> center_reader;
    std::uint64_t cues_generation = 0;
    // The nanoseconds part of the wall-clock time the voice variants mix in; tests set it.
    std::function<std::uint32_t()> wall_nanos;
    // Told each voice ("voice ID"), race answer and map sound file handed to the audio thread.
    std::function<void(std::string_view)> voice_probe;
    // The next voice-variant random number, 0..65535.
    std::uint16_t next_voice_random();
    // The attack-move or patrol targeting waits for a right click; set by the game-screen input.
    bool attack_move_hint = false;
    bool patrol_hint = false;
    // The HUD's message lines, error, status, targeting hints and chat (hud_text.cpp).
    void draw_hud_text(vornakel::Framebuffer& fb, const ConsoleGeometry& c);
    // The HUD's selection panel (hud_selection.cpp), command card buttons and tooltip
    // (command_card_draw.cpp), player list and mission statistics (leaderboard.cpp).
    void draw_hud_selection(vornakel::Framebuffer& fb);
    void draw_command_card(vornakel::Framebuffer& fb);
    void draw_hud_tooltip(vornakel::Framebuffer& fb);
    void draw_player_list(vornakel::Framebuffer& fb);
    void draw_mission_stats(vornakel::Framebuffer& fb);
    // The map triggers' leaderboard in the top left corner and their countdown at the top.
    void draw_trigger_leaderboard(vornakel::Framebuffer& fb, const ConsoleGeometry& c);
    void draw_trigger_countdown(vornakel::Framebuffer& fb, const ConsoleGeometry& c);
    // The window rectangle of the selection panel's first upgrade-icon place.
    vornakel::ui::Rect upgrade_button_rect();
    bool show_mission_stats = false;  // the mission statistics panel is up
    // The building-placement preview's cells: the rest of `pending` first, then every row of
    // `rows` with every column of `columns`, columns inner. A cell outside the grid or at a
    // negative coordinate gives 0.
    static std::vector<std::uint32_t> footprint_cells(const CellGrid& grid, CellRange rows, CellRange columns,
                                                      std::optional<PendingRow> pending = std::nullopt);
    // The ghost, footprint tint and psi fields of a building being placed or a lifted building
    // landing, under the pointer: the last step of the HD unit pass (placement_preview.cpp).
    void draw_placement_preview(vornakel::Framebuffer& fb);
    // The environment particles' texture, read once; a failed read is never retried (particles.cpp).
    std::optional<vornakel::DdsImage> particle_texture;
    bool particle_texture_tried = false;

    // --- cursor (cursor.cpp) ---
    // The cursor at `pointer`; nothing while a gamepad radial menu is open.
    void draw_cursor(vornakel::Framebuffer& fb);
    // The shape the pointer shows for the App's state and the unit under it.
    CursorShape cursor_shape();

    // --- console minimap (minimap_cache.cpp, fog_memory.cpp) ---
    // The minimap step of the HUD: terrain (cached HD picture, tileset cells or black), dots and
    // the camera frame.
    void draw_minimap(vornakel::Framebuffer& fb);
    // The terrain button's picture above the minimap; nothing without console art.
    void draw_minimap_button(vornakel::Framebuffer& fb);
    // Dots of the remembered units the viewer does not see now (gone, dead or unseen), in unit-id
    // order.
    std::vector<vornakel::MinimapDot> remembered_minimap_dots() const;

    // --- game input and command card (game_input.cpp, commands.cpp) ---
    void handle_game_input(const GameInput& input);
    // Told every frame handle_game_input is given, before it acts on it.
    std::function<void(const GameInput&)> game_input_probe;
    // The game screen's state between frames.
    bool chat_open = false;                // the chat line is being typed into `chat_text`
    bool left_was_down = false;            // the left button, on the previous frame
    bool right_was_down = false;           // the right button over the battlefield, on the previous frame
    bool minimap_right_was_down = false;   // the right button over the minimap, on the previous frame
    // The local player's live units and their hit points as of the previous frame, in unit order.
    std::vector<std::pair<std::uint32_t, std::int32_t>> health_watch;
    std::vector<std::pair<std::uint32_t, std::int32_t>> health_scratch;  // the next watch, kept for its room
    std::pair<float, float> scroll_remainder{0, 0};  // the sub-pixel part of the camera scroll
    bool leaderboard_shown = false;        // the console shows the trigger leaderboard
    bool minimap_terrain = true;           // the minimap draws terrain
    // The match the watch, the alert and the camera slots belong to.
    std::uint64_t input_generation = 0;
    // The gamepad's part of a game-screen frame (pad_play.cpp); false takes the plain path on.
    // `over` is the frame's pointer-over-battlefield test.
    bool handle_game_pad(const GameInput& input, bool over);
    void center_on_base();
    void refresh_commands();
    std::optional<std::uint32_t> unit_at(std::int32_t x, std::int32_t y);

    // --- gamepad on the game screen (pad_play.cpp) ---
    // LT held: since when (milliseconds of `pad_millis`) and whether another button was held meanwhile.
    std::optional<std::pair<std::uint64_t, bool>> lt_hold;
    bool pad_minimap_mode = false;  // the pad pointer aims at the minimap: A jumps there
    // A went down on the battlefield: where, and whether LT was held then (the drag adds).
    struct PadDrag {
        std::pair<std::int32_t, std::int32_t> start{0, 0};
        bool add = false;
    };
    std::optional<PadDrag> pad_drag;
    // The last single A tap on an own unit: when, and the unit type, for the double tap.
    std::optional<std::pair<std::uint64_t, std::uint16_t>> tap_record;
    // Milliseconds since `started_at` by the App's clock; 0 when the clock reads earlier.
    std::uint64_t pad_millis() const;
    // A outside the battlefield, B outside a radial, and A released after a short pad drag.
    void pad_primary(std::int32_t x, std::int32_t y);
    void pad_cancel();
    void pad_click_select(std::int32_t x, std::int32_t y, bool over, bool add);
    // --- gamepad hint bar (pad_hints.cpp) ---
    // The button hints at the game area's right edge, the match frame's last drawing step.
    void draw_pad_hints(vornakel::Framebuffer& fb);
    // --- gamepad radial menus (pad_ui.cpp) ---
    std::uint8_t wheel_kind = 0;   // 0 command radial, 1 shortcuts, 2 control groups
    std::size_t wheel_page = 0;    // the page shown
    std::size_t wheel_focus = 0;   // the focused slot of that page
    std::optional<std::uint64_t> last_group;  // the control group last recalled, assigned or stepped to
    void open_pad_radial(std::uint8_t kind);
    // Plays "ui_click" when a radial was open, then closes it and drops its pages.
    void close_pad_radial();
    void pad_step_group(std::int32_t step);
    void assign_focused_group();
    // One hint line: size as a share of the 480-unit console height, y the top of the line; with
    // `right` it ends at x, else it is centred on x.
    void pad_label(vornakel::Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y, float size,
                   std::uint32_t colour, bool right);
    // A button tag centred on (x, y) for the reference height h.
    void draw_pad_tag(vornakel::Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y, float h);
    // The open radial's carousel over the battlefield, a HUD step.
    void draw_pad_wheel(vornakel::Framebuffer& fb);
    // The ten control groups as a radial page, groups 1 to 9 then 0.
    WheelPage group_radial_page() const;
    // One ring of 12 slices with its entries; `current` marks the page in use, whose `focus`
    // slice is lit; h is the reference height the ring texts scale by.
    void draw_radial(vornakel::Framebuffer& fb, const WheelRing& ring, std::span<const WheelEntry> entries,
                     bool current, float h, std::size_t focus);
    // The masks of the ring sizes drawn lately.
    std::vector<RingMask> ring_masks;

    // --- command card controller (commands_card.cpp) ---
    std::optional<std::uint32_t> card_unit;  // the first selected unit when the card was last reset
    // The last activate_command: its slot and when; the console draws that slot pressed briefly.
    std::optional<std::pair<std::uint64_t, Clock::time_point>> pressed_button;
    std::vector<std::uint16_t> card_slots;  // types the first selected unit can build (workers)
    std::vector<std::uint16_t> card_units;  // types it can train or morph into (buildings, larvae)
    // The card of the first selected unit with a copy of that unit; none for no own unit.
    std::optional<std::pair<vornakel::buttons::Card, vornakel::sim::SimUnit>> current_card() const;
    // The nine button rectangles in window pixels, slot k at index k.
    std::array<vornakel::ui::Rect, vornakel::buttons::CARD_SLOTS> command_slots() const;
    void activate_command(std::uint64_t slot);
    // Closes the gamepad radial and empties its pages, without a sound.
    void reset_pad_radial();

    // --- selection and camera (selection.cpp, camera_ops.cpp) ---
    // World pixel of the latest own unit hurt or lost, and the saved camera slots.
    std::optional<std::pair<std::int32_t, std::int32_t>> last_alert;
    std::array<std::optional<std::pair<std::int32_t, std::int32_t>>, 3> camera_slots{};
    void select_unit(std::uint32_t id, bool add);
    // Box selection between two window corners.
    void select_box_region(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool add);
    void select_same_type_on_screen(std::uint16_t unit_type);
    // Idle own workers, or idle own army units.
    std::vector<std::uint32_t> idle_units(bool workers) const;
    void recall_group(std::size_t n);
    void centre_on_group(std::size_t n);
    void clamp_camera();
    // Centres the view on a world point (pixels), clamped.
    void jump_camera_to(std::int32_t x, std::int32_t y);
    std::optional<std::pair<std::int32_t, std::int32_t>> camera_slot_target(std::size_t n) const;
    void jump_to_last_alert();
    // Centres on the local player's latest transmission with a location; false when there is none.
    bool jump_to_last_transmission();
    // Centres on the minimap tile under a window point.
    void jump_camera_to_minimap(std::int32_t x, std::int32_t y);
    // Window point of the best on-screen unit whose type name holds `text`.
    std::optional<std::pair<std::int32_t, std::int32_t>> screen_point_of_unit(std::string_view text) const;
    // The window-to-world scales: x, then y.
    std::pair<float, float> view_scales() const;

    // --- command execution (commands.cpp, commands_world.cpp, commands_ops.cpp) ---
    // The command card's state that the commands read and clear.
    std::optional<std::pair<vornakel::Act, std::uint16_t>> targeting;  // waits for its target click
    std::optional<std::uint16_t> placing;    // building type whose site is being chosen
    std::optional<std::uint16_t> card_page;  // button set forced by a Card button
    std::uint32_t command_count = 0;         // commands given in this game; stays at the maximum
    // A window point as a world point in pixels, without and with the camera.
    std::pair<std::int32_t, std::int32_t> window_to_view(std::int32_t x, std::int32_t y) const;
    std::pair<std::int32_t, std::int32_t> window_to_world(std::int32_t x, std::int32_t y) const;
    // The live units of the selection that the World knows, any owner, in selection order.
    std::vector<const vornakel::sim::SimUnit*> selected_units() const;
    const vornakel::sim::SimUnit* first_selected() const;
    // Selected ids of the local player's units: mobile ones (not buildings, or lifted ones), those
    // with the building flag, and the live completed transports.
    std::vector<std::uint32_t> selected_mobile() const;
    std::vector<std::uint32_t> selected_own_buildings() const;
    std::vector<std::uint32_t> selected_transports() const;
    // The right-click and the target click at a window point.
    void command_at(std::int32_t x, std::int32_t y, bool attack, bool queue);
    void execute_target(std::int32_t x, std::int32_t y);
    // One order: to the World (queued or replacing), or in a LAN game to the next turn's acts.
    std::expected<void, vornakel::sim::SimError> send_order_or_queue(std::uint32_t unit, vornakel::sim::Order order,
                                                                     bool queue);
    // The right-click at a world point (pixels) with the unit under it.
    void command_world(std::int32_t x, std::int32_t y, std::optional<std::uint32_t> unit, bool attack, bool patrol,
                       bool queue);
    // A command-card button that acts at once, with its argument.
    void immediate_command(vornakel::Act act, std::uint16_t arg);
    // Carries out `targeting` at a world point (pixels) with the unit under it.
    void execute_target_world(std::int32_t x, std::int32_t y, std::optional<std::uint32_t> unit);
    void train(std::uint16_t unit_type);
    void place_building(std::int32_t x, std::int32_t y);
    void load_transports();
    void merge_adepts(bool dark);
    void morph_unit_command(std::uint16_t unit_type);

    // --- front end (menu_input.cpp) ---
    void handle_menu(panewick::Window& window);
    // The frame's layout; update_view sets it with the copies above (game_rect, ui_scale,
    // ui_origin, view_size).
    vornakel::menu::FrameGeometry menu_geometry;
    bool button_latch = false;                    // a left-button press was consumed
    std::optional<std::uint64_t> main_hover;      // main-menu entry under the pointer
    std::optional<std::uint64_t> gametype_hover;  // Game Type row 0 or 1 under the pointer
    std::uint8_t gametype_mode = 0;               // 0 single player, 1 multiplayer, 2 view intro
    bool expansion = false;                       // the chosen edition
    bool registry_for_campaign = false;           // the registry leads on to the episode screen
    std::int32_t credits_scroll = 0;              // wheel steps on the credits screen
    bool credits_up_held = false, credits_down_held = false;
    Clock::time_point credits_started{};
    float collections_scroll = 0;                 // reference units, 0..480
    std::uint64_t collections_sel = 0;            // collection item 0..10
    MenuHover menu_hover;
    ScreenTransition screen_transition;
    std::optional<vornakel::menu::MenuScreen> last_menu_screen;  // the screen the last menu frame drew
    // The frame's input from the window (and the pad frame), before it is applied.
    MenuInput build_menu_input(WindowInput& window);
    // One frame of input on the current screen; also fed directly by scripted menu walks.
    void handle_menu_input(const MenuInput& input);
    // The collections screen's Equip: the selected item's setting, its art or voice, then a save.
    void equip_collection_item();
    // A main-menu entry 0..7 (7 and above: Exit).
    void activate_main_item(std::uint64_t item);
    // Ends the Game Type dialog with the chosen edition.
    void finish_gametype(bool expansion_chosen);
    // The list and web-UI screens' pointer test: hover sound, button latch and the hit.
    MenuHit menu_pointer(const MenuInput& input);
    // The menu's backdrops (menu_backdrop.cpp): the main-menu picture, the moon picture, and the
    // starfield either falls back to.
    void draw_menu_backdrop_plain(vornakel::Framebuffer& fb);
    void draw_moon_backdrop(vornakel::Framebuffer& fb);
    static void draw_space_scene(vornakel::Framebuffer& fb);
    // The registry and episode screens (registry.cpp, episode.cpp).
    void handle_registry_input(const MenuInput& input);
    void handle_episode_input(const MenuInput& input);
    // Makes the highlighted profile the active one and leads on: to the Games screen, the
    // episode screen of the chosen edition, or the main menu.
    void registry_continue();
    // The registry dialogs' pointer test over `mp.hits`: the hover with its sound and the button
    // latch; the target pressed this frame, if any.
    std::optional<MpTarget> registry_dialog_press(const MenuInput& input);
    // The prerequisite prompt's buttons: 1 Yes, 0 No, pressed this frame; clears the latch on release.
    std::optional<std::uint8_t> campaign_prompt_pointer(const MenuInput& input);
    // Opens the clips of the edition the cursor shows unless they are open.
    void ensure_campaign_layers();
    void draw_episode_static(vornakel::Framebuffer& fb, std::int32_t offset, bool with_plates, float scale);
    void draw_episode_plates(vornakel::Framebuffer& fb, std::int32_t offset, std::int32_t left_shift,
                             std::int32_t right_shift, float scale);
    // The resting backdrop (with the plates) and the sliding one (without).
    std::array<std::optional<EpisodeBackdrop>, 2> episode_backdrops;
    // Opens the episode clips; MenuClip::open_at when empty. Tests hand in their own.
    MenuClipOpener menu_clip_opener;
    // The list screens' input: the mission list, the saved games, the replay browser and the LAN
    // screen, one handler each.
    void handle_mission_input(const MenuInput& input);
    void handle_saved_input(const MenuInput& input);
    void handle_replays_input(const MenuInput& input);
    void handle_lan_input(const MenuInput& input);
    void handle_options_input(const MenuInput& input, vornakel::menu::OptionsTab tab);
    void handle_hotkeys_input(const MenuInput& input, vornakel::menu::HotkeyRace race);
    void handle_mp_input(const MenuInput& input, vornakel::menu::MenuKind screen);
    // The hotkey editor's entry from the main menu: its snapshot and unbound units.
    void enter_hotkey_editor();

    // --- options screen: plate, pop-ups and prompts (options_widgets.cpp, options_prompts.cpp) ---
    std::optional<vornakel::menu::OptionsDrop> options_drop;  // the open drop-down list
    bool options_reset_prompt = false;     // the Restore to Default prompt is open
    bool language_restart_prompt = false;  // the language-change dialog is open
    // The language list's fallback face has been searched for (once a run), among these files.
    bool cjk_font_tried = false;
    std::vector<std::filesystem::path> cjk_font_candidates = CJK_FONT_FILES;
    // The background plate of `tab` through the cached layer, rebuilt when the frame size, the
    // content box or the tab changed.
    void draw_options_background(vornakel::Framebuffer& fb, std::uint8_t tab);
    // The pop-up layers: the open list, the hover tooltip of `tab`, the language dialog.
    void draw_options_list(vornakel::Framebuffer& fb);
    void draw_options_tooltip(vornakel::Framebuffer& fb, std::uint8_t tab);
    void draw_language_dialog(vornakel::Framebuffer& fb);
    // The two-button confirmation of the options reset and the hotkey editor's restore; draws only.
    void draw_confirm_dialog(vornakel::Framebuffer& fb, std::string_view body, RefBox rect, bool close_mark);
    // Dims the content box and asks whether to reset `tab` (any value past 4 counts as Speed).
    void draw_options_reset(vornakel::Framebuffer& fb, std::uint8_t tab);
    // The whole input of the options screen while the reset prompt is open.
    void handle_options_reset(const MenuInput& input, std::uint8_t tab);
    // Ends APM editing: a text that reads as a number sets the threshold, clamped to 0..1000.
    void commit_apm_input();
    // --- options screen: drawing and input (options_screen.cpp, options_input.cpp) ---
    std::uint8_t display_mode = 1;           // 0 Windowed, 1 Windowed (Fullscreen), 2 Fullscreen
    std::uint64_t options_plate_builds = 0;  // background plates rendered since start
    // The options target under a pixel, first match in hit order (menu_pointer's options part).
    MenuHit options_hit(std::int32_t px, std::int32_t py);
    // One press edge on an options target, and one key of the frame.
    void options_press(const MenuHit& hit, const MenuInput& input, vornakel::menu::OptionsTab tab);
    void options_key(panewick::Key key, vornakel::menu::OptionsTab tab);
    // A row of the language list: writes the locale file and opens the restart dialog, or reports
    // why it could not and leaves both alone.
    void choose_language(std::size_t row);

    // --- sessions and results of later subsystems (results.cpp) ---
    std::optional<std::size_t> resolve_next_map();
    void record_game_result(bool won);
    // Carries out a key that leaves the score screen; `how` is a panewick::Key value.
    void finish_score(std::uint8_t how);
    // --- single-player score screen (score_screen.cpp, score_rows.cpp) ---
    // One frame of it into `fb`, the centred content box inside.
    void draw_score_screen(vornakel::Framebuffer& fb);
    // The listed players' rows of the World as it is now, in slot order.
    std::vector<ScoreRow> score_rows();
    // The nation labels of the locale's "network.json" (else the English one), read once.
    const NationLabels& nation_labels();
    void update_briefing();
    void update_replay();
    void lan_start_hosted();
    void update_net();

    // --- LAN match (lan_match.cpp) ---
    // Turns a lobby into a running match on the map at `map_index`: the World from a start
    // record, the session with its Lockstep; false (the transports and the lobby closed) when
    // the map or the World cannot be had.
    bool start_net_match(bool is_client, std::vector<vornakel::net::TcpTransport> transports,
                         std::vector<vornakel::sim::Race> races, std::size_t map_index, std::uint8_t local_peer,
                         const vornakel::Sha256Digest& map_hash, std::optional<vornakel::net::Lobby> rejoin_lobby,
                         std::string host_addr, std::optional<vornakel::multiplayer::GameSetup> setup);
    // The LAN screen's join of the selected game, and its 0.3 s scan for announced games.
    void lan_join();
    void lan_scan();
    // Ends the LAN session, telling the other side; the World goes on under the local loop.
    void end_net_session();
    // A local action the commit refused.
    void lan_act_refused(vornakel::sim::SimError code);

    // --- chat line (chat.cpp) ---
    // A submitted chat line: chat to the other players in a LAN match, else a cheat phrase or a
    // line of the log.
    void send_chat(std::string_view line);
    // One line into the chat log, through the language filter when it is on; 50 lines at most.
    void push_chat_line(std::string line);
    // Lines received from the players, "name: text".
    void push_net_chat(std::span<const std::pair<std::uint8_t, std::string>> lines, std::uint8_t local_peer);

    // --- campaign flow (campaign_flow.cpp) ---
    // Campaign indices are campaign_progress::Campaign values 0..5.
    std::uint64_t episode_cursor = 0;              // the campaign highlighted on the episode screen
    std::optional<std::uint8_t> episode_hover;     // the episode-screen slot under the pointer
    std::optional<std::uint8_t> campaign_prompt;   // the campaign whose prerequisite prompt is open
    vornakel::campaign_progress::MissionList mission_list;
    std::optional<float> mission_drag;  // the thumb's grab offset in reference units while it is dragged
    // The selected profile when the selection is valid, else the first, else none.
    vornakel::profile::Profile* active_profile();
    const vornakel::profile::Profile* active_profile() const;
    // The active profile's progress; the default without profiles.
    vornakel::campaign_progress::Progress progress() const;
    // Into the active profile, unsaved; nothing without profiles.
    void set_progress(const vornakel::campaign_progress::Progress& p);
    // The episode screen's choice: the prerequisite prompt, else the campaign itself.
    void select_campaign(std::uint8_t campaign);
    // The mission list with two rows or more, the only row's start with one.
    void enter_campaign(std::uint8_t campaign);
    // The mission list's highlighted row of `episode` (campaign + 1).
    void launch_mission(std::uint8_t episode);
    // One row of a mission table: its cinematic, then its mission's map.
    void start_history_entry(std::uint16_t mission, std::uint16_t cinematic);
    // A campaign map, after the expansion intro for an expansion campaign's first mission.
    void start_campaign_mission(std::size_t index);
    // The mission number of a map-list entry.
    std::optional<std::uint16_t> map_mission(std::size_t index) const;
    // The entry of the first Veveda mission after the tutorial.
    static std::optional<std::size_t> campaign_map_index(std::span<const MapEntry> list);
    // The episode screen's commands: 0 saved games, 1 custom game, 2 replays, else the registry.
    vornakel::menu::MenuScreen episode_command(std::uint64_t command);
    // The record save_replay writes, from the running game.
    vornakel::replay::SaveFile replay_record() const;

    // --- sessions (session.cpp) ---
    // A fresh game on entry `index` of the map list; `chosen_races` (a custom game's) replace the
    // races of their slots, an empty entry keeping the slot's race. A failure shows on the status line and keeps the game that ran.
    void load_map(std::size_t index,
                  std::optional<std::vector<std::optional<vornakel::sim::Race>>> chosen_races = std::nullopt,
                  Clock::time_point now = Clock::now());
    // The World of a save record, re-simulated to its save tick; false after a failure, which
    // shows on the status line and changes nothing else.
    bool build_from_save(const vornakel::replay::SaveFile& save, Clock::time_point now = Clock::now());
    // A save or replay file as a game that goes on, or as a replay from tick 0.
    void load_save(const std::filesystem::path& path, bool as_replay, Clock::time_point now = Clock::now());
    // The per-game state every new World starts with; the World is in place already.
    void reset_session(std::size_t rescue_cursor, Clock::time_point now);

    // --- hotkey editor (hotkeys.cpp) ---
    // The editor's Save: writes `hotkey_bindings` to the key-binding file of the data root, or of
    // `path`; only a written table becomes `saved_hotkey_bindings`. A failure, or no path, keeps
    // the committed copy, prints one line to standard error and returns the error's text.
    std::expected<void, std::string> save_hotkeys();
    std::expected<void, std::string> save_hotkeys(const std::optional<std::filesystem::path>& path);
    // --- hotkey editor state and input (hotkey_editor.cpp) ---
    bool hotkey_unbound_warning = false;             // the capture area warns of unbound commands
    std::optional<std::uint16_t> hotkey_hover_unit;     // unit cell under the pointer
    std::optional<std::uint16_t> hotkey_selected_unit;  // unit whose command cards are shown
    std::optional<std::uint16_t> hotkey_capture;        // action waiting for a letter
    bool hotkey_restore_prompt = false;              // "Restore defaults?" is open
    // The panel data the editor reads; the process-wide data when empty (tests hand in theirs).
    std::shared_ptr<const vornakel::HotkeyData> hotkey_data_source;
    const vornakel::HotkeyData& hotkey_panel() const;
    // The default bindings of the panel data; Cancel afterwards brings back the table from before.
    void restore_hotkey_defaults();
    // Action 664 on 'H', as the reference shot of the editor shows it.
    void rebind_hotkey();
    // Binds an upper-case letter to an action, unbinding its rivals on the units holding it.
    void bind_hotkey(std::uint16_t action, char letter);
    // Save (staying in the editor with the status line set when the file cannot be written),
    // Cancel, and the return to the main menu on the Hotkeys entry.
    void hotkey_editor_save();
    void hotkey_editor_cancel();
    void leave_hotkey_editor();
    // The frame's input while the restore prompt is open.
    void handle_hotkey_prompt(const MenuInput& input);
    // --- hotkey editor command icons (hud_icons.cpp) ---
    // The image "webui/dist/lib/images/<name>" of the installation, decoded to 128 x 128 (or
    // resampled to w x h under VK_ICON_FILTER=area); every result, failures too, is kept under
    // "name@WxH" for the life of the App.
    std::optional<vornakel::DdsImage> hotkey_icon(std::string_view name, std::int32_t w, std::int32_t h);
    // --- hotkey editor drawing (hotkey_draw.cpp, hotkey_cards_draw.cpp) ---
    // The command cards of unit type `shown`, their hint or capture prompt and the details box;
    // appends every button drawn to `hotkey_cards`.
    void draw_hotkey_cards(vornakel::Framebuffer& fb, std::uint16_t shown, const HotkeyDrawSwitches& switches);

    // --- multiplayer screens (mp.cpp) ---
    // The Create Game list's rows for `mp.create_folder`.
    std::vector<ClassicRow> mp_map_rows() const;
    // The Create Game label of a map; empty past the list.
    std::string mp_map_file(std::size_t index) const;
    // The information of map `index`, from the cache when it was built for that index; none when
    // it cannot be built.
    std::optional<MapInfo> mp_info(std::size_t index);
    // The screen operations: moves between Connection, Games, Create Game and the lobby, their
    // OK and Cancel, the Create Game list, and the combo lists.
    void mp_leave_lobby();
    void mp_enter_create();
    void mp_ok(const vornakel::menu::MenuScreen& screen);
    void mp_cancel(const vornakel::menu::MenuScreen& screen);
    void mp_scroll(std::int32_t delta);
    void mp_scroll_to_selection();
    void mp_pick_row(std::size_t row);
    void mp_open_combo(MpTarget kind, std::size_t index);
    std::string game_type_name(std::uint8_t value);
    // The first map of the list whose file bytes have this SHA-256; unreadable files are passed
    // over, digests are kept by file stamp.
    std::optional<std::size_t> mp_map_with_hash(const vornakel::Sha256Digest& hash);
    // A localised front-end text by key; the English fallback until the language tables land.
    std::string web_text(std::string_view key, std::string_view fallback);
    // A lobby label in the front end's language; the English text until the tables land.
    std::string lobby_label(std::string_view text);
    // Where the multiplayer screens bind and announce; tests point them at the loopback.
    LanEndpoints lan_endpoints;
    // The host's listening address: "0.0.0.0:7777", or port 6112 when the options prefer it.
    std::string host_bind_address() const;
    // The host lobby's announcement targets.
    vornakel::net::BroadcastOptions announce_options() const;
    // --- lobby networking and timers (lobby_net.cpp) ---
    // One menu frame's LAN work of the multiplayer screens, run before their input: discovery,
    // the end of the Create Game delay, the lobby as client or host, the countdown and launch.
    void lobby_network_frame();
    void mp_discovery_step();
    void mp_creation_step();
    void mp_client_step();
    void mp_host_step();
    void mp_countdown_step();
    // A line into the lobby chat, which keeps the last MP_CHAT_LINES.
    void mp_chat_line(std::string line);
    // --- game start from the lobby (mp_start.cpp) ---
    // The host's lobby as a LAN match with the joined peers, or a local match when at most one
    // human plays.
    void mp_start_game();

    // --- custom game list (lobby.cpp) ---
    // The rows for `classic_folder`.
    std::vector<ClassicRow> classic_rows() const;
    // Selects the first map row unless `selected_map` is one of `rows`, then moves the window
    // (`map_top`) onto the selection; gives the selected row.
    std::optional<std::size_t> classic_window(const std::vector<ClassicRow>& rows);
    // A press on visible row 0..5: selects a map, enters a folder or leaves one, with "ui_click".
    void classic_press(std::size_t visible_row);
    // Wheel steps, positive toward the first row; the selection stays in view.
    void classic_wheel(std::int32_t steps);
    // Opening the screen from the single-player menu: the root, its first map selected; gives the
    // screen to enter.
    vornakel::menu::Lobby open_custom_game();

    // --- custom game screen (custom_game.cpp, custom_game_pane.cpp) ---
    // The shown game type; nothing on the screen changes it.
    std::uint8_t custom_game_type = 0;
    // The open race picker and its slot.
    struct RaceDrop {
        bool open = false;
        std::size_t slot = 0;
    } race_drop;
    // The pane's minimap: the map-list entry it shows and its 128 x 128 picture; only a picture
    // built for another entry replaces it.
    std::optional<std::pair<std::size_t, vornakel::Framebuffer>> lobby_minimap;
    // The pane's markers and information of the selected entry, by its file's stamp.
    std::optional<PaneMarkers> lobby_markers;
    static constexpr float CUSTOM_ROW_SPACING = 0.4f, CUSTOM_INFO_SPACING = 0.3f;
    // Lobby and Replays share draw_lobby; the replay browser mode draws this screen's frame.
    bool lobby_replays_mode() const;
    // One line of the screen's text in UI font 0 with its top at y (pixels); without the font the
    // built-in text when `fallback` is set.
    void custom_game_text(vornakel::Framebuffer& fb, std::string_view text, std::int32_t x, std::int32_t y,
                          float size, std::uint32_t colour, float spacing, bool fallback);
    // The map list, scroll bar and game type line; gives the selected row.
    std::optional<std::size_t> draw_custom_game_list(vornakel::Framebuffer& fb);
    void draw_custom_game_slots(vornakel::Framebuffer& fb);
    // The picker of `slot`, with item `forced` lit instead of the hover's or the slot's.
    void draw_race_picker(vornakel::Framebuffer& fb, std::size_t slot, std::optional<std::size_t> forced);
    void draw_mock_chat(vornakel::Framebuffer& fb);
    void draw_custom_game_pane(vornakel::Framebuffer& fb);
    // The replay browser's list and pane (replay_browser.cpp).
    void draw_replay_browser(vornakel::Framebuffer& fb);
    // Builds the pane's minimap for `selected_map` unless it shows that entry already.
    void refresh_lobby_minimap();
    // The pane facts of entry `index` (inside the map list), read again only when its file changed.
    const PaneMarkers& custom_pane_markers(std::size_t index);
    // The screen's hit under a pixel, in the order OK, Cancel, picker bands, slots, list rows.
    void custom_game_hit(std::int32_t px, std::int32_t py, MenuHit& hit) const;
    void handle_custom_game_input(const MenuInput& input);
    // The race each shown slot of the selected map plays (none: the map's rule decides).
    std::vector<std::optional<vornakel::sim::Race>> custom_game_races() const;
    // "ui_click", then the selected map as a game with the slots' races.
    void start_custom_game();

    // --- saved games screen and replay browser (saved_games.cpp, replay_browser.cpp) ---
    // The selected entry of the save list or the replay list; both screens share it.
    std::size_t list_selection = 0;
    // What the two screens read of their files, kept while a file keeps its size and time.
    SummaryCache saved_summaries, replay_summaries;
    // The first save shown: the window follows the selection, so a highlighted row is the save
    // Enter and Delete act on.
    std::size_t saved_games_top(std::size_t count) const;
    // The shown rows of the save list (at most menu::SAVED_LIST_ROWS).
    std::vector<GlueRow> saved_games_rows(std::span<const std::filesystem::path> saves);
    // Delete and Ok need a save; Cancel is always there.
    static std::vector<GlueButton> saved_games_buttons(std::size_t saves);
    void saved_games_hit(std::int32_t px, std::int32_t py, MenuHit& hit);
    // The replay list every part of the browser uses; the reference file name alone in the
    // "replays" capture.
    std::vector<std::filesystem::path> replay_files();
    // The summary of the selected replay; none when it is not in the list or does not load.
    std::optional<ReplayInfo> replay_browser_info();
    // OK, Cancel and list rows of the custom game frame, nothing else.
    void replay_browser_hit(std::int32_t px, std::int32_t py, MenuHit& hit) const;
    // Removes a listed file (never a folder); a failure shows on the status line.
    void delete_listed_file(const std::filesystem::path& path);
    // The name of the active profile as the replay pane shows it: empty without profiles.
    std::string replay_profile_name() const;
    // A pane text in menu units at its own width; gives that width.
    float replay_pane_text(vornakel::Framebuffer& fb, std::string_view text, float x, float y, float size,
                           std::uint32_t colour, bool alternate);
    // --- score screen art and bars (score_art.cpp) ---
    // The art of a score screen for the local race code and the outcome, from the cache in `mp`
    // while the race letter and the outcome stay the same.
    std::shared_ptr<const ScoreArt> score_art_for(std::uint8_t race, bool victory);
    // One bar of three frames (left cap, stretched middle, right cap) at reference units; nothing
    // when a frame is missing or the length is not positive.
    void mp_score_bar(std::span<const vornakel::DdsImage> frames, vornakel::Framebuffer& fb, std::size_t left,
                      std::size_t middle, std::size_t right, float x, float y, float length, float height);
    // The same bar with its scaled frames kept in `cache`: the same pixels.
    void mp_score_bar(vornakel::DdsScaleCache& cache, std::span<const vornakel::DdsImage> frames,
                      vornakel::Framebuffer& fb, std::size_t left, std::size_t middle, std::size_t right, float x,
                      float y, float length, float height);

    // --- console and results (hud.cpp, results.cpp) ---
    vornakel::ui::Rect hud_rect(std::string_view layout, vornakel::ui::Rect console_rect);
    vornakel::ui::Rect menu_button_rect();
    // The minimap terrain button in window pixels: control 2 of "minimap", else `fallback`.
    vornakel::ui::Rect hud_control(vornakel::ui::Rect fallback);
    // A console element in window pixels: the first control with `id` of `layout`, else
    // `fallback`, placed by hud_rect.
    vornakel::ui::Rect hud_element(std::string_view layout, std::uint32_t id, vornakel::ui::Rect fallback);
    // The low-APM alert has sounded and APM has not yet come back to the threshold.
    bool apm_alerted = false;
    // Told every text the HUD draws, before it is drawn.
    std::function<void(const HudText&)> hud_text_probe;
    void result_key(panewick::Key key);

    // --- pointer (pointer.cpp) ---
    // The mouse part of the frame's pointer update, then the edge-scroll direction.
    void mouse_step(WindowInput& window, std::pair<std::int32_t, std::int32_t> framebuffer_size);
    // Takes this frame's pad frame and moves the pad pointer by it; `dt` in seconds.
    void pad_step(WindowInput& window, PadFrame polled, float dt);
    // Seconds since the previous pad step (0 when the clock went back); restarts the count.
    float pad_poll_dt(Clock::time_point now);
    // The frame geometry changed: the pointer history no longer matches the mouse.
    void forget_pointer_history();

    // --- input dispatch (input_dispatch.cpp, game_input.cpp) ---
    // Hands the frame's input to exactly one screen.
    void dispatch_input(WindowInput& window);
    void handle_game_dialog_input(WindowInput& window);
    // The game screen's input of this frame, into `game_input_frame`.
    const GameInput& assemble_game_input(WindowInput& window);
    // The running game has a game setup (or a LAN session).
    bool multiplayer_game() const;
    // The pointer the dialogs and score screens test: the pad's in pad mode, else the mouse.
    std::optional<std::pair<std::int32_t, std::int32_t>> dialog_pointer(WindowInput& window) const;
    void handle_menu(WindowInput& window);
    // Returns to the front end from a game or a replay.
    void open_menu();

    // --- briefing screen (briefing.cpp, briefing_draw.cpp) ---
    // Single-frame screenshot mode: pages never advance by themselves.
    bool shot_mode = false;
    std::optional<PageAdvance> page_advance;  // for (map_index, briefing_page)
    std::optional<BackgroundCover> background_cover;
    std::optional<WrappedText> page_lines;  // the video page's text as last wrapped
    std::unique_ptr<PageVideo> page_video;
    std::optional<std::string> page_video_name;  // the video `page_video` was opened for
    Clock::time_point page_video_clock{};        // the last advance of `page_video`
    BriefingVideo briefing_video;
    // One window key of the frame: the ready room's keys while it runs, else the page keys.
    void briefing_key(panewick::Key key);
    // Forgets the page video and loads the poster of the page shown.
    void refresh_briefing_poster();
    // Leaves the briefing for the match; the time spent in it is not simulated.
    void start_mission();
    void draw_briefing_pages(vornakel::Framebuffer& fb);
    void draw_text_briefing(vornakel::Framebuffer& fb);
    // A video page's text in lines of at most 1560 reference units; none is a paragraph break.
    const std::vector<std::optional<std::string>>& wrapped_page_text(const std::string& text);
    // The video services through `briefing_video`, each nothing without the video store.
    std::optional<std::filesystem::path> resolve_video(std::string_view name);
    std::optional<vornakel::video::VideoInfo> probe_video(const std::filesystem::path& path);
    std::optional<vornakel::video::PosterFrame> video_poster(std::string_view name);
    // --- ready room (ready_room.cpp, ready_room_draw.cpp) ---
    // (Re)starts the room from the map's template: clock, portraits, race and clips.
    void enter_ready_room();
    // The timeline: the actions that are due, what has run out, the sounds asked for.
    void update_ready_room();
    void ready_room_key(panewick::Key key);
    void draw_ready_room(vornakel::Framebuffer& fb);
    // The button under a window pixel: S Start, R Replay, C Cancel, T Skip Tutorial.
    std::optional<panewick::Key> ready_button_at(std::int32_t x, std::int32_t y);
    // Milliseconds on the room's timeline: the fixed phase, else the time since the room opened
    // less the lead-in; none during the lead-in.
    std::optional<std::uint64_t> briefing_time() const;
    // A map sound named by a scenario string, found beside the map; nothing when any step fails.
    void play_briefing_sound(std::uint32_t string);
    void leave_ready_room();
    void skip_tutorial();
    Clock::time_point ready_room_started{};
    std::uint8_t ready_race = 1;  // 0 Vare, 2 Vedadod, any other value the Veveda room
    std::array<PortraitPlayer, 4> portrait_players{};
    // Opens the room's clips; MenuClip::open_at when empty. Tests hand in their own.
    MenuClipOpener ready_clip_opener;
    std::optional<ReadyLines> ready_lines;  // the transmission as last wrapped
    // A transmission's lines packed into `limit` reference units (face 3, size 35.1).
    const std::vector<std::string>& transmission_lines(const std::string& text, float limit);
    // --- portrait panel (portrait_panel.cpp) ---
    // The portrait tables, loaded on the first call; none without them, for the whole run.
    const PortraitTables* portrait_tables();
    // The clip's frames, falling back to lower variants of the same clip; none while the wanted
    // one decodes, or when nothing is there. Decodes run in the background except in shot mode.
    PortraitFrames portrait_clip_frames(std::uint16_t portrait, std::uint8_t variant, bool talking);
    // The console's portrait slot: the clip or still of the selected or speaking unit, and the
    // frame picture round it.
    void portrait_frame(vornakel::Framebuffer& fb);

    // --- operations of screens not built yet (game_dialog.cpp, saves.cpp) ---
    void game_dialog_action(std::uint8_t action);
    std::vector<std::int32_t> game_dialog_disabled(vornakel::menu::GameDialog kind);
    std::vector<vornakel::ui::Rect> dialog_list_rows(std::string_view layout, std::size_t count);
    std::optional<vornakel::ui::Rect> dialog_control_rect();
    // kind 0 saved games, 1 replays: the files present, sorted.
    std::vector<std::filesystem::path> save_list(std::uint8_t kind);
    std::vector<std::string> save_names();
    // --- in-game dialogs (game_dialog.cpp, game_dialog_draw.cpp) ---
    void draw_game_dialog(vornakel::Framebuffer& fb, vornakel::menu::GameDialog kind);
    // The fixed pictures of the tips and objectives dialogs for screenshots and capture panels.
    void draw_tips_panel(vornakel::Framebuffer& fb);
    void draw_objectives_panel(vornakel::Framebuffer& fb);
    // Selects row `row` of the save or load list and remembers its file; in the save dialog the
    // name box takes the row's name.
    void select_save_row(std::size_t row);
    // Writes the running match as `save_name` in the saves folder and reports it on the status line.
    void save_game();
    // The map's objectives text for the local player, or the default one.
    std::string objectives_text() const;
    std::optional<std::filesystem::path> save_replay();
    void mp_enter_games();
    // A frame of thickness t round (x, y, w, h) whose corners are cut at 45 degrees over n pixels,
    // written in one colour without blending; pixels outside the frame buffer are skipped.
    static void mp_border_t(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h, std::int32_t t, std::int32_t n, std::uint32_t colour);
    // --- multiplayer screens' drawing (mp_widgets.cpp, mp_draw.cpp) ---
    // Every position is in the 2560 x 1440 reference frame or the 640 x 480 menu frame, both scaled
    // by the frame geometry's reference scale k (the menu frame by 3k from the box's left edge plus
    // 320k), so the screens fit a content box narrower than 16:9.
    enum class MpAlign : std::uint8_t { Left, Centre, Right };
    // The art set: read from the retail storage by the first call, then kept for the run.
    const MpArt& mp_art();
    // A combo box; its target when enabled.
    void mp_dropdown(vornakel::Framebuffer& fb, float x, float y, float w, float h, std::string_view text,
                     std::uint32_t colour, float size, bool enabled, MpTarget kind, std::uint64_t index);
    // The OK and Cancel buttons, with targets for the enabled ones, and their plates.
    void mp_okcancel(vornakel::Framebuffer& fb, bool ok_enabled, bool cancel_enabled);
    void mp_okcancel_plates(vornakel::Framebuffer& fb, float b, float c);
    // The map preview fitted into a reference rectangle, with resources and start locations.
    void mp_minimap(vornakel::Framebuffer& fb, const MapInfo& info, float x, float y, float w, float h);
    // A label at menu units, its nominal width measured with the font its painter uses.
    void mp_label(vornakel::Framebuffer& fb, std::string_view text, float x, float y, float size,
                  std::uint32_t colour, bool alternate);
    // A line of UI text at reference units in `font` (the first UI font when none is given);
    // nothing without that font.
    void mp_ui_text(vornakel::Framebuffer& fb, std::string_view text, float x, float y, float size,
                    std::uint32_t colour, MpAlign align, vornakel::text::UiFont* font = nullptr);
    // A glue panel at a quarter of its size in menu units, from its left or right edge.
    void mp_panel(vornakel::Framebuffer& fb, const std::optional<vornakel::DdsImage>& image, float edge,
                  bool right_edge, float top);
    // A glue button in the menu frame of these screens.
    void mp_button(vornakel::Framebuffer& fb, std::string_view label, vornakel::menu::SceneRect rect, bool enabled);
    // Scales every colour channel of a rectangle's pixels by num / 255 (clipped).
    static void mp_darken(vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::uint32_t num);
    // Appends a target given in reference units.
    void mp_target_ref(float x, float y, float w, float h, MpTarget kind, std::uint64_t index);
    // The backdrop with the screen's panels and plates: from `mp_layer` while nothing slides.
    void mp_still_layer(vornakel::Framebuffer& fb, std::string_view screen, bool still,
                        const std::function<void()>& panels);
    std::optional<std::pair<std::string, vornakel::Framebuffer>> mp_layer;
    // The screens of draw_mp and the open drop-down list drawn over any of them.
    void draw_mp_connection(vornakel::Framebuffer& fb, float a, float b, float c, bool contents);
    void draw_mp_games(vornakel::Framebuffer& fb, float a, float b, float c, bool contents);
    void draw_mp_lobby(vornakel::Framebuffer& fb, float a, float b, float c, bool contents);
    void draw_mp_drop_list(vornakel::Framebuffer& fb);
    // The Create Game screen (mp_create.cpp).
    void draw_mp_create(vornakel::Framebuffer& fb);
    // The outline of thickness t of an isosceles triangle inside (x, y, w, h) in pixels, pointing
    // up or down, in the scroll arrows' red; pixels outside the frame buffer are skipped.
    static void mp_triangle_ring(vornakel::Framebuffer& fb, float x, float y, float w, float h, bool up, float t);
    // --- multiplayer screens' input (mp_input.cpp) ---
    // A click on a target of the last drawn frame, no list open.
    void mp_click(const MpHit& hit, vornakel::menu::MenuKind screen);
    // Entry `entry` of a closed drop-down list applied to its kind.
    void mp_choose(const OpenDrop& drop, std::uint64_t entry);
    // A key on the lobby's chat line; false when the key goes on to the general keys.
    bool mp_chat_key(panewick::Key k);
    // Up or Down on a screen's list.
    void mp_select_key(vornakel::menu::MenuKind screen, bool down);

private:
    void handle_mp_score_input(WindowInput& window, std::span<const panewick::Key> window_keys,
                               std::span<const panewick::Key> pad_keys, bool clicked);
    void replay_key(panewick::Key key);

public:
    // --- screenshots and scripted runs (headless.cpp, script_runs.cpp) ---
    // The camera from "x, y" in world pixels: the text is cut at every comma, each piece trimmed
    // and read as a signed 32-bit decimal; unreadable pieces are dropped. Exactly two numbers
    // move the camera (true); any other count leaves it alone.
    bool cam_override(std::string_view text);
    // Sets up and draws the multiplayer screen of a name beginning with "mp-".
    void mp_shot(std::string_view name, vornakel::Framebuffer& fb);
    // Prepares the in-game reference scene of a screenshot.
    void prepare_ingame_shot(vornakel::Framebuffer& fb);

private:
    // The store the bytes below were made from, so an unchanged frame costs one comparison
    // instead of an encoding and a digest.
    std::optional<vornakel::profile::ProfileStore> encoded_store_;
    vornakel::Bytes encoded_bytes_;
    std::optional<Clock::time_point> flush_failed_at_;
    bool flush_error_shown_ = false;
};

// Runs a screen painter inside the game area.
void draw_in_box(App& app, vornakel::Framebuffer& fb, void (App::*painter)(vornakel::Framebuffer&));

// Darkens the banner box (720 x 240 around the centre, clipped) to 65/255 of each channel.
void dim_banner_box(vornakel::Framebuffer& fb);

// A settings key by name; the name must be one of the 50.
const vornakel::profile::OptionKey& option_key(std::string_view key);
// A setting as its stored number: switches 1 or 0, choices their number.
float option_value(const vornakel::profile::GameOptions& options, const vornakel::profile::OptionKey& key);
// Sets a setting from such a number, unclamped.
void put_option(vornakel::profile::GameOptions& options, const vornakel::profile::OptionKey& key, float value);

// The walk of App::credits_fallback_fonts over any reader (nothing: absent or unreadable).
std::optional<vornakel::text::UiFont> first_font(std::span<const std::string_view> candidates,
                                           const std::function<std::optional<vornakel::Bytes>(std::string_view)>& read);

// The score screen's background: by the local player's race and the result, or the observer's.
std::string score_backdrop_path(std::optional<vornakel::sim::Race> race, bool won, bool observer);
// The file name a save of that name is written under: the name trimmed and cut to 32
// characters, control characters, U+007F..U+009F and the characters no file system takes
// replaced by "_", "save" for a name left empty, "." or "..", then ".vksave".
std::string save_file_name(std::string_view name);
// The match music's next step after `playing` of the current track: the track to play now (the
// counter moves on), or nothing with `prefetch` naming the track to decode meanwhile (empty for
// the victory and defeat music, which do not rotate).
std::optional<std::string> match_track_choice(std::string_view current, std::uint8_t& counter,
                                              std::optional<vornakel::sim::Race> race, Clock::duration playing,
                                              std::string& prefetch);

// The text without the white space at its end (a byte that is no UTF-8 is kept).
std::string_view without_trailing_space(std::string_view text);

// Seconds since the Unix epoch; 0 when the clock is before it.
std::uint64_t unix_now();

// The first list entry whose campaign block is mission `mission`'s (1..64).
std::optional<std::size_t> entry_of_mission(std::span<const MapEntry> list, std::uint16_t mission);

}  // namespace qm_view
