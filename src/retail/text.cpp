// Display texts, keys in text form, path normalisation and the small text rules of the storage.
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "core/files.hpp"
#include "core/result.hpp"
#include "retail.hpp"
#include "retail/internal.hpp"

namespace vornakel {

// Turns storage errors into display lines, 16-byte keys into hexadecimal text and back, and gives
// the storage code its helpers for reading files, checking UTF-8 and searching byte blocks.
// Nothing here keeps state between calls. A text file passes from read_bytes through as_text to
// valid_utf8, and a failure on the way comes back as a RetailError whose text starts with the
// path. Lists of keys are split by hex_tokens, which tests each word with parse_key and
// lower-cases it with normalise.
std::string RetailError::message() const {
    switch (kind) {
    case Io:
        return fmt::format("I/O error: {}", text);
    case Missing:
        return fmt::format("missing retail file: {}", text);
    case Bad:
        return fmt::format("bad retail format: {}", text);
    case Unsupported:
        return fmt::format("unsupported retail format: {}", text);
    }
    return text;
}

namespace retail {

namespace detail {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Narrows the view from both ends without copying, so the result points into the caller's text and
// must not outlive it. Text made of spaces alone gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

namespace {

// The UTF-8 sequence at s[i]: its length when valid; otherwise `ok` is false and `len` is the
// length of its longest valid prefix (at least 1), which one U+FFFD replaces.
struct Sequence {
    bool ok;
    std::size_t len;
};

// Needs i < s.size(). The first byte fixes the length and the second byte's range. The bytes E2 82
// at the end of a text give {false, 2}, while E2 28 gives {false, 1}.
Sequence utf8_sequence(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80)
        return {true, 1};
    std::size_t n;
    // The bounds for the second byte are narrowed below: after E0 and F0 they shut out overlong
    // forms, after ED the surrogates, and after F4 values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        return {false, 1};
    }
    // The size test comes first so that b() never reads past the end.
    if (i + 1 >= s.size() || b(i + 1) < lo || b(i + 1) > hi)
        return {false, 1};
    // Here k is also the number of bytes accepted so far, which makes it the length to report when
    // byte k fails.
    for (std::size_t k = 2; k < n; ++k)
        if (i + k >= s.size() || (b(i + k) & 0xC0) != 0x80)
            return {false, k};
    return {true, n};
}

}  // namespace

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        Sequence q = utf8_sequence(s, i);
        if (!q.ok)
            return false;
        i += q.len;
    }
    return true;
}

std::string utf8_lossy(std::string_view s) {
    return decode_utf8_lossy(ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

std::string_view as_text(ByteSpan b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::size_t find_magic(ByteSpan b, std::size_t from) {
    // This form also rejects buffers under four bytes and keeps the subtraction in the memchr
    // length from wrapping.
    while (from + 4 <= b.size()) {
        // Leaving the last three bytes out of the search means a hit has three more bytes behind
        // it. In 10 bytes from 0, the last possible hit is 6 and the check reads up to 9.
        const void* hit = std::memchr(b.data() + from, 'B', b.size() - 3 - from);
        if (!hit)
            break;
        std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - b.data());
        if (b[at + 1] == 'L' && b[at + 2] == 'T' && b[at + 3] == 'E')
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

void prefer_huge_pages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t HUGE = 2u << 20;
    // From two huge pages up, the range holds at least one whole aligned page wherever it begins.
    if (bytes < 2 * HUGE)
        return;
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down, so the advice stays inside the range. A start at 1
    // MiB with 6 MiB of data gives 2 MiB to 6 MiB.
    std::uintptr_t first = (begin + HUGE - 1) & ~(HUGE - 1);
    std::uintptr_t last = (begin + bytes) & ~(HUGE - 1);
    // The result is ignored because this is a hint: if it fails, the memory works as before.
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

RetailError io_error(const std::filesystem::path& path, const std::error_code& ec) {
    return RetailError::io(fmt::format("{}: {}", path.string(), ec.message()));
}

RetailError io_errno(const std::filesystem::path& path, int err) {
    return RetailError::io(fmt::format("{}: {}", path.string(), std::strerror(err)));
}

RetailResult<RegularFile> open_regular(const std::filesystem::path& path) {
    auto file = open_regular_file(path);
    if (!file)
        return std::unexpected(RetailError::io(fmt::format("{}: {}", path.string(), file.error().detail)));
    return std::move(*file);
}

RetailResult<Bytes> read_bytes(const std::filesystem::path& path, std::uint64_t cap) {
    // read_file opens without blocking and takes regular files only: a FIFO or a device found in
    // a storage folder must not stall the open.
    auto file = read_file(path, cap);
    if (!file) {
        // This case gets its own message because the caller's cap belongs in it.
        if (file.error().kind == FileError::Kind::TooLarge)
            return std::unexpected(
                RetailError::io(fmt::format("{} is larger than {} bytes", path.string(), cap)));
        return std::unexpected(RetailError::io(fmt::format("{}: {}", path.string(), file.error().detail)));
    }
    return std::move(*file);
}

RetailResult<std::string> read_text(const std::filesystem::path& path, std::uint64_t cap) {
    Bytes bytes = VK_TRY(read_bytes(path, cap));
    std::string text(as_text(bytes));
    // One invalid sequence refuses the whole file; nothing is replaced here, unlike in utf8_lossy.
    if (!valid_utf8(text))
        return std::unexpected(
            RetailError::io(fmt::format("{}: stream did not contain valid UTF-8", path.string())));
    return text;
}

}  // namespace detail

std::string hex(const Key16& key) {
    return to_hex(ByteSpan(key));
}

std::optional<Key16> parse_key(std::string_view text) {
    if (text.size() != 32)
        return std::nullopt;
    // Must start as zero, since the digits are or-ed in.
    Key16 key{};
    for (std::size_t i = 0; i < 32; ++i) {
        char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        // Even positions fill the high half of a byte and odd ones the low half: "a7" first gives
        // 0xA0, then 0xA7.
        key[i / 2] = static_cast<std::uint8_t>(key[i / 2] | (i % 2 ? v : v << 4));
    }
    return key;
}

std::string normalise(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
        else
            c = ascii_to_lower(c);
    }
    return out;
}

std::vector<std::string> hex_tokens(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && detail::is_space(text[i]))
            ++i;
        // After trailing spaces the start equals the text's size and the token is empty, which the
        // length test below drops.
        std::size_t start = i;
        while (i < text.size() && !detail::is_space(text[i]))
            ++i;
        std::string_view tok = text.substr(start, i - start);
        // Words of another length or with other characters are skipped without an error. Order and
        // duplicates are kept.
        if (tok.size() == 32 && parse_key(tok))
            out.push_back(normalise(tok));  // hex digits only: normalising lower-cases them
    }
    return out;
}

std::size_t Key16Hash::operator()(const Key16& k) const noexcept {
    std::uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) {
        // Building both halves by shifts makes the hash independent of the machine's byte order.
        a = a << 8 | k[i];
        b = b << 8 | k[8 + i];
    }
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

std::string archive_name(std::uint16_t archive) {
    // Three digits are a minimum width: 7 gives "data.007" and 1234 gives "data.1234".
    return fmt::format("data.{:03}", archive);
}

}  // namespace retail
}  // namespace vornakel
