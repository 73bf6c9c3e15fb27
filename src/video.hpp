// Reads the head of a WebM file: picture size, duration, codec and whether there is sound.
// Walks only the few EBML elements it needs; never decodes media. Pictures come from the external
// ffmpeg program, started with a fixed argument vector (never through a shell) and bounded in
// time and output.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"

namespace vornakel::video {

struct VideoInfo {
    std::optional<std::uint64_t> duration_ms;
    std::string codec = "unknown";
    std::uint64_t timecode_scale = 1'000'000;
    std::uint64_t video_tracks = 0;
    std::uint64_t audio_tracks = 0;
    std::uint64_t clusters = 0;
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t display_width = 0;
    std::uint32_t display_height = 0;
    bool has_audio = false;

    bool operator==(const VideoInfo&) const = default;
};

// An EBML size field: `value` is empty when the size is unknown (all value bits set).
struct SizeField {
    std::optional<std::uint64_t> value;
    std::size_t length = 0;  // bytes the field occupies
};

// Reads the size field at `pos`; nothing when it is invalid or runs past the bytes.
std::optional<SizeField> read_size(ByteSpan bytes, std::size_t pos);

// An EBML float: 0, 4 or 8 bytes; other lengths read as a big-endian unsigned integer.
double read_float(ByteSpan data);

// The header facts of a WebM file in memory, or the reason it is not one.
[[nodiscard]] std::expected<VideoInfo, std::string> parse_webm(ByteSpan bytes);

// Parses the first 2 MiB of a file; nothing when it cannot be read or is not WebM.
std::optional<VideoInfo> probe_info(const std::filesystem::path& path);

// One decoded picture: width x height x 3 bytes of RGB, rows top to bottom, no padding.
struct PosterFrame {
    Bytes rgb;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PosterFrame&) const = default;
};

// Tallest picture any decoder run is asked for: a taller one would take too much memory.
inline constexpr std::uint32_t MAX_OUTPUT_HEIGHT = 4096;
inline constexpr std::uint32_t POSTER_MAX_WIDTH = 640;

// The decoder program: VORNAKEL_FFMPEG when it names a regular file, else "ffmpeg" beside the
// running executable when that is a regular file, else the bare "ffmpeg" (found through PATH).
// Settled on the first call of the process.
const std::filesystem::path& ffmpeg_path();
// The same choice from given values, for tests.
std::filesystem::path choose_ffmpeg(const std::optional<std::string>& env_value,
                                    const std::optional<std::filesystem::path>& executable);

// A path as the decoder receives it: absolute (a name starting with "-" is never an option),
// its bytes as UTF-8 with invalid sequences replaced.
std::string path_argument(const std::filesystem::path& path);

// A file holding bytes for one decoder run, in a fresh owner-only folder below TMPDIR (else
// "/tmp") named "vornakel-<pid>-<n>". The folder goes with the value, on every path.
class ScratchInput {
public:
    static std::optional<ScratchInput> create(ByteSpan bytes, std::string_view file_name);
    ScratchInput(ScratchInput&& other) noexcept;
    ScratchInput& operator=(ScratchInput&&) = delete;
    ScratchInput(const ScratchInput&) = delete;
    ~ScratchInput();

    const std::filesystem::path& dir() const { return dir_; }
    const std::filesystem::path& file() const { return file_; }

private:
    ScratchInput(std::filesystem::path dir, std::filesystem::path file);
    std::filesystem::path dir_;
    std::filesystem::path file_;
};

// Runs the decoder program with `args`: standard input the null device, standard error
// discarded, standard output captured. The output, or nothing unless the program exited with
// status 0. Once `max_output` bytes have arrived the program is stopped and the run counts as a
// success with those bytes; a program still running at the time limit is killed and fails.
std::optional<Bytes> run_decoder(const std::vector<std::string>& args, std::size_t max_output);

// The time limit of one decoder run: 30 s unless a test shortens it.
std::chrono::milliseconds decoder_time_limit();
void set_decoder_time_limit(std::chrono::milliseconds limit);

// Output size of a single frame: at most `max_width` wide, the height in proportion (at least 1).
struct OutputSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
OutputSize scaled_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_width);

// The poster time: a tenth of the duration, clamped to 1..15 s; 1 s when it is unknown.
float poster_time(const std::optional<std::uint64_t>& duration_ms);

// The argument list of a single-frame run, its time written as given.
std::vector<std::string> single_frame_args(const std::filesystem::path& input, std::string time, OutputSize size);
// The same with the time to 1 decimal.
std::vector<std::string> frame_at_args(const std::filesystem::path& input, float time, OutputSize size);

// The frame at `time` (or at the poster time when `has_time` is false) of a video in memory.
std::optional<PosterFrame> decode_frame_at(ByteSpan bytes, const VideoInfo& info, bool has_time,
                                           std::uint32_t max_width, float time);

// The output size of a frame run: at most `max_width` wide but at least 1, the height in
// proportion (at least 1).
OutputSize run_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_width);

// The argument list of a run of `count` frames from `start` seconds at `fps` frames a second.
std::vector<std::string> frame_run_args(const std::filesystem::path& path, float start, std::size_t count,
                                        float fps, OutputSize size);

// Up to `count` frames of the file at `path` from `start` seconds at `fps` frames a second, at
// most `max_width` wide; empty when the decoder fails. A trailing partial frame is dropped.
std::vector<PosterFrame> decode_frames_from_info(const std::filesystem::path& path, std::uint32_t video_width,
                                                 std::uint32_t video_height, std::size_t count, float start,
                                                 float fps, std::uint32_t max_width);

// The same run at a given output size (at most 4096 high).
std::vector<PosterFrame> decode_frames_sized(const std::filesystem::path& path, std::size_t count, float start,
                                             float fps, OutputSize size);

// The shortest decimal that reads back as the same float, without a fraction for whole numbers.
std::string shortest_float(float value);

// ---- the intro player's playlist, subtitles and sound track ----

// The game-intro playlist: the logo, then the intro of the base game or of the expansion.
std::vector<std::string> intro_sequence(bool expansion);

// One cue of a subtitle file: its lines joined with "\n", shown from `start` (inclusive) to
// `end` (exclusive), in seconds.
struct Subtitle {
    std::string text;
    float start = 0.0f;
    float end = 0.0f;
    bool operator==(const Subtitle&) const = default;
};

// The seconds of one "HH:MM:SS,mmm" time stamp (',' or '.' before the fraction, white space
// around allowed); nothing without three ':' pieces and a fraction, or for a piece that is no
// number. The fraction counts as milliseconds whatever its number of digits.
std::optional<float> parse_srt_time(std::string_view text);

// The cues of a subtitle file's text in file order; blocks that do not read are skipped one by one.
std::vector<Subtitle> parse_srt(std::string_view text);

// Real subtitle files are a few kilobytes.
inline constexpr std::uint64_t SUBTITLE_FILE_CAP = std::uint64_t{4} << 20;

// The cues of the subtitle file at `path`; none unless it is a regular UTF-8 file of at most
// SUBTITLE_FILE_CAP bytes (a FIFO is never waited on).
std::vector<Subtitle> read_subtitles(const std::filesystem::path& path);

// The subtitle file of a playlist name below `folder`: the name lower-cased (ASCII), its
// extension replaced by "srt" (added when it has none).
std::filesystem::path subtitle_path(const std::filesystem::path& folder, std::string_view name);

// The decoder's argument list that extracts a video's whole sound track as mono 16-bit samples
// at 44,100 Hz on its standard output.
std::vector<std::string> intro_sound_args(const std::filesystem::path& path);

// The longest sound track extracted: 20 minutes (real intros run a few).
inline constexpr std::size_t INTRO_SOUND_CAP = std::size_t{44'100} * 2 * 60 * 20;

// The sound track of the video at `path` as samples; nothing when the file is gone, the decoder
// fails or gives less than one sample. A trailing odd byte is dropped.
std::optional<std::vector<std::int16_t>> extract_intro_sound(const std::filesystem::path& path);

}  // namespace vornakel::video
