// The cache under faults: a read fault or a damaged file stops the build with no stamp, a file
// absent from the storage does not; two starts share one folder; files are replaced, never
// rewritten in place; a cache of another build is not taken.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>

#include "fixtures/campaign.hpp"
#include "fixtures/fifo.hpp"
#include "fixtures/sfx.hpp"
#include "helpers.hpp"

using namespace asset_test;
namespace retail = vornakel::retail;
using vornakel::Env;

namespace {

const fx::StoredFile& stored(const Installed& in, std::string_view path) {
    for (const auto& f : in.storage_report.files)
        if (f.path == path)
            return f;
    ADD_FAILURE() << "not stored: " << path;
    return in.storage_report.files.front();
}

fs::path archive_of(const Installed& in, const fx::StoredFile& f) {
    return in.root / "Data/data" / retail::archive_name(f.archive);
}

// Byte k of a single-frame record's payload: record header, BLTE header, mode byte.
std::uint64_t payload_byte(const fx::StoredFile& f, std::uint64_t k) {
    return f.offset + fx::RECORD_HEADER_SIZE + 8 + 1 + k;
}

struct Setup {
    std::expected<fs::path, int> result;
    std::string err;
};

Setup run_setup(const Installed& in) {
    std::ostringstream err;
    auto r = retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err, false);
    return {std::move(r), err.str()};
}

}  // namespace

// A read fault or a damaged record is no absent file: the build stops naming it and leaves no
// stamp, so the next start builds again once the storage reads.
TEST(CacheFaults, AReadFaultOrADamagedFileStopsTheBuildNamingIt) {
    struct Case {
        const char* name;
        fx::BlteForm form;
        bool campaigns;
        // Damages the opened installation; may hand back a pipe that must live for the build.
        std::function<std::unique_ptr<fx::Fifo>(Installed&)> damage;
        std::function<std::string(const Installed&)> error;
    };
    const Case cases[] = {
        {"zlib record damaged", fx::BlteForm::SingleZlib, false,
         [](Installed& in) {
             const auto& f = stored(in, "units.pal");
             fx::flip_byte(archive_of(in, f), f.offset + f.size - 1);  // the stream's checksum
             return nullptr;
         },
         [](const Installed&) { return std::string("I/O error: units.pal: corrupt deflate stream"); }},
        {"raw record damaged", fx::BlteForm::SingleRaw, false,
         [](Installed& in) {
             const auto& f = stored(in, "units.pal");
             fx::flip_byte(archive_of(in, f), payload_byte(f, 3));
             return nullptr;
         },
         [](const Installed& in) {
             const auto& f = stored(in, "units.pal");
             return "bad retail format: units.pal: content of EKey " + fx::key_text(f.ekey) +
                    " does not match its content key " + fx::key_text(f.ckey);
         }},
        {"archive cut short", fx::BlteForm::SingleZlib, false,
         [](Installed& in) {
             const auto& f = stored(in, "units.pal");
             fs::resize_file(archive_of(in, f), f.offset + f.size - 1);
             return nullptr;
         },
         [](const Installed& in) {
             return "I/O error: units.pal: " + archive_of(in, stored(in, "units.pal")).string() +
                    ": failed to fill whole buffer";
         }},
        {"map archive a pipe", fx::BlteForm::SingleZlib, false,
         [](Installed& in) { return std::make_unique<fx::Fifo>(in.root / "Maps/a.qmm"); },
         [](const Installed& in) {
             return "I/O error: " + (in.root / "Maps/a.qmm").string() + ": not a regular file";
         }},
        {"campaign scenario damaged", fx::BlteForm::SingleZlib, true,
         [](Installed& in) {
             const auto& f = stored(in, fx::mission_storage_path("veveda", "veveda01"));
             fx::flip_byte(archive_of(in, f), f.offset + f.size - 1);
             return nullptr;
         },
         [](const Installed&) {
             return "I/O error: " + fx::mission_storage_path("veveda", "veveda01") + ": corrupt deflate stream";
         }},
        // The mission has a title of its own: the catalogue never reads this script, the
        // briefing step does.
        {"briefing script damaged", fx::BlteForm::SingleZlib, true,
         [](Installed& in) {
             const auto& f = stored(in, fx::briefing_storage_path("estt01"));
             fx::flip_byte(archive_of(in, f), f.offset + f.size - 1);
             return nullptr;
         },
         [](const Installed&) {
             return "I/O error: " + fx::briefing_storage_path("estt01") + ": corrupt deflate stream";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::AssetFixtureOptions o;
        o.form = c.form;
        fx::FakeInstall storage;
        if (c.campaigns)
            fx::add_campaign_files(storage);
        Installed in(o, storage);
        ASSERT_TRUE(in.install);
        auto pipe = c.damage(in);
        auto failed = run_setup(in);
        ASSERT_FALSE(failed.result);
        EXPECT_EQ(failed.result.error(), 2);
        EXPECT_TRUE(failed.err.ends_with("cannot materialise retail assets into " + in.cache.string() + ": " +
                                         c.error(in) + "\n"))
            << failed.err;
        EXPECT_FALSE(fs::exists(in.cache / ".complete"));
        if (pipe) {
            EXPECT_FALSE(pipe->reader_blocked());
        }

        // The fault mended, the next start builds and stamps.
        pipe.reset();
        fx::FakeInstall again;
        if (c.campaigns)
            fx::add_campaign_files(again);
        fx::add_asset_files(again, o);
        again.write(in.root);
        auto reopened = vornakel::RetailInstall::open(in.root);
        ASSERT_TRUE(reopened) << reopened.error().message();
        in.install.emplace(std::move(*reopened));
        auto mended = run_setup(in);
        ASSERT_TRUE(mended.result) << mended.err;
        EXPECT_TRUE(retail::cache_is_complete(in.cache, in.install->locale, in.install->build_key));
    }
}

// What the storage holds in a form this reader cannot decode counts as absent: recorded, and
// the build completes.
TEST(CacheFaults, AnEncryptedFileIsRecordedLikeAnAbsentOne) {
    fx::FakeInstall storage;
    storage.add_container("music/title.ogg", fx::blte_single('E', Bytes{1, 2, 3}), 3);
    storage.add("music/trdyroom.ogg", "OggS");
    Installed in({}, storage, false);
    ASSERT_TRUE(in.install);
    auto r = run_setup(in);
    ASSERT_TRUE(r.result) << r.err;
    EXPECT_TRUE(retail::cache_is_complete(in.cache, in.install->locale, in.install->build_key));
    EXPECT_FALSE(fs::exists(in.cache / "music/title.ogg"));
    EXPECT_TRUE(fs::exists(in.cache / "music/trdyroom.ogg"));
    auto report = in.install->materialize(in.dir.path() / "again");
    ASSERT_TRUE(report);
    EXPECT_NE(std::find(report->missing.begin(), report->missing.end(), "music/title.ogg"), report->missing.end());
    EXPECT_EQ(std::find(report->missing.begin(), report->missing.end(), "music/trdyroom.ogg"), report->missing.end());
}

// A file that cannot be written (here: larger than the process may write) stops the build.
TEST(CacheFaults, AFileWriteFailingMidwayStopsTheBuild) {
    fx::AssetFixtureOptions o;
    o.size = [](std::string_view path) -> std::size_t { return path == "music/title.ogg" ? 2u << 20 : 0; };
    Installed in(o);
    ASSERT_TRUE(in.install);
    auto r = [&] {
        const fx::FileSizeLimit limit(1u << 20);
        return run_setup(in);
    }();
    ASSERT_FALSE(r.result);
    EXPECT_TRUE(r.err.ends_with("cannot materialise retail assets into " + in.cache.string() + ": I/O error: " +
                                (in.cache / "music/title.ogg").string() + ": File too large\n"))
        << r.err;
    EXPECT_FALSE(fs::exists(in.cache / ".complete"));
    EXPECT_FALSE(fs::exists(in.cache / "music/title.ogg"));
    EXPECT_FALSE(fs::exists(in.cache / "music/title.ogg.tmp"));
    // Files before it were written; nothing after it.
    EXPECT_TRUE(fs::exists(in.cache / "ui/help_txt.json"));
    EXPECT_FALSE(fs::exists(in.cache / "music/trdyroom.ogg"));
}

// A stale stamp (of another locale) goes before the rebuild: a build that then fails must not
// leave a stamp that another locale takes over half-rewritten files.
TEST(CacheFaults, AStaleStampIsRemovedBeforeTheRebuild) {
    fx::AssetFixtureOptions o;
    o.locale = "dede";
    Installed in(o);
    ASSERT_TRUE(in.install);
    ASSERT_TRUE(run_setup(in).result);
    ASSERT_TRUE(retail::cache_is_complete(in.cache, "dede", in.install->build_key));
    fs::remove_all(in.cache / "music");
    fx::write_file(in.cache / "music", Bytes{'x'});
    in.install->locale = "enus";
    ASSERT_FALSE(run_setup(in).result);
    EXPECT_FALSE(fs::exists(in.cache / ".complete"));
    EXPECT_FALSE(retail::cache_is_complete(in.cache, "dede", in.install->build_key));
}

// "--cache" may name a folder built from another build of the game: its stamp names that build.
TEST(CacheFaults, ACacheOfAnotherBuildIsRebuilt) {
    Installed in;
    ASSERT_TRUE(in.install);
    ASSERT_TRUE(run_setup(in).result);
    const std::string first = in.install->build_key;
    in.install->build_key = "ffeeddccbbaa99887766554433221100";
    fx::write_file(in.cache / "music/title.ogg", Bytes{'o', 'l', 'd'});
    auto again = run_setup(in);
    ASSERT_TRUE(again.result) << again.err;
    EXPECT_NE(again.err.find("retail assets built: "), std::string::npos) << again.err;
    EXPECT_EQ(file_bytes(in.cache / "music/title.ogg"), fx::asset_bytes("music/title.ogg"));
    EXPECT_TRUE(retail::cache_is_complete(in.cache, "enus", in.install->build_key));
    EXPECT_FALSE(retail::cache_is_complete(in.cache, "enus", first));
}

// A rebuild replaces each file by a new one: a start still reading the old file keeps its bytes
// whole instead of seeing it truncated under it.
TEST(CacheFaults, ARebuildReplacesFilesInsteadOfTruncatingThem) {
    Installed in;
    ASSERT_TRUE(in.install);
    ASSERT_TRUE(run_setup(in).result);
    const std::string old(5000, 'o');
    fx::write_file(in.cache / "unit.pal", Bytes(old.begin(), old.end()));
    fs::remove(in.cache / ".complete");
    int fd = ::open((in.cache / "unit.pal").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(run_setup(in).result);
    std::string seen(6000, '\0');
    ssize_t n = ::pread(fd, seen.data(), seen.size(), 0);
    ::close(fd);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, old);
    EXPECT_EQ(file_bytes(in.cache / "unit.pal"), fx::asset_bytes("units.pal"));
}

namespace {

// A text stream two threads may share: one writes, the other looks.
class SharedText : public std::streambuf {
public:
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            std::lock_guard lock(mutex_);
            text_.push_back(static_cast<char>(c));
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

}  // namespace

// Two starts on one folder: the second says that it waits, waits for the first to finish, then
// takes the cache the first built, or builds it itself when the first left no stamp.
TEST(CacheFaults, ASecondStartWaitsForTheFirst) {
    for (bool first_finishes : {true, false}) {
        SCOPED_TRACE(first_finishes ? "first start finishes" : "first start fails");
        Installed in;
        ASSERT_TRUE(in.install);
        fs::create_directories(in.cache);
        // The first start: it holds the folder's lock.
        int first = ::open(in.cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(first, 0);
        ASSERT_EQ(::flock(first, LOCK_EX), 0);

        SharedText text;
        std::ostream err(&text);
        std::optional<std::expected<fs::path, int>> result;
        std::thread second([&] {
            result = retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), err, false);
        });
        const std::string waiting =
            "retail assets: another start is building " + in.cache.string() + "; waiting for it\n";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (text.text().find(waiting) == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Waiting, it has written nothing.
        EXPECT_EQ(text.text(), waiting);
        EXPECT_FALSE(fs::exists(in.cache / "TileSet"));
        if (first_finishes) {
            fx::write_file(in.cache / "marker", Bytes{'m'});
            ASSERT_TRUE(retail::write_cache_stamp(in.cache, in.install->locale, in.install->build_key));
        }
        ::close(first);
        second.join();
        ASSERT_TRUE(result && *result) << text.text();
        if (first_finishes) {
            EXPECT_EQ(text.text(), waiting + "retail assets: " + in.cache.string() + "\n");
            EXPECT_FALSE(fs::exists(in.cache / "TileSet"));
        } else {
            EXPECT_NE(text.text().find("retail assets built: "), std::string::npos) << text.text();
            EXPECT_TRUE(retail::cache_is_complete(in.cache, in.install->locale, in.install->build_key));
        }
    }
}

namespace {

// A progress stream that holds its writer at the first write until opened: a start writing
// its progress stays in the middle of its build, holding the folder's lock.
class HeldText : public std::streambuf {
public:
    // Whether a writer is held here, waiting up to `limit`.
    bool wait_for_writer(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return held_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

protected:
    int overflow(int c) override {
        hold();
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        hold();
        return n;
    }

private:
    void hold() {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};

}  // namespace

// Two real starts: the one that builds keeps the other out until its stamp is written, and the
// other then takes what it built.
TEST(CacheFaults, TwoStartsBuildingTakeTurns) {
    Installed in;
    ASSERT_TRUE(in.install);
    HeldText held;
    std::ostream first_err(&held);
    std::optional<std::expected<fs::path, int>> first_result;
    std::thread first([&] {
        first_result = retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), first_err, false);
    });
    // Its first line of progress comes once it holds the lock.
    if (!held.wait_for_writer(std::chrono::seconds(60))) {
        held.open();
        first.join();
        FAIL() << "the first start wrote no progress";
    }

    SharedText text;
    std::ostream second_err(&text);
    std::optional<std::expected<fs::path, int>> second_result;
    std::thread second([&] {
        second_result = retail::setup_asset_cache(*in.install, in.cache.string(), Env::from({}), second_err, false);
    });
    const std::string waiting =
        "retail assets: another start is building " + in.cache.string() + "; waiting for it\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.text().find(waiting) == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(text.text(), waiting);
    held.open();
    first.join();
    second.join();
    ASSERT_TRUE(first_result && *first_result);
    ASSERT_TRUE(second_result && *second_result) << text.text();
    EXPECT_EQ(text.text(), waiting + "retail assets: " + in.cache.string() + "\n");
    EXPECT_TRUE(retail::cache_is_complete(in.cache, in.install->locale, in.install->build_key));
}

// A sound table refused as too large says so; the build goes on without voices.
TEST(CacheFaults, ARefusedSoundTableIsReported) {
    vornakel::ByteWriter w;
    w.u16le(8192);
    for (int i = 0; i < 8192; ++i)
        w.u16le(2 + 2 * 8192);
    w.bytes(std::string(100000, 'x'));
    w.u8(0);
    fx::FakeInstall storage;
    storage.add("arr/sfxdata.tbl", w.take());
    Installed in({}, storage, false);
    ASSERT_TRUE(in.install);
    auto r = run_setup(in);
    ASSERT_TRUE(r.result) << r.err;
    EXPECT_NE(r.err.find("retail assets: arr/sfxdata.tbl refused (its entries take more than 4194304 bytes of "
                         "text): no voices copied\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(in.cache / "tables/sfxdata.tbl"));
    EXPECT_FALSE(fs::exists(in.cache / "voices"));
}
