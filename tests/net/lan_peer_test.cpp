#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace {

const std::string LAN_PEER = (std::filesystem::path(VK_BINARY_DIR) / "tests" / "fixtures" / "lan-peer").string();

struct Child {
    FILE* out = nullptr;
    std::string text;
    int status = -1;
};

Child start(const std::string& args) {
    Child c;
    c.out = ::popen(("'" + LAN_PEER + "' " + args).c_str(), "r");
    return c;
}

std::string read_line(Child& c) {
    char buf[256];
    if (!std::fgets(buf, sizeof buf, c.out)) return {};
    return buf;
}

void finish(Child& c) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, c.out)) c.text += buf;
    const int st = ::pclose(c.out);
    c.out = nullptr;
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A host and two clients in three processes, 500 turns of scripted actions over loopback.
TEST(LanPeer, OneHostAndTwoClientProcessesEndWithOneHash) {
    ASSERT_TRUE(std::filesystem::exists(LAN_PEER)) << LAN_PEER;
    Child host = start("host 2 500");
    ASSERT_NE(host.out, nullptr);
    const std::string first = read_line(host);
    ASSERT_TRUE(first.starts_with("port ")) << first;
    const std::string port = first.substr(5, first.find('\n') - 5);
    Child a = start("join " + port + " 500");
    Child b = start("join " + port + " 500");
    ASSERT_NE(a.out, nullptr);
    ASSERT_NE(b.out, nullptr);
    finish(a);
    finish(b);
    finish(host);
    EXPECT_EQ(host.status, 0);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    ASSERT_TRUE(host.text.starts_with("hash ")) << host.text;
    EXPECT_EQ(host.text.size(), 5u + 16u + 1u);
    EXPECT_EQ(a.text, host.text);
    EXPECT_EQ(b.text, host.text);
}

// The same through the App's hosted lobby, LAN join and match driver; the second client's
// connection breaks at turn 40 and it comes back through rejoin and resync.
TEST(LanPeer, ThreeAppPeersWithACutClientEndWithOneHash) {
    ASSERT_TRUE(std::filesystem::exists(LAN_PEER)) << LAN_PEER;
    Child host = start("app-host 2 120");
    ASSERT_NE(host.out, nullptr);
    const std::string first = read_line(host);
    ASSERT_TRUE(first.starts_with("port ")) << first;
    const std::string port = first.substr(5, first.find('\n') - 5);
    Child a = start("app-join " + port + " 120");
    Child b = start("app-join " + port + " 120 40");
    ASSERT_NE(a.out, nullptr);
    ASSERT_NE(b.out, nullptr);
    finish(a);
    finish(b);
    finish(host);
    EXPECT_EQ(host.status, 0);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    ASSERT_TRUE(host.text.starts_with("hash ")) << host.text;
    EXPECT_EQ(a.text, host.text);
    EXPECT_EQ(b.text, "reconnected\n" + host.text);
}

TEST(LanPeer, ABadCommandLineIsRefused) {
    for (const char* args : {"", "host 0 5", "host 2 x", "join 0 5", "serve 1 1", "app-join 5 10 10", "app-host 0 3"}) {
        Child c = start(std::string(args) + " 2>/dev/null");
        ASSERT_NE(c.out, nullptr);
        finish(c);
        EXPECT_EQ(c.status, 2) << args;
        EXPECT_TRUE(c.text.empty()) << args;
    }
}

}  // namespace
