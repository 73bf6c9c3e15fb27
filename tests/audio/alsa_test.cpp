// The ALSA stream over fake entry points (the order of look-ups, the fixed parameters, the write
// with its recovery, what is undone when a step fails), then over the real library with a null
// device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/alsa.hpp"
#include "alsa_config.hpp"

namespace vornakel {
namespace {

namespace alsa = audio::alsa;

// What the fake library does and what was asked of it; one test at a time.
struct FakeAlsa {
    std::set<std::string> missing;  // entry points the library lacks
    // Returned by the fake open as it stands; a negative value is an ALSA error code.
    int open_result = 0;
    // Open then reports success but hands out no handle, a failure the result code does not show.
    bool null_handle = false;
    int set_params_result = 0;
    std::deque<long> writei_results;  // an empty script takes every frame offered
    int recover_result = 0;

    // The calls in order, which is how the tests check both set-up and undoing. Writes are not in
    // here; they go to write_offsets.
    std::vector<std::string> calls;
    std::vector<std::string> lookups;
    // In the order of the arguments: format, access, channels, rate, soft resampling, latency.
    std::vector<long> params;
    std::vector<std::size_t> write_offsets;  // frames from the start of the period
    std::vector<int> recovered;
    // Has to be set before a write, since the offsets are measured from it.
    const std::int16_t* period = nullptr;
};
// Global, because the entry points are plain C functions and have nowhere else to keep their
// state. Each test that uses it, and each case in a table, resets it first.
FakeAlsa fake;
// Only the addresses of these two matter: they tell the right handle and library from wrong ones.
int handle_object;
int library_object;

int fake_open(void** pcm, const char* name, int stream, int mode) {
    fake.calls.push_back("open " + std::string(name) + " " + std::to_string(stream) + " " + std::to_string(mode));
    *pcm = fake.null_handle ? nullptr : &handle_object;
    // The handle is set even when this is an error, so the code under test has to go by the result
    // and must not close that handle.
    return fake.open_result;
}
int fake_set_params(void* pcm, int format, int access, unsigned channels, unsigned rate, int soft, unsigned latency) {
    fake.calls.push_back(pcm == &handle_object ? "set_params" : "set_params on a wrong handle");
    fake.params = {format, access, static_cast<long>(channels), static_cast<long>(rate), soft,
                   static_cast<long>(latency)};
    return fake.set_params_result;
}
long fake_writei(void*, const void* buffer, unsigned long frames) {
    // The difference counts samples, which equals frames because the stream has one channel.
    fake.write_offsets.push_back(static_cast<std::size_t>(static_cast<const std::int16_t*>(buffer) - fake.period));
    if (fake.writei_results.empty())
        return static_cast<long>(frames);
    // One scripted result per call: a count of frames taken, or a negative error.
    const long n = fake.writei_results.front();
    fake.writei_results.pop_front();
    return n;
}
int fake_recover(void*, int err, int silent) {
    fake.recovered.push_back(err);
    fake.calls.push_back("recover silent " + std::to_string(silent));
    return fake.recover_result;
}
int fake_drain(void*) {
    fake.calls.push_back("drain");
    return 0;
}
int fake_set_handler(alsa::ErrorHandlerFn handler) {
    // ALSA takes a null handler as a return to its default, which prints to stderr.
    fake.calls.push_back(handler ? "silence errors" : "default errors");
    return 0;
}
int fake_close(void* pcm) {
    fake.calls.push_back(pcm == &handle_object ? "close" : "close a wrong handle");
    return 0;
}

// Knows a single library name; any other acts like a library that is not installed.
void* loader_open(const char* file) { return std::string(file) == "libfake.so" ? &library_object : nullptr; }
void* loader_symbol(void* library, const char* name) {
    if (library != &library_object)
        return nullptr;
    // Noted before the check for missing entries, so a failed look-up is the last one in the list.
    fake.lookups.emplace_back(name);
    if (fake.missing.contains(name))
        return nullptr;
    const std::string n(name);
    if (n == "snd_pcm_open") return reinterpret_cast<void*>(&fake_open);
    if (n == "snd_pcm_set_params") return reinterpret_cast<void*>(&fake_set_params);
    if (n == "snd_pcm_writei") return reinterpret_cast<void*>(&fake_writei);
    if (n == "snd_pcm_recover") return reinterpret_cast<void*>(&fake_recover);
    if (n == "snd_pcm_drain") return reinterpret_cast<void*>(&fake_drain);
    if (n == "snd_pcm_close") return reinterpret_cast<void*>(&fake_close);
    if (n == "snd_lib_error_set_handler") return reinterpret_cast<void*>(&fake_set_handler);
    return nullptr;
}
void loader_close(void* library) {
    fake.calls.push_back(library == &library_object ? "unload" : "unload a wrong library");
}
const alsa::Loader FAKE_LOADER{loader_open, loader_symbol, loader_close};

using Calls = std::vector<std::string>;

// The expected lists are complete, so an extra call or a changed order fails as well.
TEST(AlsaPcm, OpensWithTheFixedParametersAndClosesInOrder) {
    fake = {};
    auto pcm = alsa::open(FAKE_LOADER, "libfake.so");
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(fake.lookups, (Calls{"snd_pcm_open", "snd_pcm_set_params", "snd_pcm_writei", "snd_pcm_recover",
                                   "snd_pcm_drain", "snd_pcm_close", "snd_lib_error_set_handler"}));
    EXPECT_EQ(fake.calls, (Calls{"silence errors", "open default 0 0", "set_params"}));
    // In ALSA's numbering: signed 16-bit little-endian samples, interleaved read/write access, one
    // channel at 44100 Hz, resampling allowed, and 200000 microseconds of latency.
    EXPECT_EQ(fake.params, (std::vector<long>{2, 3, 1, 44100, 1, 200000}));
    pcm.reset();
    // Drain comes first so that queued sound is played, and unload last because drain and close
    // are functions of that library. The list starts at the opening since calls has not been
    // cleared.
    EXPECT_EQ(fake.calls, (Calls{"silence errors", "open default 0 0", "set_params", "drain", "close", "unload"}));

    // A library without the error handler entry opens all the same.
    fake = {};
    // The only optional entry point. Without it there is no "silence errors" call and the rest is
    // the same.
    fake.missing = {"snd_lib_error_set_handler"};
    pcm = alsa::open(FAKE_LOADER, "libfake.so");
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(fake.calls, (Calls{"open default 0 0", "set_params"}));
}

// Undoing matches how far the opening got. No library leaves nothing to undo, a missing entry
// point or a failed open only unloads, and refused parameters close the handle before unloading.
// Nothing was played by then, so no case drains.
TEST(AlsaPcm, AFailedStepGivesNoOutputAndUndoesWhatWasDone) {
    struct Case {
        std::string name;
        const char* library;
        std::set<std::string> missing;
        int open_result = 0;
        bool null_handle = false;
        int set_params_result = 0;
        // The whole list of calls expected, the undoing included.
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"no library", "libmissing.so", {}, 0, false, 0, {}},
        {"no snd_pcm_open", "libfake.so", {"snd_pcm_open"}, 0, false, 0, {"unload"}},
        {"no snd_pcm_set_params", "libfake.so", {"snd_pcm_set_params"}, 0, false, 0, {"unload"}},
        {"no snd_pcm_writei", "libfake.so", {"snd_pcm_writei"}, 0, false, 0, {"unload"}},
        {"no snd_pcm_recover", "libfake.so", {"snd_pcm_recover"}, 0, false, 0, {"unload"}},
        {"no snd_pcm_drain", "libfake.so", {"snd_pcm_drain"}, 0, false, 0, {"unload"}},
        {"no snd_pcm_close", "libfake.so", {"snd_pcm_close"}, 0, false, 0, {"unload"}},
        {"the device does not open", "libfake.so", {}, -2, false, 0, {"silence errors", "open default 0 0", "unload"}},
        {"open gives no handle", "libfake.so", {}, 0, true, 0, {"silence errors", "open default 0 0", "unload"}},
        {"parameters refused", "libfake.so", {}, 0, false, -22,
         {"silence errors", "open default 0 0", "set_params", "close", "unload"}},
    };
    for (const Case& c : cases) {
        fake = {};
        fake.missing = c.missing;
        fake.open_result = c.open_result;
        fake.null_handle = c.null_handle;
        fake.set_params_result = c.set_params_result;
        EXPECT_EQ(alsa::open(FAKE_LOADER, c.library), nullptr) << c.name;
        EXPECT_EQ(fake.calls, c.calls) << c.name;
        // The look-up stops at the first missing entry point.
        if (!c.missing.empty()) {
            EXPECT_EQ(fake.lookups.back(), *c.missing.begin()) << c.name;
        }
    }
}

// A period is offered until it is used up, each time from the first frame not yet taken. Errors go
// to recover, and only a failed recovery makes write return false.
TEST(AlsaPcm, WriteContinuesRecoversAndStops) {
    struct Case {
        std::string name;
        std::size_t frames;
        // What successive snd_pcm_writei calls return.
        std::deque<long> results;
        int recover_result;
        bool ok;
        // Where each call started, in frames from the beginning of the period.
        std::vector<std::size_t> offsets;
        std::vector<int> recovered;
    };
    // In the short write 300 + 700 + 24 = 1024, so the calls start at 0, 300 and 1000. In the
    // recovered one 200 frames are taken, the error leaves the position at 200, and the retry from
    // there takes the other 824.
    const Case cases[] = {
        {"a whole period at once", 1024, {}, 0, true, {0}, {}},
        {"a short write is continued", 1024, {300, 700, 24}, 0, true, {0, 300, 1000}, {}},
        {"a write of 0 frames ends the period", 1024, {100, 0}, 0, true, {0, 100}, {}},
        {"an error is recovered and the write retried", 1024, {200, -32, 824}, 0, true, {0, 200, 200}, {-32}},
        {"two errors in a row", 1024, {-32, -86, 1024}, 0, true, {0, 0, 0}, {-32, -86}},
        {"a failed recovery ends the output", 1024, {-77}, -77, false, {0}, {-77}},
        {"no frames, no call", 0, {}, 0, true, {}, {}},
    };
    for (const Case& c : cases) {
        // The stream of the previous case was closed at the end of its pass, so its drain and
        // close calls are wiped here.
        fake = {};
        auto pcm = alsa::open(FAKE_LOADER, "libfake.so");
        ASSERT_NE(pcm, nullptr);
        const std::vector<std::int16_t> period(c.frames, 3);
        fake.period = period.data();
        // Set after opening, which makes no writes and so uses none of the script.
        fake.writei_results = c.results;
        fake.recover_result = c.recover_result;
        EXPECT_EQ(pcm->write(period), c.ok) << c.name;
        EXPECT_EQ(fake.write_offsets, c.offsets) << c.name;
        EXPECT_EQ(fake.recovered, c.recovered) << c.name;
        // Only the recover calls matter here; the opening's calls are in the same list. The
        // argument 1 asks ALSA to recover without printing.
        for (const std::string& call : fake.calls) {
            if (call.starts_with("recover")) {
                EXPECT_EQ(call, "recover silent 1") << c.name;
            }
        }
    }
}

TEST(AlsaPcm, TheRealLibraryPlaysIntoANullDevice) {
    // Set up before opening, because ALSA finds its configuration through the environment.
    // Declared first, it also outlives the stream.
    const fixtures::AlsaConfig config("pcm.!default { type null }\n");
    auto pcm = alsa::open();
    ASSERT_NE(pcm, nullptr);
    const std::vector<std::int16_t> period(1024, 100);
    EXPECT_TRUE(pcm->write(period));
    EXPECT_TRUE(pcm->write(period));
    pcm.reset();
    // The system loader reports a library that cannot be found as no output too.
    EXPECT_EQ(alsa::open(alsa::system_loader(), "libasound-missing.so.2"), nullptr);
}

TEST(AlsaPcm, TheRealLibraryFailsSilentlyWithoutADevice) {
    // A default device on a card that is not there: the library would explain that on stderr.
    const fixtures::AlsaConfig config("pcm.!default { type hw; card 37 }\n");
    const auto log = config.dir() / "stderr.txt";
    // Text buffered earlier must go to the real stderr and not into the log, which is expected to
    // be empty.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Checked while descriptor 2 is still untouched, so leaving early does not lose stderr.
    ASSERT_GE(file, 0);
    // Redirected at the descriptor, which catches what the library prints by whatever route.
    dup2(file, 2);
    // Only the result is kept, so the expectations can wait until stderr is restored.
    const bool opened = alsa::open() != nullptr;
    // Pushes anything still buffered into the log before the descriptor is switched back.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    EXPECT_FALSE(opened);
    EXPECT_EQ(std::filesystem::file_size(log), 0u) << "the failure printed something";
}

}  // namespace
}  // namespace vornakel
