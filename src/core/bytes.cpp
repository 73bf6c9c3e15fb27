/*
 * Implements the checked reader and the appending writer, plus a hex formatter. Multi-byte integer
 * reads, raw runs, fixed strings and skips go through one bounds check that advances the position
 * only on success, so a failed read leaves the reader where it was. Integers are assembled and
 * split by shifts, which makes the result independent of the host's byte order. The writer appends
 * at the end, except for the two calls that overwrite bytes already written.
 */
#include "core/bytes.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace vornakel {

std::expected<ByteSpan, EndOfData> ByteReader::take(std::size_t n) {
    // Comparing with what is left, not pos_ + n with the size, keeps a huge n from wrapping
    // around. This relies on pos_ never passing the size. With 10 bytes and pos_ 8, n = 3 fails as
    // {8, 3, 10}.
    if (n > data_.size() - pos_)
        return std::unexpected(EndOfData{pos_, n, data_.size()});
    ByteSpan s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}

std::expected<std::uint8_t, EndOfData> ByteReader::u8() {
    if (pos_ >= data_.size())
        return std::unexpected(EndOfData{pos_, 1, data_.size()});
    return data_[pos_++];
}

std::expected<std::int8_t, EndOfData> ByteReader::i8() {
    auto v = u8();
    if (!v)
        return std::unexpected(v.error());
    return static_cast<std::int8_t>(*v);
}

namespace {

std::uint64_t load_le(ByteSpan s) {
    std::uint64_t v = 0;
    // Runs from the last byte down, so the first ends up lowest: 34 12 gives 0x12, then 0x1234.
    for (std::size_t i = s.size(); i-- > 0;)
        v = (v << 8) | s[i];
    return v;
}

std::uint64_t load_be(ByteSpan s) {
    std::uint64_t v = 0;
    for (std::uint8_t b : s)
        v = (v << 8) | b;
    return v;
}

}  // namespace

// The cast gives signed types their sign: FF FF loads as 65535 and i16le returns -1.
#define VK_READ_INT(name, type, n, loader)                    \
    std::expected<type, EndOfData> ByteReader::name() {       \
        auto s = take(n);                                     \
        if (!s)                                               \
            return std::unexpected(s.error());                \
        return static_cast<type>(loader(*s));                 \
    }

VK_READ_INT(u16le, std::uint16_t, 2, load_le)
VK_READ_INT(u32le, std::uint32_t, 4, load_le)
VK_READ_INT(u64le, std::uint64_t, 8, load_le)
VK_READ_INT(i16le, std::int16_t, 2, load_le)
VK_READ_INT(i32le, std::int32_t, 4, load_le)
VK_READ_INT(i64le, std::int64_t, 8, load_le)
VK_READ_INT(u16be, std::uint16_t, 2, load_be)
VK_READ_INT(u24be, std::uint32_t, 3, load_be)
VK_READ_INT(u32be, std::uint32_t, 4, load_be)
VK_READ_INT(u40be, std::uint64_t, 5, load_be)
VK_READ_INT(u64be, std::uint64_t, 8, load_be)

#undef VK_READ_INT

std::expected<ByteSpan, EndOfData> ByteReader::bytes(std::size_t n) { return take(n); }

std::expected<std::string, EndOfData> ByteReader::fixed_string(std::size_t n) {
    auto s = take(n);
    if (!s)
        return std::unexpected(s.error());
    // All n bytes are consumed even when a NUL ends the text early; without a NUL the text is all
    // n bytes.
    auto end = std::find(s->begin(), s->end(), std::uint8_t{0});
    return std::string(s->begin(), end);
}

std::expected<std::string, EndOfData> ByteReader::c_string() {
    ByteSpan r = rest();
    auto end = std::find(r.begin(), r.end(), std::uint8_t{0});
    // Reports one byte more than is left, the least a terminator would have needed; the position
    // stays put.
    if (end == r.end())
        return std::unexpected(EndOfData{pos_, r.size() + 1, data_.size()});
    std::string s(r.begin(), end);
    pos_ += s.size() + 1;
    return s;
}

std::expected<void, EndOfData> ByteReader::skip(std::size_t n) {
    auto s = take(n);
    if (!s)
        return std::unexpected(s.error());
    return {};
}

std::expected<void, EndOfData> ByteReader::seek(std::size_t pos) {
    // The error's offset is the requested target, not the current position, and its wanted count
    // is 0.
    if (pos > data_.size())
        return std::unexpected(EndOfData{pos, 0, data_.size()});
    pos_ = pos;
    return {};
}

namespace {

// One append per value instead of one per byte: recordings write millions of them.
template <typename T>
void append_le(Bytes& out, T v) {
    std::array<std::uint8_t, sizeof(T)> b;
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    out.insert(out.end(), b.begin(), b.end());
}

}  // namespace

void ByteWriter::u16le(std::uint16_t v) { append_le(out_, v); }
void ByteWriter::u32le(std::uint32_t v) { append_le(out_, v); }
void ByteWriter::u64le(std::uint64_t v) { append_le(out_, v); }
void ByteWriter::u16be(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
}
void ByteWriter::u24be(std::uint32_t v) {
    // The top byte of v is dropped: 0x01020304 writes 02 03 04.
    for (int i = 2; i >= 0; --i)
        out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::u32be(std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::u40be(std::uint64_t v) {
    for (int i = 4; i >= 0; --i)
        out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::u64be(std::uint64_t v) {
    for (int i = 7; i >= 0; --i)
        out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::fixed_string(std::string_view s, std::size_t n) {
    // k never exceeds n, so n - k cannot wrap. "abc" in 5 bytes gets two NULs; text of n bytes or
    // more gets none.
    std::size_t k = std::min(s.size(), n);
    out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k));
    zeros(n - k);
}

void ByteWriter::put_u32le_at(std::size_t pos, std::uint32_t v) {
    // at() throws std::out_of_range past the written bytes, so patching never grows the buffer.
    for (int i = 0; i < 4; ++i)
        out_.at(pos + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void ByteWriter::put_u16le_at(std::size_t pos, std::uint16_t v) {
    out_.at(pos) = static_cast<std::uint8_t>(v);
    out_.at(pos + 1) = static_cast<std::uint8_t>(v >> 8);
}

std::string to_hex(ByteSpan b) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(b.size() * 2);
    for (std::uint8_t v : b) {
        s.push_back(digits[v >> 4]);
        s.push_back(digits[v & 15]);
    }
    return s;
}

}  // namespace vornakel
