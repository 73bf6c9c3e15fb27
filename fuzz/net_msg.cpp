// Fuzzes the LAN message body decoder: a refusal is always the one "bad message"; an accepted
// message has a debug text, re-encodes to no more bytes than it came from and decodes again to
// itself (a chat text read lossily to a prefix of what it became).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const ByteSpan body(data, size);
    const auto m = net::Msg::decode(body);
    if (!m) {
        if (m.error().kind != net::IoError::Kind::InvalidData || m.error().text != "bad message") std::abort();
        return 0;
    }
    if (m->debug().empty() || !m->debug().starts_with(m->name())) std::abort();
    const Bytes again = m->encode();
    const auto back = net::Msg::decode(again);
    if (!back) std::abort();
    if (const auto* chat = m->get<net::msg::Chat>()) {
        const auto* chat_back = back->get<net::msg::Chat>();
        if (!chat_back || chat_back->from != chat->from || !chat->text.starts_with(chat_back->text)) std::abort();
        return 0;
    }
    // Not always the same bytes: an action's bool reads any non-zero byte as true, the lobby and
    // setup readers ignore the peer byte of a slot without a human.
    if (!(*back == *m) || again.size() > size) std::abort();
    return 0;
}
