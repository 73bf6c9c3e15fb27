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

// A host and two clients in three processes: the host prints its port first, then the clients
// start with "PORT" in their arguments replaced by it. Their ends once all three have finished.
struct Three {
    Child host, a, b;
};
Three run_three(const std::string& host_args, const std::string& a_args, const std::string& b_args) {
    Three r;
    r.host = start(host_args);
    if (!r.host.out) return r;
    const std::string first = read_line(r.host);
    EXPECT_TRUE(first.starts_with("port ")) << first;
    const std::string port = first.substr(5, first.find('\n') - 5);
    const auto with_port = [&](std::string args) { return args.replace(args.find("PORT"), 4, port); };
    r.a = start(with_port(a_args));
    r.b = start(with_port(b_args));
    if (r.a.out) finish(r.a);
    if (r.b.out) finish(r.b);
    finish(r.host);
    return r;
}

// 500 turns of scripted actions over loopback.
TEST(LanPeer, OneHostAndTwoClientProcessesEndWithOneHash) {
    ASSERT_TRUE(std::filesystem::exists(LAN_PEER)) << LAN_PEER;
    const Three r = run_three("host 2 500", "join PORT 500", "join PORT 500");
    EXPECT_EQ(r.host.status, 0);
    EXPECT_EQ(r.a.status, 0);
    EXPECT_EQ(r.b.status, 0);
    ASSERT_TRUE(r.host.text.starts_with("hash ")) << r.host.text;
    EXPECT_EQ(r.host.text.size(), 5u + 16u + 1u);
    EXPECT_EQ(r.a.text, r.host.text);
    EXPECT_EQ(r.b.text, r.host.text);
}

// The same through the App's hosted lobby, LAN join and match driver; the second client's
// connection breaks at turn 40 and it comes back through rejoin and resync.
TEST(LanPeer, ThreeAppPeersWithACutClientEndWithOneHash) {
    ASSERT_TRUE(std::filesystem::exists(LAN_PEER)) << LAN_PEER;
    const Three r = run_three("app-host 2 120", "app-join PORT 120", "app-join PORT 120 40");
    EXPECT_EQ(r.host.status, 0);
    EXPECT_EQ(r.a.status, 0);
    EXPECT_EQ(r.b.status, 0);
    ASSERT_TRUE(r.host.text.starts_with("hash ")) << r.host.text;
    EXPECT_EQ(r.a.text, r.host.text);
    EXPECT_EQ(r.b.text, "reconnected\n" + r.host.text);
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
