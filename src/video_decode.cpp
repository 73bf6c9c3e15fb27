// The external decoder side of the video module: where ffmpeg is, scratch inputs, one bounded
// process runner, and the single-frame decode.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fmt/format.h>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/files.hpp"
#include "core/unique_fd.hpp"
#include "core/utf8.hpp"
#include "video.hpp"

// Handed to posix_spawnp, so the decoder runs with this process's environment.
extern char** environ;

namespace vornakel::video {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Atomic, so that threads creating scratch folders at once get different numbers; the process id
// in the name tells processes apart.
std::atomic<std::uint64_t> scratch_counter{0};
// Read once at the start of each run, so a change does not affect a run already under way.
std::atomic<std::int64_t> time_limit_ms{30'000};

// Follows symbolic links. With the error code form, a missing or unreadable path counts as not
// regular instead of throwing.
bool is_regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Uses the Linux link to the running program; where it cannot be read, choose_ffmpeg skips the
// folder beside the executable.
std::optional<fs::path> own_executable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return std::nullopt;
    return exe;
}

// A variable that is set but empty gives an empty string, not nothing, so callers test for
// emptiness themselves.
std::optional<std::string> env_value(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Ends the child for good: killed, then reaped so no zombie stays.
void kill_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    // A signal may interrupt the wait, and giving up then would leave the child unreaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The decoder's arguments for RGB24 frames on standard output, "-r" only when a rate is given.
std::vector<std::string> raw_rgb_args(std::string time, const fs::path& input, std::string frames,
                                      const std::optional<std::string>& rate, OutputSize size) {
    // ffmpeg applies options to the file named next, so "-ss" before "-i" seeks in the input,
    // while the options after it shape the output.
    std::vector<std::string> args = {"-y", "-v", "error", "-ss", std::move(time), "-i", path_argument(input),
                                     "-vframes", std::move(frames)};
    if (rate) {
        args.push_back("-r");
        args.push_back(*rate);
    }
    // Raw frames carry no header. The callers cut the output by width x height x 3, which holds
    // only because size and pixel format are fixed here.
    args.insert(args.end(), {"-s", fmt::format("{}x{}", size.width, size.height), "-f", "rawvideo", "-pix_fmt",
                             "rgb24", "-"});
    return args;
}

}  // namespace

// A value that names no regular file falls through to the next choice without an error. The bare
// name at the end is not checked here; posix_spawnp looks it up in PATH.
fs::path choose_ffmpeg(const std::optional<std::string>& env, const std::optional<fs::path>& executable) {
    if (env && !env->empty() && is_regular(*env))
        return fs::path(*env);
    if (executable && executable->has_parent_path()) {
        fs::path beside = executable->parent_path() / "ffmpeg";
        if (is_regular(beside))
            return beside;
    }
    return fs::path("ffmpeg");
}

const fs::path& ffmpeg_path() {
    // The static is initialised once, even with several threads calling, so later changes to the
    // variable have no effect.
    static const fs::path path = choose_ffmpeg(env_value("VORNAKEL_FFMPEG"), own_executable());
    return path;
}

std::string path_argument(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    // If no absolute form can be made, the path is passed as it was given.
    const std::string& text = ec ? path.native() : abs.native();
    return decode_utf8_lossy(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

ScratchInput::ScratchInput(fs::path dir, fs::path file) : dir_(std::move(dir)), file_(std::move(file)) {}

ScratchInput::ScratchInput(ScratchInput&& other) noexcept
    : dir_(std::move(other.dir_)), file_(std::move(other.file_)) {
    // An empty dir_ marks a value that owns nothing. A moved-from path has no promised content, so
    // without the clearing the old value's destructor could delete the folder the new one uses.
    other.dir_.clear();
    other.file_.clear();
}

ScratchInput::~ScratchInput() {
    if (dir_.empty())
        return;
    std::error_code ec;
    // Failures are swallowed, as a destructor has no way to report them.
    fs::remove_all(dir_, ec);
}

std::optional<ScratchInput> ScratchInput::create(ByteSpan bytes, std::string_view file_name) {
    const std::uint64_t n = scratch_counter.fetch_add(1);
    const auto tmp = env_value("TMPDIR");
    const fs::path base = tmp && !tmp->empty() ? fs::path(*tmp) : fs::path("/tmp");
    fs::path dir = base / fmt::format("vornakel-{}-{}", ::getpid(), n);
    std::error_code ec;
    // The error is ignored, because mkdir below fails in turn if the base folder is missing.
    fs::create_directories(base, ec);
    // mkdir refuses an existing folder, so a folder left by an earlier process is never reused.
    if (::mkdir(dir.c_str(), 0700) != 0)
        return std::nullopt;
    // Built before the file is written, so that a failed write removes the new folder through the
    // destructor.
    ScratchInput input(dir, dir / std::string(file_name));
    if (!write_file_atomic(input.file_, bytes, 0600, FileSync::Later))
        return std::nullopt;
    return input;
}

std::chrono::milliseconds decoder_time_limit() { return std::chrono::milliseconds(time_limit_ms.load()); }
void set_decoder_time_limit(std::chrono::milliseconds limit) { time_limit_ms.store(limit.count()); }

std::optional<Bytes> run_decoder(const std::vector<std::string>& args, std::size_t max_output) {
    int fds[2];
    // Close-on-exec, so children started by other threads at the same time never hold our pipe
    // open (which would keep the end of the output from ever arriving).
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // From here on the descriptors have owners, so every early return releases them.
    UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);

    const std::string program = ffmpeg_path().native();
    std::vector<std::string> texts;
    texts.reserve(args.size() + 1);
    texts.push_back(program);
    texts.insert(texts.end(), args.begin(), args.end());
    // The pointers lead into the strings of texts, which must stay unchanged until the spawn. The
    // list starts with the program's own name and ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made as descriptor 1 does not inherit close-on-exec, so it survives into the
    // program while both original pipe ends are closed there.
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns an error number instead of setting errno. A program that fails to start may also
    // show up as exit status 127, which the check at the end catches.
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or the read below would never see the end of the
    // output.
    write_end.reset();
    if (spawned != 0)
        return std::nullopt;

    // One deadline covers both reading the output and waiting for the exit.
    const auto deadline = steady_clock::now() + decoder_time_limit();
    // A passed deadline, or less than one millisecond left, gives 0, which the callers take as
    // expired. The upper bound keeps the value within an int for poll.
    auto remaining_ms = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1'000'000));
    };

    Bytes out;
    std::uint8_t buf[65536];
    for (;;) {
        pollfd p{read_end.get(), POLLIN, 0};
        const int left = remaining_ms();
        if (left == 0) {
            kill_and_reap(pid);
            return std::nullopt;
        }
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;  // the deadline check above decides
        // Reads ask for no more than still fits. With a limit of 10 and 12 bytes written, the
        // first 10 are stored and room is 0; the next read then gets 2 surplus bytes, which stops
        // the program as a success. With exactly 10 written, that read finds the end and the exit
        // status decides.
        const std::size_t room = max_output - out.size();
        const ssize_t got = ::read(read_end.get(), buf, room == 0 ? sizeof buf : std::min(sizeof buf, room));
        if (got < 0 && errno == EINTR)
            continue;
        // The end of the output and a read error both lead on to the exit check.
        if (got <= 0)
            break;
        if (room == 0 || static_cast<std::size_t>(got) > room) {
            // More than the caller can use: keep what it needs and stop the program.
            out.insert(out.end(), buf, buf + std::min(room, static_cast<std::size_t>(got)));
            kill_and_reap(pid);
            return out;
        }
        out.insert(out.end(), buf, buf + got);
    }

    // The output has ended; the child still has until the deadline to exit.
    int status = 0;
    for (;;) {
        // Asks without blocking, since a blocking wait could outlast the deadline; 0 means the
        // child is still running.
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid)
            break;
        if (w < 0 && errno != EINTR)
            return std::nullopt;
        if (remaining_ms() == 0) {
            kill_and_reap(pid);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal has no exit status and also counts as failed, whatever output it
    // gave.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// Never enlarges: 1920x1080 at most 640 wide gives 640x360, while a 320 wide picture stays 320.
OutputSize scaled_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_width) {
    OutputSize s;
    s.width = std::min(max_width, width);
    // Avoids the division by zero below; the height stays 0.
    if (width == 0)
        return s;
    // The product of two 32-bit values fits in 64 bits, so it is widened before multiplying.
    const std::uint64_t h = std::uint64_t{height} * s.width / width;
    s.height = h == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(h, UINT32_MAX));
    return s;
}

float poster_time(const std::optional<std::uint64_t>& duration_ms) {
    if (!duration_ms)
        return 1.0f;
    // 60,000 ms gives 6 s, 4,000 ms is raised from 0.4 s to 1 s, and 600,000 ms is cut from 60 s
    // to 15 s.
    const std::uint64_t d = std::clamp<std::uint64_t>(*duration_ms / 10, 1000, 15000);
    return static_cast<float>(d) / 1000.0f;
}

std::vector<std::string> single_frame_args(const fs::path& input, std::string time, OutputSize size) {
    return raw_rgb_args(std::move(time), input, "1", std::nullopt, size);
}

std::vector<std::string> frame_at_args(const fs::path& input, float time, OutputSize size) {
    return single_frame_args(input, fmt::format("{:.1f}", time), size);
}

std::optional<PosterFrame> decode_frame_at(ByteSpan bytes, const VideoInfo& info, bool has_time,
                                           std::uint32_t max_width, float time) {
    // All size checks come before the scratch file, so a hopeless request writes nothing and
    // starts no process.
    if (info.width == 0 || info.height == 0)
        return std::nullopt;
    const OutputSize size = scaled_size(info.width, info.height, max_width);
    if (size.width == 0 || size.height > MAX_OUTPUT_HEIGHT)
        return std::nullopt;
    const float t = has_time ? time : poster_time(info.duration_ms);
    // Exactly one frame, 691,200 bytes at 640x360, and also the output limit of the run.
    const std::size_t frame_bytes = std::size_t{size.width} * size.height * 3;
    std::optional<Bytes> out;
    {
        auto scratch = ScratchInput::create(bytes, "poster_in.webm");
        if (!scratch)
            return std::nullopt;
        out = run_decoder(frame_at_args(scratch->file(), t, size), frame_bytes);
    }  // the scratch folder is gone before the output is looked at
    // A short output is refused whole, as the picture would lack its lower rows.
    if (!out || out->size() < frame_bytes)
        return std::nullopt;
    out->resize(frame_bytes);
    return PosterFrame{std::move(*out), size.width, size.height};
}

OutputSize run_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_width) {
    // A maximum of 0 counts as 1, so 1920x1080 then gives 1x1.
    OutputSize s = scaled_size(width, height, std::max<std::uint32_t>(max_width, 1));
    s.width = std::max<std::uint32_t>(s.width, 1);
    return s;
}

std::vector<std::string> frame_run_args(const fs::path& path, float start, std::size_t count, float fps,
                                        OutputSize size) {
    // The rate goes out as 30 or 29.97, not padded to fixed decimals.
    return raw_rgb_args(fmt::format("{:.2f}", start), path, fmt::format("{}", count), shortest_float(fps), size);
}

std::vector<PosterFrame> decode_frames_from_info(const fs::path& path, std::uint32_t video_width,
                                                 std::uint32_t video_height, std::size_t count, float start,
                                                 float fps, std::uint32_t max_width) {
    // Without a known picture size there is no proportion to scale by.
    if (video_width == 0 || video_height == 0)
        return {};
    return decode_frames_sized(path, count, start, fps, run_size(video_width, video_height, max_width));
}

std::vector<PosterFrame> decode_frames_sized(const fs::path& path, std::size_t count, float start, float fps,
                                             OutputSize size) {
    std::vector<PosterFrame> frames;
    if (count == 0 || size.width == 0 || size.height == 0 || size.height > MAX_OUTPUT_HEIGHT)
        return frames;
    const std::size_t frame_size = std::size_t{size.width} * size.height * 3;
    std::size_t max_output = 0;
    // A count whose total size does not fit gives no frames, rather than a wrapped and far too
    // small limit.
    if (__builtin_mul_overflow(frame_size, count, &max_output))
        return frames;
    auto out = run_decoder(frame_run_args(path, start, count, fps, size), max_output);
    if (!out)
        return frames;
    // Fewer frames than asked for is no failure, as the video may end first. At 691,200 bytes a
    // frame, 1,400,000 bytes give 2 frames and 17,600 bytes are left over.
    const std::size_t whole = out->size() / frame_size;
    frames.reserve(whole);
    for (std::size_t k = 0; k < whole; ++k) {
        const auto* piece = out->data() + k * frame_size;
        frames.push_back(PosterFrame{Bytes(piece, piece + frame_size), size.width, size.height});
    }
    return frames;
}

std::string shortest_float(float value) {
    char buf[64];
    // to_chars without a precision gives the shortest round-trip form and ignores the locale, so
    // the decimal mark is a point. Very large or small values may come out with an exponent, such
    // as 1e+20.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc())
        return "0";
    return std::string(buf, end);
}

}  // namespace vornakel::video
