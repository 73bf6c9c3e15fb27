// The channel's sender and receiver handles: the last sender gone ends the receiver's stream, the
// receiver gone fails the sends, and an unbounded channel never makes a sender wait.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "core/channel.hpp"

namespace vornakel {
namespace {

TEST(ChannelHandles, TheStreamEndsWhenTheLastSenderCopyIsGone) {
    auto [tx, rx] = make_channel<int>();
    std::optional<Sender<int>> second = tx;
    {
        const Sender<int> first = std::move(tx);
        EXPECT_TRUE(first.send(1));
        EXPECT_TRUE(second->send(2));
    }
    // One copy is left: the queue is drained, and the stream is still open.
    EXPECT_EQ(rx.recv(), 1);
    EXPECT_EQ(rx.recv(), 2);
    EXPECT_EQ(rx.try_recv(), std::nullopt);
    EXPECT_FALSE(rx.senders_gone());
    EXPECT_TRUE(second->send(3));
    second.reset();
    EXPECT_TRUE(rx.senders_gone());
    EXPECT_EQ(rx.recv(), 3);  // values sent before the end are still delivered
    EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(ChannelHandles, AReceiverWaitingInAnotherThreadSeesTheEnd) {
    auto [tx, rx] = make_channel<int>();
    std::vector<int> got;
    std::thread worker([&, r = std::move(rx)] {
        while (auto v = r.recv())
            got.push_back(*v);
    });
    std::optional<Sender<int>> sender = std::move(tx);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(sender->send(i));
    sender.reset();  // without this the join would never return
    worker.join();
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front(), 0);
    EXPECT_EQ(got.back(), 99);
}

TEST(ChannelHandles, SendsFailOnceTheReceiverIsGone) {
    auto [tx, rx] = make_channel<int>(2);
    EXPECT_TRUE(tx.send(1));
    { const Receiver<int> gone = std::move(rx); }
    EXPECT_FALSE(tx.send(2));
    EXPECT_FALSE(tx.try_send(3));
}

TEST(ChannelHandles, AnUnboundedChannelTakesEverySendAtOnce) {
    auto [tx, rx] = make_channel<int>();
    // Nobody receives: a bounded channel would make the second send wait for ever.
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE(tx.try_send(i)) << i;
    auto [btx, brx] = make_channel<int>(1);
    EXPECT_TRUE(btx.try_send(1));
    EXPECT_FALSE(btx.try_send(2));
    int n = 0;
    while (rx.try_recv())
        ++n;
    EXPECT_EQ(n, 100000);
}

}  // namespace
}  // namespace vornakel
