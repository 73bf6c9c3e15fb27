// What receiving takes from the heap: this file's counting operator new serves all of test_net.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "fixtures/counting_new.hpp"
#include "fixtures/loopback.hpp"
#include "fixtures/net_wire.hpp"
#include "net.hpp"

namespace vornakel::net {
namespace {

using fixtures::largest_request;
using fixtures::request_count;
using fixtures::requested_bytes;

TEST(TcpTransportAlloc, RecvTakesOneAllocationOfTheFrameLength) {
    fixtures::TcpPair p = fixtures::loopback_tcp_pair();
    auto t = TcpTransport::open(std::move(p.server));
    ASSERT_TRUE(t);
    // Both frames go out in one send, so the transport has to split them by length. Sum comes
    // first, matching the order 15, 3 of the body sizes below.
    const Bytes frames = [] {
        Bytes b = fixtures::net_frame(Msg{msg::Sum{1, 2}}.encode());
        const Bytes bye = fixtures::net_frame(Msg{msg::Bye{}}.encode());
        b.insert(b.end(), bye.begin(), bye.end());
        return b;
    }();
    ASSERT_EQ(::send(p.client.get(), frames.data(), frames.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frames.size()));

    for (std::size_t body : {15u, 3u}) {
        // The counters are reset just before recv and copied just after it, because the gtest
        // macros may allocate too and the counting operator new serves the whole binary.
        request_count = 0;
        requested_bytes = 0;
        largest_request = 0;
        const auto m = t->recv();
        const std::size_t count = request_count, bytes = requested_bytes;
        ASSERT_TRUE(m) << m.error();
        EXPECT_EQ(count, 1u) << body;
        EXPECT_EQ(bytes, body);
    }
}

TEST(TcpTransportAlloc, AClaimedFrameAboveTheLimitTakesNothing) {
    fixtures::TcpPair p = fixtures::loopback_tcp_pair();
    auto t = TcpTransport::open(std::move(p.server));
    ASSERT_TRUE(t);
    // Read little-endian, this claims 2,147,483,647 bytes. No body follows, so recv has to refuse
    // on the header alone.
    const Bytes header{0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_EQ(::send(p.client.get(), header.data(), header.size(), MSG_NOSIGNAL), 4);
    largest_request = 0;
    const auto m = t->recv();
    const std::size_t largest = largest_request;
    ASSERT_FALSE(m);
    // Only the largest single request is bounded, so small ones made on the way to the error do
    // not matter.
    EXPECT_LT(largest, 1024u);
}

TEST(MsgDecodeAlloc, ActCountsAreBoundedByTheBytesLeftBeforeAnythingIsReserved) {
    // 4,096 acts claimed by a Turn and by each of 8 Bundle peers, with room for three.
    ByteWriter turn;
    // Three acts of three bytes leave 9 bytes after a count of 4,096. The count must be checked
    // against those bytes before it is used as a size to reserve.
    turn.u32le(1);
    turn.u32le(4096);
    for (int i = 0; i < 3; ++i) turn.bytes(Bytes{20, 1, 2});
    ByteWriter bundle;
    bundle.u32le(1);
    bundle.u32le(8);
    bundle.u32le(4096);
    for (int i = 0; i < 3; ++i) bundle.bytes(Bytes{20, 1, 2});
    for (const Bytes& body : {fixtures::net_body(3, turn.data()), fixtures::net_body(4, bundle.data())}) {
        largest_request = 0;
        const auto m = Msg::decode(body);
        const std::size_t largest = largest_request;
        ASSERT_FALSE(m);
        // Reserving for the claim would take 4,096 actions, over 100 KiB.
        EXPECT_LT(largest, 1024u);
    }
}

}  // namespace
}  // namespace vornakel::net
