#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "render.hpp"

namespace vornakel::render {

unsigned available_threads() {
    // The affinity mask is what this process may actually run on.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : hw;
}

BandPlan plan_bands(std::size_t len, std::size_t row_len, unsigned threads) {
    BandPlan plan;
    plan.rows = len / std::max<std::size_t>(row_len, 1);
    const std::size_t t = std::clamp<unsigned>(threads, 1, MAX_BAND_THREADS);
    plan.bands = std::min(plan.rows / MIN_BAND_ROWS, t);
    plan.band_rows = plan.bands <= 1 ? plan.rows : (plan.rows + plan.bands - 1) / plan.bands;
    return plan;
}

namespace {

// Band threads get 2 MiB stacks: ample for a pixel loop, and a pool of them is cheap to keep.
constexpr std::size_t BAND_STACK_BYTES = std::size_t{2} << 20;
// How long a waiting side spins before it sleeps: a frame's passes come close together.
constexpr int SPIN_ROUNDS = 2000;

struct BandTask {
    std::size_t index = 0;
    std::span<std::uint32_t> band;
    const BandPlan* plan = nullptr;
    const BandFn* fn = nullptr;
    std::exception_ptr failure;
};

void run_band(BandTask& t) {
    try {
        (*t.fn)(t.index * t.plan->band_rows, t.band);
    } catch (...) {
        t.failure = std::current_exception();
    }
}

// Set on the pool's own threads: a band function that starts a pass of its own runs it inline.
thread_local bool on_band_thread = false;

// The band workers, started on first use and kept for the program's life: as many workers as a
// pass has bands are woken, and they take its bands in turn while the caller waits. Each worker
// is woken through its own word, so a pass wakes only the workers it needs and no worker takes
// a lock on the way. One pass at a time; the program's end stops and joins them.
class BandPool {
public:
    ~BandPool() {
        stopping_.store(true);
        for (unsigned k = 0; k < started_; ++k) go_[k].word.fetch_add(1);
        {
            std::lock_guard lock(mutex_);
        }
        wake_.notify_all();
        for (unsigned k = 0; k < started_; ++k) pthread_join(threads_[k], nullptr);
    }

    // Runs tasks[0 .. count) and returns once all are done. The workers take the bands one by
    // one, so a worker the scheduler keeps waiting holds up no band another worker is free for;
    // the caller takes bands too only when fewer workers than bands could be started.
    void run(std::array<BandTask, MAX_BAND_THREADS>& tasks, std::size_t count) {
        if (count == 0) return;
        std::lock_guard pass(pass_mutex_);
        const unsigned workers = start_workers(static_cast<unsigned>(count));
        pass_ += 1;
        tasks_ = &tasks;
        remaining_.store(static_cast<unsigned>(count), std::memory_order_relaxed);
        claim_.store(claim_word(pass_, count, 0), std::memory_order_release);
        for (unsigned k = 0; k < workers; ++k) go_[k].word.store(pass_);  // seq_cst: see below
        // A worker that went to sleep before its word changed is woken; one that checks its
        // word after this load sees the change.
        if (sleepers_.load() != 0) {
            {
                std::lock_guard lock(mutex_);
            }
            wake_.notify_all();
        }
        if (workers < count) {
            // Bands drawn here start no pass of their own, as this thread holds the pass.
            on_band_thread = true;
            take_bands(pass_);
            on_band_thread = false;
        }
        for (int spin = 0; spin < SPIN_ROUNDS && remaining_.load(std::memory_order_acquire) != 0; ++spin) {
            cpu_relax();
        }
        if (remaining_.load(std::memory_order_acquire) != 0) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return remaining_.load(std::memory_order_acquire) == 0; });
        }
    }

private:
    static void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // The pass, its band count and the next band to take, in one word that the takers change
    // only while it still names their pass.
    static std::uint64_t claim_word(std::uint64_t pass, std::size_t count, std::size_t next) {
        return pass << 16 | std::uint64_t{count} << 8 | next;
    }

    // Draws bands of `pass` until none is left to take. A band taken is one the caller still
    // waits for, so the tasks stay in place until it is counted done.
    void take_bands(std::uint64_t pass) {
        std::uint64_t c = claim_.load(std::memory_order_acquire);
        while ((c >> 16) == (pass & (~std::uint64_t{0} >> 16)) && (c & 0xFF) < ((c >> 8) & 0xFF)) {
            if (!claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
                continue;
            }
            run_band((*tasks_)[c & 0xFF]);
            if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard lock(mutex_);
                done_.notify_one();
            }
            c = claim_.load(std::memory_order_acquire);
        }
    }

    // Starts workers until `want` run; returns how many there are.
    unsigned start_workers(unsigned want) {
        while (started_ < want && !failed_) {
            pthread_attr_t attr;
            const bool have_attr = pthread_attr_init(&attr) == 0;
            if (have_attr) pthread_attr_setstacksize(&attr, BAND_STACK_BYTES);
            // A worker waits for the passes after this one: the word it starts from is taken
            // here, before the pass that needs it is announced.
            slots_[started_] = Slot{this, started_, go_[started_].word.load()};
            const bool ok = pthread_create(&threads_[started_], have_attr ? &attr : nullptr, worker_main,
                                           &slots_[started_]) == 0;
            if (have_attr) pthread_attr_destroy(&attr);
            if (!ok) {
                failed_ = true;  // no thread to be had: the bands still get drawn, on the caller
                break;
            }
            char name[16];
            std::snprintf(name, sizeof name, "vk-band-%u", started_);
            pthread_setname_np(threads_[started_], name);
            ++started_;
        }
        return std::min(started_, want);
    }

    struct Slot {
        BandPool* pool = nullptr;
        unsigned k = 0;
        std::uint64_t start_word = 0;
    };

    static void* worker_main(void* arg) {
        const Slot& slot = *static_cast<Slot*>(arg);
        on_band_thread = true;
        slot.pool->work(slot.k, slot.start_word);
        return nullptr;
    }

    void work(unsigned k, std::uint64_t seen) {
        std::atomic<std::uint64_t>& word = go_[k].word;
        for (;;) {
            // A short spin catches the next pass of the same frame without a sleep.
            for (int spin = 0; spin < SPIN_ROUNDS && word.load(std::memory_order_acquire) == seen; ++spin) {
                cpu_relax();
            }
            if (word.load() == seen) {
                std::unique_lock lock(mutex_);
                sleepers_.fetch_add(1);
                wake_.wait(lock, [&] { return word.load() != seen; });
                sleepers_.fetch_sub(1);
            }
            seen = word.load();
            if (stopping_.load()) return;
            // The word holds the pass it was woken for; a pass already over leaves nothing to take.
            take_bands(seen);
        }
    }

    // One cache line per worker's word, so that waking one does not disturb the others' spins.
    struct alignas(64) Word {
        std::atomic<std::uint64_t> word{0};
    };

    std::mutex pass_mutex_;  // one pass at a time
    std::mutex mutex_;       // the sleeps only
    std::condition_variable wake_, done_;
    std::array<Word, MAX_BAND_THREADS> go_{};
    std::atomic<unsigned> sleepers_{0};
    std::atomic<unsigned> remaining_{0};  // bands of the pass not yet done
    std::atomic<std::uint64_t> claim_{0};
    std::uint64_t pass_ = 0;  // passes run, under pass_mutex_
    std::atomic<bool> stopping_{false};
    std::array<BandTask, MAX_BAND_THREADS>* tasks_ = nullptr;
    bool failed_ = false;
    unsigned started_ = 0;
    std::array<pthread_t, MAX_BAND_THREADS> threads_{};
    std::array<Slot, MAX_BAND_THREADS> slots_{};
};

BandPool& band_pool() {
    static BandPool pool;
    return pool;
}

}  // namespace

void par_bands_on(unsigned threads, std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn) {
    const BandPlan plan = plan_bands(pixels.size(), row_len, threads);
    if (plan.bands <= 1) {
        fn(0, pixels);
        return;
    }
    // A row length of 0 counts as 1, as in the row count.
    const std::size_t piece_len = plan.band_rows * std::max<std::size_t>(row_len, 1);
    std::array<BandTask, MAX_BAND_THREADS> tasks{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < plan.bands; ++i) {
        if (i * plan.band_rows >= plan.rows)
            break;
        const std::size_t start = i * piece_len;
        // The last piece takes what is left, pixels past the last whole row included.
        const bool last = (i + 1) * plan.band_rows >= plan.rows || i + 1 == plan.bands;
        tasks[i] = BandTask{i, last ? pixels.subspan(start) : pixels.subspan(start, piece_len), &plan, &fn, {}};
        count = i + 1;
    }
    if (on_band_thread) {
        for (std::size_t i = 0; i < count; ++i) run_band(tasks[i]);
    } else {
        band_pool().run(tasks, count);
    }
    // Every band is done before any failure is passed on.
    for (const BandTask& t : tasks)
        if (t.failure)
            std::rethrow_exception(t.failure);
}

void par_bands(std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn) {
    par_bands_on(available_threads(), pixels, row_len, fn);
}

}  // namespace vornakel::render
