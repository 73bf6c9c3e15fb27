/*
 * Tests the framed message stream over real loopback sockets, where a frame is a four-byte
 * little-endian length followed by the encoded body. transport_pair joins two transports for whole
 * messages; raw_pair leaves one end bare, so a test can write cut, oversized or unfinished frames
 * by hand. The byte count still waiting in the socket, read with buffered, shows how much a call
 * consumed. Delivery is not instant even on loopback, so tests that expect try_recv to see data
 * first wait for the bytes or poll in a loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "fixtures/loopback.hpp"
#include "fixtures/net_wire.hpp"
#include "net.hpp"
#include "samples.hpp"

namespace vornakel::net {
namespace {

using namespace std::chrono_literals;

// Two transports over one loopback stream.
std::pair<TcpTransport, TcpTransport> transport_pair(std::chrono::nanoseconds timeout = 10s) {
    fixtures::TcpPair p = fixtures::loopback_tcp_pair();
    auto a = TcpTransport::open(std::move(p.client), timeout);
    auto b = TcpTransport::open(std::move(p.server), timeout);
    // Aborts because a fatal ASSERT returns no value and so cannot be used in a function with a
    // result.
    if (!a || !b) std::abort();
    return {std::move(*a), std::move(*b)};
}

// A transport and the bare far end of its stream.
struct RawEnd {
    TcpTransport transport;
    UniqueFd peer;  // writes raw bytes at the transport
};
RawEnd raw_pair(std::chrono::nanoseconds timeout = 10s) {
    fixtures::TcpPair p = fixtures::loopback_tcp_pair();
    auto t = TcpTransport::open(std::move(p.server), timeout);
    if (!t) std::abort();
    return {std::move(*t), std::move(p.client)};
}

void write_raw(int fd, ByteSpan bytes) {
    // MSG_NOSIGNAL turns a write to a closed stream into an error instead of SIGPIPE. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// FIONREAD counts the unread bytes without taking them, so it can be called between reads.
int buffered(int fd) {
    int n = -1;
    EXPECT_EQ(::ioctl(fd, FIONREAD, &n), 0);
    return n;
}

// Until the bytes written at the transport are readable on its side.
void wait_buffered(int fd, int n) {
    for (int i = 0; i < 2000 && buffered(fd) < n; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_GE(buffered(fd), n);
}

TEST(TcpTransport, EveryMessageCrossesTheStreamThroughTheInterface) {
    auto [a, b] = transport_pair();
    Transport& out = a;
    Transport& in = b;
    const auto all = samples::every_msg();
    // Everything is sent before anything is read; that works on one thread because the messages
    // are small enough for the socket buffers.
    for (const Msg& m : all) ASSERT_TRUE(out.send(m)) << m.name();
    for (const Msg& m : all) {
        const auto got = in.recv();
        ASSERT_TRUE(got) << m.name() << ": " << got.error();
        EXPECT_EQ(*got, m);
    }
}

TEST(TcpTransport, OpenSetsNoDelayAndTheTimeOutsAndStreamTimeoutSetsForty) {
    auto [a, b] = transport_pair(1500ms);
    int nodelay = 0;
    socklen_t len = sizeof nodelay;
    ASSERT_EQ(::getsockopt(a.fd(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
    EXPECT_NE(nodelay, 0);
    timeval tv{};
    // getsockopt writes the returned size into len, so it is set anew for the larger struct.
    len = sizeof tv;
    ASSERT_EQ(::getsockopt(a.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, 1);
    EXPECT_EQ(tv.tv_usec, 500'000);
    EXPECT_EQ(a.read_timeout(), 1500ms);

    ASSERT_TRUE(a.stream_timeout());
    EXPECT_EQ(a.read_timeout(), 40s);
    ASSERT_EQ(::getsockopt(a.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, 40);
    EXPECT_EQ(tv.tv_usec, 0);

    // To the kernel a zero SO_RCVTIMEO means waiting forever. Here zero is refused, and the 40 s
    // stay in force.
    const auto zero = a.stream_timeout(0s);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().kind, IoError::Kind::InvalidInput);
    EXPECT_EQ(a.read_timeout(), 40s);
    EXPECT_EQ(TcpTransport::open(UniqueFd{}, 1s).error().kind, IoError::Kind::System);
}

TEST(TcpTransport, FrameLengthsOutsideOneMebibyteAreRefusedBeforeReading) {
    // Zero, one byte above 1 MiB, and the largest length a header can state.
    for (std::uint32_t n : {0u, 1'048'577u, 0xFFFFFFFFu}) {
        RawEnd e = raw_pair();
        ByteWriter w;
        w.u32le(n);
        w.zeros(5);
        write_raw(e.peer.get(), w.data());
        const auto r = e.transport.recv();
        ASSERT_FALSE(r) << n;
        EXPECT_EQ(r.error().kind, IoError::Kind::InvalidData);
        EXPECT_EQ(r.error().text, "bad frame length " + std::to_string(n));
        // Nine bytes were written; five left means only the header was taken.
        EXPECT_EQ(buffered(e.transport.fd()), 5) << "the body was not read";
    }
}

TEST(TcpTransport, AFrameOfExactlyOneMebibyteIsRead) {
    auto [a, b] = transport_pair();
    const Msg full = msg::Resync{3, Bytes(MAX_RESYNC_LOG_BYTES, 0x5A)};
    ASSERT_EQ(full.encode().size(), MAX_FRAME_BYTES);
    std::expected<void, IoError> sent;
    // A 1 MiB frame can exceed the socket buffers, so send may block until b reads. The join comes
    // before the assertions because the thread writes sent, and destroying a joinable thread
    // terminates the program.
    std::thread sender([&] { sent = a.send(full); });
    const auto got = b.recv();
    sender.join();
    ASSERT_TRUE(sent) << sent.error();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, full);
}

TEST(TcpTransport, SendRefusesABodyAboveAFrameAndWritesNothing) {
    auto [a, b] = transport_pair();
    const auto r = a.send(msg::Resync{3, Bytes(MAX_RESYNC_LOG_BYTES + 1)});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Kind::InvalidInput);
    // Had any byte of the refused frame gone out, the next recv would read it as part of a header
    // and not find Bye.
    ASSERT_TRUE(a.send(msg::Bye{}));
    const auto got = b.recv();
    ASSERT_TRUE(got) << got.error();
    EXPECT_TRUE(got->is<msg::Bye>());
}

TEST(TcpTransport, RecvReportsAClosedPeerACutFrameAndABadBody) {
    {
        RawEnd e = raw_pair();
        e.peer = UniqueFd{};
        const auto r = e.transport.recv();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, IoError::Kind::UnexpectedEnd);
        EXPECT_EQ(r.error().text, "peer closed");
    }
    {
        RawEnd e = raw_pair();
        const Bytes frame = fixtures::net_frame(Msg{msg::Sum{1, 2}}.encode());
        // Nine of 19 bytes: the header and five of the 15 it promises.
        write_raw(e.peer.get(), ByteSpan(frame).first(9));
        e.peer = UniqueFd{};
        const auto r = e.transport.recv();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, IoError::Kind::UnexpectedEnd);
    }
    {
        RawEnd e = raw_pair();
        // The frame length is right; the body inside does not decode.
        write_raw(e.peer.get(), fixtures::net_frame(fixtures::net_body(8, Bytes{0})));
        const auto r = e.transport.recv();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, "bad message");
    }
}

TEST(TcpTransport, AHeaderAndThenSilenceEndsAtTheTimeOut) {
    RawEnd e = raw_pair(200ms);
    ByteWriter w;
    // Promises 15 bytes that never come while the peer stays open, so only the time-out can end
    // recv.
    w.u32le(15);
    write_raw(e.peer.get(), w.data());
    const auto r = e.transport.recv();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Kind::System);
    EXPECT_TRUE(r.error().timed_out()) << r.error();
}

TEST(TcpTransport, TryRecvConsumesNothingUntilTheWholeFrameIsBuffered) {
    // A try_recv that wrongly went on to read would wait out this time-out and fail.
    RawEnd e = raw_pair(1s);
    const int fd = e.transport.fd();
    auto none = e.transport.try_recv();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    const Bytes frame = fixtures::net_frame(Msg{msg::Sum{7, 8}}.encode());
    write_raw(e.peer.get(), ByteSpan(frame).first(3));
    wait_buffered(fd, 3);
    // Twice, to show that the first call left the partial header in place.
    for (int i = 0; i < 2; ++i) {
        const auto r = e.transport.try_recv();
        ASSERT_TRUE(r) << r.error();
        EXPECT_FALSE(r->has_value());
        EXPECT_EQ(buffered(fd), 3);
    }
    // The header whole and as many bytes buffered as the body holds, two of them short of it.
    ASSERT_EQ(frame.size(), 19u);
    // This makes 17 bytes: the header and 13 of 15 body bytes. Comparing 17 with the body length
    // alone would pass and then block in the read, so the check has to count the header too.
    write_raw(e.peer.get(), ByteSpan(frame).subspan(3, 14));
    wait_buffered(fd, 17);
    const auto half = e.transport.try_recv();
    ASSERT_TRUE(half) << half.error();
    EXPECT_FALSE(half->has_value());
    EXPECT_EQ(buffered(fd), 17);

    write_raw(e.peer.get(), ByteSpan(frame).subspan(17));
    wait_buffered(fd, static_cast<int>(frame.size()));
    const auto whole = e.transport.try_recv();
    ASSERT_TRUE(whole) << whole.error();
    ASSERT_TRUE(whole->has_value());
    EXPECT_EQ(**whole, (Msg{msg::Sum{7, 8}}));
    EXPECT_EQ(buffered(fd), 0);
    // The stream stays blocking for recv.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
}

TEST(TcpTransport, TryRecvReportsABadLengthAndAClosedPeer) {
    {
        RawEnd e = raw_pair();
        ByteWriter w;
        w.u32le(0);
        write_raw(e.peer.get(), w.data());
        wait_buffered(e.transport.fd(), 4);
        const auto r = e.transport.try_recv();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, "bad frame length 0");
    }
    {
        RawEnd e = raw_pair();
        write_raw(e.peer.get(), fixtures::net_frame(Msg{msg::Bye{}}.encode()));
        e.peer = UniqueFd{};
        // What was sent before the close still arrives, then the close.
        std::expected<std::optional<Msg>, IoError> r;
        // The frame may need a moment to arrive, and until then the result is an empty optional.
        for (int i = 0; i < 2000; ++i) {
            r = e.transport.try_recv();
            if (!r || r->has_value()) break;
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(r && r->has_value());
        EXPECT_TRUE((*r)->is<msg::Bye>());
        const auto closed = e.transport.try_recv();
        ASSERT_FALSE(closed);
        EXPECT_EQ(closed.error().kind, IoError::Kind::UnexpectedEnd);
        EXPECT_EQ(closed.error().text, "peer closed");
    }
    {
        // A peer gone inside a frame cannot complete it.
        RawEnd e = raw_pair();
        // Two of the four header bytes. If the result stayed empty after the close had arrived, a
        // caller would poll forever, so it must turn into an error.
        write_raw(e.peer.get(), Bytes{15, 0});
        e.peer = UniqueFd{};
        std::expected<std::optional<Msg>, IoError> r;
        for (int i = 0; i < 2000 && r; ++i) {
            r = e.transport.try_recv();
            if (r) std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, IoError::Kind::UnexpectedEnd);
    }
}

TEST(TcpTransport, SendingToAClosedPeerFailsWithoutASignal) {
    auto [a, b] = transport_pair();
    { TcpTransport gone = std::move(b); }
    std::expected<void, IoError> r;
    // The first writes may still be accepted before the reset arrives.
    for (int i = 0; i < 100 && r; ++i) {
        r = a.send(msg::Sum{1, 2});
        if (r) std::this_thread::sleep_for(2ms);
    }
    ASSERT_FALSE(r);
    // A SIGPIPE would have ended the process before this line.
    EXPECT_EQ(r.error().kind, IoError::Kind::System);
}

}  // namespace
}  // namespace vornakel::net
