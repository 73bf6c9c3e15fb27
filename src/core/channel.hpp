// Cross-thread hand-over: a multi-producer, multi-consumer channel (bounded, or unbounded so that a
// send never blocks), sender and receiver handles that close it when their side is gone, and a
// shared stop flag. The main thread uses the non-blocking calls only; workers may block.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vornakel {

// The capacity of a channel whose sends never wait.
inline constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

template <typename T>
class Channel {
public:
    explicit Channel(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // Blocks while the channel is full; false once it is closed (the value is dropped).
    bool send(T value) {
        std::unique_lock lock(mutex_);
        not_full_.wait(lock, [&] { return closed_ || queue_.size() < capacity_; });
        if (closed_)
            return false;
        queue_.push_back(std::move(value));
        not_empty_.notify_one();
        return true;
    }

    // False when full or closed.
    bool try_send(T value) {
        std::lock_guard lock(mutex_);
        if (closed_ || queue_.size() >= capacity_)
            return false;
        queue_.push_back(std::move(value));
        not_empty_.notify_one();
        return true;
    }

    // Blocks until a value arrives; empty once the channel is closed and drained.
    std::optional<T> recv() {
        std::unique_lock lock(mutex_);
        not_empty_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    template <typename Rep, typename Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mutex_);
        not_empty_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    std::optional<T> try_recv() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }

    // Wakes every waiter; values already queued can still be received.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        not_empty_.notify_all();
        not_full_.notify_all();
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::optional<T> pop_locked() {
        if (queue_.empty())
            return std::nullopt;
        T v = std::move(queue_.front());
        queue_.pop_front();
        not_full_.notify_one();
        return v;
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable not_empty_;
    std::condition_variable not_full_;
    std::deque<T> queue_;
    bool closed_ = false;
};

template <typename T>
class Sender;
template <typename T>
class Receiver;

// A new channel of `capacity` with its two ends.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = UNBOUNDED);

// The sending side of a channel. Copies share one link: when the last copy is gone the channel
// closes, so the receiver drains what is queued and then sees the end.
template <typename T>
class Sender {
public:
    // False once the receiver is gone; the value is dropped.
    bool send(T value) const { return link_->channel->send(std::move(value)); }
    bool try_send(T value) const { return link_->channel->try_send(std::move(value)); }
    // The receiver is gone (this sender keeps the channel open otherwise).
    bool receiver_gone() const { return link_->channel->closed(); }

private:
    struct Link {
        std::shared_ptr<Channel<T>> channel;
        explicit Link(std::shared_ptr<Channel<T>> c) : channel(std::move(c)) {}
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;
        ~Link() { channel->close(); }
    };
    explicit Sender(std::shared_ptr<Channel<T>> channel) : link_(std::make_shared<Link>(std::move(channel))) {}
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t capacity);

    std::shared_ptr<Link> link_;
};

// The receiving side of a channel; one owner. Dropping it closes the channel, so later sends fail
// instead of queueing for nobody.
template <typename T>
class Receiver {
public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { release(); }

    // Blocks until a value arrives; empty once every sender is gone and the queue is drained.
    std::optional<T> recv() const { return channel_->recv(); }
    std::optional<T> try_recv() const { return channel_->try_recv(); }
    template <typename Rep, typename Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) const {
        return channel_->recv_for(timeout);
    }
    // Every sender is gone (values may still be queued).
    bool senders_gone() const { return channel_->closed(); }

private:
    explicit Receiver(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
    void release() {
        if (channel_)
            channel_->close();
        channel_.reset();
    }
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t capacity);

    std::shared_ptr<Channel<T>> channel_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
    auto channel = std::make_shared<Channel<T>>(capacity);
    return {Sender<T>(channel), Receiver<T>(channel)};
}

// A flag shared by the thread that asks a worker to stop and the worker that polls it.
class StopFlag {
public:
    StopFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void request_stop() const { flag_->store(true, std::memory_order_release); }
    bool stop_requested() const { return flag_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace vornakel
