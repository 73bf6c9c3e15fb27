// The fixture kit's fuzz seeds: each one is taken by its reader the way the fuzz target hands it
// over, so fuzzing starts from inputs that reach past the format checks.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "asset_cache.hpp"
#include "audio.hpp"
#include "button_sets.hpp"
#include "calibration.hpp"
#include "campaign.hpp"
#include "core/sealed.hpp"
#include "credits.hpp"
#include "data.hpp"
#include "dds.hpp"
#include "fixtures/campaign.hpp"
#include "fixtures/fuzz_seeds.hpp"
#include "fixtures/hotkey_panel.hpp"
#include "fixtures/temp_dir.hpp"
#include "game_script.hpp"
#include "menu_walk_text.hpp"
#include "hd_lights.hpp"
#include "hd_sprites.hpp"
#include "hotkey_data.hpp"
#include "hud_icons.hpp"
#include "aiscript.hpp"
#include "iscript.hpp"
#include "launch_options.hpp"
#include "map_catalogue.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "mpq.hpp"
#include "multiplayer.hpp"
#include "portrait.hpp"
#include "profile.hpp"
#include "qm_shim.h"
#include "render/grp.hpp"
#include "render/hd_terrain.hpp"
#include "render/pcx.hpp"
#include "render/tileset.hpp"
#include "replay.hpp"
#include "retail.hpp"
#include "score_screen.hpp"
#include "shell_text.hpp"
#include "sfx.hpp"
#include "tables.hpp"
#include "team_colors.hpp"
#include "text.hpp"
#include "trigger.hpp"
#include "ui_art.hpp"
#include "unit_anim.hpp"
#include "video.hpp"
#include "os/posix/wayland/wayland_window.hpp"

namespace vornakel {
namespace {

using Accepts = std::function<bool(ByteSpan)>;

// The view borrows the bytes without copying them, so it must not outlive the span. The length is
// passed along, so a zero byte inside a seed does not end the text.
std::string_view text_of(ByteSpan b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Reads actions until the bytes end; every one must decode.
bool all_acts(ByteSpan b) {
    // The loop stops at the first action that fails to decode, so trailing bytes that form no
    // action refuse the seed. Counting the actions refuses empty input, which would otherwise pass
    // without a single decode.
    ByteReader in(b);
    std::size_t n = 0;
    while (!in.at_end()) {
        if (!replay::decode_act(in)) return false;
        ++n;
    }
    return n > 0;
}

bool scenario_parses(ByteSpan b) { return map::Scenario::parse(b).has_value(); }

// The first byte chooses the table and the rest is that table's content: a seed starting with 8 is
// handed on, without the 8, to StringTable::parse. An empty seed has no selector, so it is refused
// before b[0] is read.
bool dat_parses(ByteSpan b) {
    if (b.empty()) return false;
    const ByteSpan in = b.subspan(1);
    switch (b[0]) {
    case 0: return parse_units_dat(in).has_value();
    case 1: return parse_weapons_dat(in).has_value();
    case 2: return parse_flingy_dat(in).has_value();
    case 3: return parse_orders_dat(in).has_value();
    case 4: return parse_techdata_dat(in).has_value();
    case 5: return parse_upgrades_dat(in).has_value();
    case 6: return parse_sprites_dat(in).has_value();
    case 7: return parse_images_dat(in).has_value();
    case 8: return StringTable::parse(in).has_value();
    case 9: return StringTable::parse_locale_json(in).has_value();
    case 10: {
        // Selector 10 carries a full set: eight tables of fixed size placed back to back, then the
        // strings in whatever is left. The order of these sizes has to match the order in which
        // parse_all takes its arguments, because a part is found by adding up the sizes before it.
        const std::size_t sizes[] = {UNITS_DAT_SIZE,    WEAPONS_DAT_SIZE,  FLINGY_DAT_SIZE,  ORDERS_DAT_SIZE,
                                     TECHDATA_DAT_SIZE, UPGRADES_DAT_SIZE, SPRITES_DAT_SIZE, IMAGES_DAT_SIZE};
        ByteSpan parts[9];
        std::size_t pos = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            // A span must not be cut past its end, so the length is checked first. A seed that
            // stops in the middle of a table is refused here.
            if (pos + sizes[i] > in.size()) return false;
            parts[i] = in.subspan(pos, sizes[i]);
            pos += sizes[i];
        }
        parts[8] = in.subspan(pos);
        return GameData::parse_all(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7],
                                   parts[8])
            .has_value();
    }
    default: return false;
    }
}

// Two kinds of input share this target. A first byte of 0x02 or 0x08 sends the whole seed, that
// byte included, to decompress_sector with 4096 as the size; other seeds, the empty one too, go to
// the plain explode call.
bool explodes(ByteSpan b) {
    Bytes sector;
    if (!b.empty() && (b[0] == 0x02 || b[0] == 0x08)) return retail::decompress_sector(b, 4096, sector);
    // Static storage keeps these 65536 bytes off the stack. The buffer is not cleared between
    // seeds, so the result is judged by the return code and the written count, not by its content.
    static std::uint8_t out[1 << 16];
    std::uint32_t written = 0;
    return qm_pklib_explode(b.data(), static_cast<std::int32_t>(b.size()), out, sizeof out, &written) == 0 &&
           written > 0;
}

bool mpq_reads(ByteSpan b) {
    auto archive = retail::MpqArchive::from_bytes(Bytes(b.begin(), b.end()), "seed");
    if (!archive) return false;
    std::size_t read = 0;
    // One readable file out of these names is enough. has_value() adds 0 or 1, so the sum counts
    // the names that could be read, and an archive that opens but holds none of them is refused.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "queledit\\scenario.chk"})
        read += archive->read_file(name).has_value();
    return read > 0;
}

// The first byte modulo 3 picks the reader, so 4 and 1 both mean the second case. Three bytes are
// a header, and asking for at least four leaves the reader one byte or more.
bool tiles_parse(ByteSpan b) {
    if (b.size() < 4) return false;
    const ByteSpan rest = b.subspan(3);
    switch (b[0] % 3) {
    case 0: {
        const auto t = render::parse_hd2_tiles(rest);
        // all_of is true for an empty range, so the emptiness test is needed to refuse a file
        // without tiles. One tile that failed to parse refuses the seed.
        return t && !t->empty() && std::ranges::all_of(*t, [](const auto& tile) { return tile.has_value(); });
    }
    case 1: return rest.size() % 3 == 0;  // three files of one length, read as they come
    default: return HdTerrain::parse(Bytes(rest.begin(), rest.end())).has_value();
    }
}

bool help_or_tips(ByteSpan b) {
    const auto array = menu::parse_json_array(text_of(b));
    return array && (!menu::parse_tips(*array).empty() || !menu::parse_help_lines(*array).empty());
}

// Every row names a scenario of the fuzz target's cache.
bool manifest_rows(ByteSpan b) {
    // Both statics are set up on the first call and kept for later seeds, so the cache is written
    // once. cache must come before written, whose initialiser uses the comma operator to run the
    // write and then yield true.
    static const fixtures::TempDir cache;
    static const bool written = (fixtures::write_manifest_cache(cache), true);
    (void)written;
    const std::string_view text = text_of(b);
    // The first line is not a row, so a heading and three rows, each ended by a newline, give 4 -
    // 1 = 3. The last row needs its newline to be counted. Text with no newline wraps round to the
    // largest size_t, which no list of entries can match, so it is refused.
    const auto rows = static_cast<std::size_t>(std::ranges::count(text, '\n')) - 1;
    return rows > 0 && qm_view::campaign_entries(text, cache.path()).size() == rows;
}

// Maps a fuzz target's name to the check its seeds must pass. Where a seed starts with header
// bytes, the check skips them, so an entry has to change together with its target's input layout.
// The map is built on the first call and shared afterwards; EverySeedIsTakenByItsReader needs its
// keys to be exactly the targets of the seed sets.
const std::map<std::string, Accepts, std::less<>>& readers() {
    static const std::map<std::string, Accepts, std::less<>> r = {
        {"act_decode", all_acts},
        {"anim", [](ByteSpan b) { return b.size() > 2 && HdImage::parse(b.subspan(2)).has_value(); }},
        {"asset_cache_path", [](ByteSpan b) { return retail::cache_path("/cache/root", text_of(b)).has_value(); }},
        {"briefing", [](ByteSpan b) { return !campaign::parse_script(text_of(b)).pages.empty(); }},
        {"commands", all_acts},
        {"construct", scenario_parses},
        {"credits", [](ByteSpan b) { return !credits::scan(b).empty(); }},
        {"dat", dat_parses},
        {"dds",
         [](ByteSpan b) {
             return b.size() > 2 && (dds::parse(b.subspan(2)).has_value() || DdsGrp::parse(b.subspan(2)).has_value());
         }},
        {"explode", explodes},
        {"font", [](ByteSpan b) { return text::UiFont::from_bytes(b, "seed").has_value(); }},
        {"game_setup", [](ByteSpan b) { return multiplayer::GameSetup::decode(b).has_value(); }},
        {"grp", [](ByteSpan b) { return b.size() > 4 && Grp::parse(b.subspan(4)).has_value(); }},
        {"help_texts", help_or_tips},
        {"hotkey_panel",
         [](ByteSpan b) {
             static const StringTable strings = fixtures::panel_fuzz_strings();
             const auto raw = hotkey_data::extract_raw(text_of(b), strings);
             return raw && !raw->actions.empty();
         }},
        // A full square of decoder output, or a pattern the target repeats into one (flag 2).
        {"hotkey_icon",
         [](ByteSpan b) {
             if (b.size() < 3)
                 return false;
             return (b[0] & 2) != 0 ? b.size() > 3 : qm_view::icon_from_output(b.subspan(3)).has_value();
         }},
        {"install_sets", [](ByteSpan b) { return button_sets::parse_install_sets(b).has_value(); }},
        {"aiscript",
         [](ByteSpan b) {
             // The mode byte, then a table with a script that has code, or code to run raw.
             if (b.empty()) return false;
             const ByteSpan rest = b.subspan(1);
             // The bit of value 4 means raw code and is tested first, so for a mode byte of 5 the
             // low bit plays no part.
             if (b[0] & 4) return !aiscript::decode(rest).empty();
             const AiScriptSet set = aiscript::parse_table(rest, b[0] & 1 ? 8 : 16);
             // any_of is false for an empty set, so a table without scripts is refused, while one
             // script that decodes is enough.
             return std::ranges::any_of(set.scripts, [](const AiScript& s) {
                 return !aiscript::decode(s.code()).empty();
             });
         }},
        {"iscript", [](ByteSpan b) { return Iscript::parse(b).has_value(); }},
        {"json_strings", [](ByteSpan b) { return !parse_json_strings(b).empty(); }},
        {"nation_labels", [](ByteSpan b) { return !qm_view::parse_nation_labels(b).empty(); }},
        {"launch_options",
         [](ByteSpan b) {
             // The list starts with one empty argument so that args.back() is valid for the first
             // byte. A zero byte closes an argument: the bytes a, 0, b give two arguments, and a
             // trailing zero leaves an empty one at the end.
             std::vector<std::string> args(1);
             for (const std::uint8_t c : b) {
                 if (c == 0) args.emplace_back();
                 else args.back().push_back(static_cast<char>(c));
             }
             return LaunchOptions::parse(args, Env::from({})).has_value();
         }},
        {"lit", [](ByteSpan b) { return LitTable::parse(b).has_value(); }},
        {"sfx_table", [](ByteSpan b) { return SfxTable::parse(b).has_value(); }},
        {"wav", [](ByteSpan b) { return Wav::parse(b).has_value(); }},
        {"ogg", [](ByteSpan b) { return audio::decode_ogg(b).has_value(); }},
        {"lobby", [](ByteSpan b) { return multiplayer::Lobby::decode(b).has_value(); }},
        {"map_manifest", manifest_rows},
        {"lo_slots", [](ByteSpan b) { return unit_anim::parse_lo_slots(b).has_value(); }},
        {"mpq", mpq_reads},
        {"pcx",
         [](ByteSpan b) { return render::decode_pcx8(b).has_value() || team_colors::ramps_from_pcx(b).has_value(); }},
        {"portdata",
         [](ByteSpan b) {
             // The size must be strictly greater, so that the fixed-size table is followed by at
             // least one byte of strings. Both halves have to parse.
             return b.size() > PORTDATA_SIZE && PortData::parse(b.first(PORTDATA_SIZE)).has_value() &&
                    StringTable::parse(b.subspan(PORTDATA_SIZE)).has_value();
         }},
        {"profile_file", [](ByteSpan b) { return profile::ProfileStore::from_bytes(b).has_value(); }},
        {"progress_book", [](ByteSpan b) { return profile::read_progress_book(b).has_value(); }},
        {"recording", [](ByteSpan b) { return replay::decode_recording(b).has_value(); }},
        {"render_text", [](ByteSpan b) { return b.size() > 10; }},  // a header of 10 bytes, then any text
        {"retail_blte", [](ByteSpan b) { return retail::blte_decode(b).has_value(); }},
        {"retail_encoding",
         [](ByteSpan b) {
             retail::EncodingMap m;
             return retail::parse_encoding_manifest(b, m).has_value() && !m.empty();
         }},
        {"retail_idx",
         [](ByteSpan b) {
             retail::LocalIndex index;
             return retail::parse_local_index(b, "seed.idx", index).has_value();
         }},
        {"retail_character", [](ByteSpan b) { return profile::read_retail_character(b).has_value(); }},
        {"retail_root",
         [](ByteSpan b) {
             retail::PathMap paths;
             return retail::parse_root_manifest(b, paths).has_value();
         }},
        {"save_file", [](ByteSpan b) { return replay::SaveFile::decode(b).has_value(); }},
        {"saved_rows", [](ByteSpan b) { return b.size() >= 8 && replay::SaveFile::decode(b.subspan(8)).has_value(); }},
        {"mp_info", scenario_parses},
        {"custom_game_pane", scenario_parses},
        // Every step of a seed is empty or one the game script knows.
        {"game_script", [](ByteSpan b) {
             // all_of passes a script with no steps. The empty test stands first so that no first
             // word is looked up for an empty step.
             return std::ranges::all_of(qm_view::game_script::steps_of(text_of(b)), [](std::string_view step) {
                 return step.empty() || qm_view::game_script::find_step(qm_view::game_script::words_of(step)[0]);
             });
         }},
        // Some step of a seed is one the menu walk knows.
        {"menu_walk", [](ByteSpan b) {
             // any_of refuses a seed without steps, unlike the all_of above, and lets unknown
             // steps stand beside a known one.
             return std::ranges::any_of(qm_view::game_script::steps_of(text_of(b)), [](std::string_view step) {
                 return qm_view::menu_walk::match_step(step).kind != qm_view::menu_walk::StepKind::None;
             });
         }},
        {"scenario", scenario_parses},
        {"calibration", [](ByteSpan b) { return calibration::parse(b).has_value(); }},
        {"sealed", [](ByteSpan b) { return unseal(b, "VKFZ", 1, 1, 1 << 20).has_value(); }},
        {"tiles", tiles_parse},
        {"triggers", [](ByteSpan b) { return !b.empty() && b.size() % TRIGGER_RECORD_SIZE == 0 && b.size() <= 4 * TRIGGER_RECORD_SIZE; }},
        {"ui_layout", [](ByteSpan b) { return ui_art::parse_ui(b).has_value(); }},
        {"webm", [](ByteSpan b) { return video::parse_webm(b).has_value(); }},
        {"parse_srt", [](ByteSpan b) {
             return !video::parse_srt(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())).empty();
         }},
        {"xcursor", [](ByteSpan b) { return b.size() > 1 && !panewick::wayland::parse_xcursor(b.subspan(1), b[0]).empty(); }},
    };
    return r;
}

TEST(FuzzSeeds, EverySeedIsTakenByItsReader) {
    const auto sets = fixtures::fuzz_seed_sets();
    std::set<std::string> targets;
    for (const auto& set : sets) {
        EXPECT_TRUE(targets.insert(set.target).second) << "target listed twice: " << set.target;
        const auto reader = readers().find(set.target);
        // This has to be an ASSERT: reader is dereferenced below, and the end iterator must not
        // be.
        ASSERT_NE(reader, readers().end()) << "no reader check for " << set.target;
        EXPECT_GE(set.seeds.size(), 3u) << set.target;
        std::set<std::string> names;
        for (const auto& seed : set.seeds) {
            EXPECT_TRUE(names.insert(seed.name).second) << set.target << ": seed name twice: " << seed.name;
            // Small seeds keep the committed corpus small and each fuzz run fast.
            EXPECT_LE(seed.bytes.size(), 96u * 1024) << set.target << "/" << seed.name;
            EXPECT_TRUE(reader->second(seed.bytes)) << set.target << "/" << seed.name << " is refused";
        }
    }
    // The loop showed that each target has a reader, and the set holds no duplicates, so equal
    // sizes mean that no reader is left without seeds.
    EXPECT_EQ(targets.size(), readers().size());
}

// A new fuzz target gets its seeds here too, so its timed run starts past the format checks.
// Targets that so far start only from the hand-made inputs committed in fuzz/corpus/<name>/; each
// must still have some, and none may also have a kit set (then it belongs in the check above).
const std::set<std::string> HAND_SEEDED = {"announce",       "bindings",    "campaign_catalogue", "js_records",
                                           "locale_file",    "map_sounds",  "net_msg",            "retail_config",
                                           "lockstep",       "retail_indexes", "retail_open",      "video_manifest",
                                           "lobby_frames"};

// Works from the sources on disk and not from a list, so a new .cpp directly in fuzz/ is noticed
// as soon as it exists. A hand-seeded target is checked for committed inputs, the others for a kit
// set.
TEST(FuzzSeeds, EveryFuzzTargetHasASeedSet) {
    std::set<std::string> targets;
    for (const auto& set : fixtures::fuzz_seed_sets()) targets.insert(set.target);
    std::size_t sources = 0;
    const std::filesystem::path root(VK_SOURCE_DIR);
    for (const auto& entry : std::filesystem::directory_iterator(root / "fuzz")) {
        // directory_iterator does not descend, so the corpus folder shows up as a single entry and
        // is passed over here for lacking the extension.
        if (entry.path().extension() != ".cpp") continue;
        ++sources;
        const std::string name = entry.path().stem().string();
        if (HAND_SEEDED.contains(name)) {
            EXPECT_FALSE(targets.contains(name)) << name << " has kit seeds now: drop it from HAND_SEEDED";
            const auto corpus = root / "fuzz" / "corpus" / name;
            // is_directory comes first because is_empty throws when the path does not exist.
            EXPECT_TRUE(std::filesystem::is_directory(corpus) && !std::filesystem::is_empty(corpus))
                << "no committed inputs in fuzz/corpus/" << name;
            continue;
        }
        EXPECT_TRUE(targets.contains(name)) << "no kit seeds for fuzz/" << entry.path().filename().string();
    }
    // Without a lower bound, a directory with no sources in it would run no check and pass.
    EXPECT_GT(sources, 30u);
}

}  // namespace
}  // namespace vornakel
