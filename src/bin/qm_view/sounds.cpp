// Interface sounds of the App, unit voices, and what the map's triggers ask to be
// shown and heard.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "app.hpp"
#include "core/files.hpp"
#include "shell_text.hpp"
#include "transmission.hpp"
#include "voice.hpp"

namespace qm_view {

namespace {

using vornakel::VoiceKind;

// A map sound runs at most about half an hour (the decoders' cap); a file past this is not one.
constexpr std::uint64_t MAP_SOUND_FILE_CAP = std::uint64_t{256} << 20;
constexpr std::uint64_t TEXT_MS_PER_CHARACTER = 62;
constexpr std::uint64_t TEXT_MIN_MS = 4000;
// Location 64 is the whole map, which has no centre to move to.
constexpr std::uint32_t ANYWHERE = 64;

// Gives the nanoseconds within the present second, 0 to 999999999, which fits 32 bits. A time
// before the epoch gives 0, since a negative remainder would wrap to a large unsigned number.
std::uint32_t wall_clock_nanos() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0)
        return 0;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() %
                                      1000000000);
}

Clock::duration clip_length(const vornakel::Samples& clip) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(clip.size()) / vornakel::OUTPUT_RATE));
}

}  // namespace

// Mixes the last result with the clock's nanoseconds in wrapping 32-bit arithmetic and keeps bits
// 7 to 22, which become both the result and the next state. From state 0 with 1280 ns it returns
// 10. When wall_nanos is set it takes the clock's place, so a sequence can be repeated.
std::uint16_t App::next_voice_random() {
    const std::uint32_t n = wall_nanos ? wall_nanos() : wall_clock_nanos();
    const std::uint32_t mixed = static_cast<std::uint32_t>(voice_rng) * 4607597u + n;
    voice_rng = (mixed >> 7) & 0xFFFF;
    return static_cast<std::uint16_t>(voice_rng);
}

// Answers a command with a Yes clip of the first selected unit. With nothing selected, no clip
// listed or a clip that cannot be had, control falls through to the race's interface sound.
void App::play_ack() {
    // The command code's tests follow this record.
    note_call("play_ack");
    if (!live_options.unit_speech || !live_options.unit_acks)
        return;
    const std::uint16_t r = next_voice_random();
    if (const auto units = selected_units(); !units.empty()) {
        const std::uint16_t t = units.front()->unit_type;
        const std::vector<std::uint16_t>& ids = voices.ids(t, VoiceKind::Yes);
        if (!ids.empty()) {
            const std::uint16_t id = ids[r % ids.size()];
            if (const std::optional<vornakel::Samples> clip = voices.clip(id)) {
                audio.play(std::span<const std::int16_t>(*clip));
                if (voice_probe)
                    voice_probe(fmt::format("voice {}", id));
                talk_cue = {t, now() + clip_length(*clip)};
                talk_cue_new = true;
                return;
            }
        }
    }
    // The local race's own answer, outside the interface sounds' record.
    const auto local = local_index();
    // Without a local player this is empty and equals neither race tested below, so the last name
    // is used, as it is for any other race.
    const auto race = local ? std::optional(world.players[*local].race) : std::nullopt;
    const std::string_view name = race == vornakel::sim::Race::Vare      ? "vare_yes"
                                  : race == vornakel::sim::Race::Vedadod ? "vedadod_yes"
                                                                         : "veveda_yes";
    audio.play(ui_sounds.get(name));
    if (voice_probe)
        voice_probe(name);
}

// Lets the first selected unit speak. Repeated selections of one unit are counted; the fifth
// starts the Pissed clips, taken in list order, and when they run out the count returns to 1 with
// a What clip. With three Pissed clips, counts 5, 6 and 7 play entries 0, 1 and 2, and the next
// selection starts over.
void App::play_selected() {
    // The selection code's tests follow this record.
    note_call("play_selected");
    if (!live_options.unit_speech)
        return;
    voices.set_classic(live_options.original_release_campaign);
    const vornakel::sim::SimUnit* u = first_selected();
    if (!u)
        return;
    const std::uint16_t t = u->unit_type;
    const auto* data = world.game_data.get();
    // A missing table or a type beyond its end counts as no building, so such a unit still speaks
    // with building sounds off.
    const bool building = data && t < data->units.size() && (data->units[t].flags & vornakel::unit_flags::BUILDING) != 0;
    if (building && !live_options.building_sounds)
        return;
    const Clock::time_point at = now();
    std::uint32_t count = 1;
    std::optional<std::pair<std::uint16_t, std::uint64_t>> last_what;
    if (select_voice) {
        // Taken over from the earlier unit whatever its id, so two units of one type selected in
        // turn do not repeat a clip either.
        last_what = select_voice->last_what;
        if (select_voice->unit_id == u->id) {
            // A selection made during the answer is dropped without being counted.
            if (at < select_voice->until)
                return;  // its answer still plays
            count = select_voice->count + 1;
        }
    }
    const std::size_t pissed = voices.ids(t, VoiceKind::Pissed).size();
    VoiceKind k = VoiceKind::What;
    std::uint64_t index = 0;
    if (count >= 5 && pissed > 0 && count - 5 < pissed) {
        k = VoiceKind::Pissed;
        index = count - 5;
    } else {
        if (count >= 5)
            count = 1;
        const std::uint16_t r = next_voice_random();
        const std::uint64_t w = voices.ids(t, VoiceKind::What).size();
        if (w >= 2) {
            // The remainder picks the clip and the quotient picks the way out of a repeat: the
            // step is 1 to w - 1, so it cannot land on the same entry. With w = 4 and r = 10,
            // index is 2 and q is 2; if entry 2 was last, (2 + 1 + 2) % 4 gives 1.
            index = r % w;
            const std::uint64_t q = r / w;
            // The same clip never plays twice in a row for the unit type.
            if (last_what && last_what->first == t && index == last_what->second % w)
                index = (index + 1 + q % (w - 1)) % w;
        }
        last_what = std::pair{t, index};
    }
    // Without a clip the answer ends at its own start, so it does not hold back the next
    // selection.
    Clock::time_point until = at;
    const std::vector<std::uint16_t>& ids = voices.ids(t, k);
    if (!ids.empty()) {
        const std::uint16_t id = ids[index % ids.size()];
        if (const std::optional<vornakel::Samples> clip = voices.clip(id)) {
            const Clock::duration d = clip_length(*clip);
            until = at + d;
            audio.play(std::span<const std::int16_t>(*clip));
            if (voice_probe)
                voice_probe(fmt::format("voice {}", id));
            talk_cue = {t, now() + d};
            talk_cue_new = true;
        }
    }
    select_voice = SelectVoice{until, u->id, count, last_what};
}

// Takes in the map's new view, sound and text entries. The two readers hold their place in the
// queues between calls, so the new-match reset has to come before either is used.
CueResult App::follow_trigger_cues() {
    CueResult result;
    if (cues_generation != match_generation) {
        // A new match: its queues start empty, and the old match's lines go.
        cue_reader = {};
        center_reader = {};
        transmissions.lines.clear();
        cues_generation = match_generation;
    }
    voices.set_classic(live_options.original_release_campaign);
    if (!world.triggers)
        return result;
    const vornakel::TriggerSystem& triggers = *world.triggers;

    // Only the newest view entry of the local player counts, even when it cannot be used.
    const auto views = center_reader.take(triggers.view_centers);
    const auto newest = std::find_if(views.rbegin(), views.rend(),
                                     [&](const vornakel::TriggerPlace& e) { return e.player == local_player; });
    // Locations are numbered from 1, so location 3 reads entry 2. Number 0 and numbers past the
    // list move nothing.
    if (newest != views.rend() && newest->location != 0 && newest->location != ANYWHERE &&
        newest->location <= triggers.locations.size()) {
        const auto [x, y] = triggers.locations[newest->location - 1].centre();
        jump_camera_to(x, y);
    }

    // A message queue shorter than what was read is another World's: read it from its start.
    if (cue_reader.position() > triggers.cues.size())
        cue_reader = {};
    const auto cues = cue_reader.take(triggers.cues);
    const Clock::time_point t = now();
    const std::uint64_t now_ms =
        t > started_at ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t - started_at).count())
                       : 0;
    const std::vector<std::string>& strings = scenario.strings;
    // Map strings are numbered from 1; 0 or a number past the end gives null and the cue is
    // skipped. The pointer leads into scenario.strings and is not a copy.
    const auto string_of = [&](std::uint32_t n) -> const std::string* {
        return n >= 1 && n <= strings.size() ? &strings[n - 1] : nullptr;
    };
    for (const vornakel::TriggerCue& cue : cues) {
        if (const auto* sound = std::get_if<vornakel::TriggerCue::Sound>(&cue.cue)) {
            if (sound->player != local_player || map_index >= maps.size())
                continue;
            const std::string* name = string_of(sound->string);
            if (!name)
                continue;
            const auto path = vornakel::transmission::find_map_wav(maps[map_index].path, *name,
                                                                   live_options.original_voice_overs);
            if (!path)
                continue;
            // A sound that is not found, read or decoded drops its own cue and the loop goes on;
            // result.played lists just those handed to the audio.
            const auto bytes = vornakel::read_file(*path, MAP_SOUND_FILE_CAP);
            if (!bytes)
                continue;
            if (const auto samples = vornakel::audio::decode_sound(*bytes)) {
                audio.play(std::span<const std::int16_t>(*samples));
                if (voice_probe)
                    voice_probe(path->string());
                result.played.push_back(*path);
            }
            continue;
        }
        const auto& text = std::get<vornakel::TriggerCue::Text>(cue.cue);
        if (text.player != local_player || (!live_options.subtitles && !text.always))
            continue;
        const std::string* body = string_of(text.string);
        if (!body)
            continue;
        const std::uint64_t c = vornakel::transmission::shown_characters(*body);
        // The longest of the three wins: 100 characters with a cue duration of 5000 ms stay 6200
        // ms, while 10 characters with 1000 ms are raised to 4000.
        const std::uint64_t duration = std::max({std::uint64_t{text.duration}, TEXT_MS_PER_CHARACTER * c, TEXT_MIN_MS});
        transmissions.push(live_options.game_language_filter ? vornakel::mature_language_filter(*body) : *body, now_ms,
                           duration);
        result.lines += vornakel::transmission::clean_lines(*body).size();
    }
    return result;
}

// Names are appended in playing order, so the trim drops the oldest ones.
void App::play(std::string_view sound) {
    audio.play(ui_sounds.get(sound));
    // Scripted runs read the names back; half the list goes at once so the cut is rare.
    if (played_sounds.size() >= PLAYED_SOUNDS_CAP)
        played_sounds.erase(played_sounds.begin(), played_sounds.begin() + PLAYED_SOUNDS_CAP / 2);
    played_sounds.emplace_back(sound);
}

}  // namespace qm_view
