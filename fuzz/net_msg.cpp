// Fuzzes the LAN message body decoder: a refusal is always the one "bad message"; an accepted
// message has a debug text and decodes again to itself after re-encoding (a chat text read
// lossily to a prefix of what it became); but for the lobby and setup blocks it re-encodes to the
// very bytes it came from.
#include <cstddef>
#include <cstdint>
#include <algorithm>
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
    if (!(*back == *m)) std::abort();
    // The lobby blob and the game setup readers ignore the peer byte of a slot without a human.
    if (m->is<net::msg::LobbyState>() || m->is<net::msg::Setup>()) return 0;
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    return 0;
}
