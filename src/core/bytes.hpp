// Bounded reads and writes over byte buffers. Every read checks before it touches memory and
// fails at the end of the buffer instead of reading past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornakel {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// A read that would pass the end of the buffer.
struct EndOfData {
    std::size_t offset = 0;  // where the read started
    std::size_t wanted = 0;  // bytes it needed
    std::size_t size = 0;    // size of the whole buffer
    bool operator==(const EndOfData&) const = default;
};

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(ByteSpan data) : data_(data) {}
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data, size) {}

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool at_end() const { return pos_ == data_.size(); }
    ByteSpan data() const { return data_; }
    // The unread part of the buffer.
    ByteSpan rest() const { return data_.subspan(pos_); }

    std::expected<std::uint8_t, EndOfData> u8();
    std::expected<std::int8_t, EndOfData> i8();
    std::expected<std::uint16_t, EndOfData> u16le();
    std::expected<std::uint32_t, EndOfData> u32le();
    std::expected<std::uint64_t, EndOfData> u64le();
    std::expected<std::int16_t, EndOfData> i16le();
    std::expected<std::int32_t, EndOfData> i32le();
    std::expected<std::int64_t, EndOfData> i64le();
    std::expected<std::uint16_t, EndOfData> u16be();
    std::expected<std::uint32_t, EndOfData> u24be();
    std::expected<std::uint32_t, EndOfData> u32be();
    std::expected<std::uint64_t, EndOfData> u40be();
    std::expected<std::uint64_t, EndOfData> u64be();
    // The next n bytes as a view into the buffer.
    std::expected<ByteSpan, EndOfData> bytes(std::size_t n);
    // Fixed-size text field; stops at the first NUL.
    std::expected<std::string, EndOfData> fixed_string(std::size_t n);
    // NUL-terminated text; fails when no NUL is left in the buffer.
    std::expected<std::string, EndOfData> c_string();
    std::expected<void, EndOfData> skip(std::size_t n);
    // Absolute position; the end of the buffer is a valid position.
    std::expected<void, EndOfData> seek(std::size_t pos);

private:
    std::expected<ByteSpan, EndOfData> take(std::size_t n);

    ByteSpan data_;
    std::size_t pos_ = 0;
};

// Appends to a growing byte vector.
class ByteWriter {
public:
    ByteWriter() = default;

    void u8(std::uint8_t v) { out_.push_back(v); }
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16le(std::uint16_t v);
    void u32le(std::uint32_t v);
    void u64le(std::uint64_t v);
    void i16le(std::int16_t v) { u16le(static_cast<std::uint16_t>(v)); }
    void i32le(std::int32_t v) { u32le(static_cast<std::uint32_t>(v)); }
    void i64le(std::int64_t v) { u64le(static_cast<std::uint64_t>(v)); }
    void u16be(std::uint16_t v);
    void u24be(std::uint32_t v);
    void u32be(std::uint32_t v);
    void u40be(std::uint64_t v);
    void u64be(std::uint64_t v);
    void bytes(ByteSpan b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void bytes(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    // Text padded with NULs (or cut) to exactly n bytes.
    void fixed_string(std::string_view s, std::size_t n);
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
    // Overwrites earlier bytes, for lengths and offsets known only later.
    void put_u32le_at(std::size_t pos, std::uint32_t v);
    void put_u16le_at(std::size_t pos, std::uint16_t v);

    std::size_t size() const { return out_.size(); }
    void reserve(std::size_t n) { out_.reserve(n); }
    const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

// Lower-case hexadecimal text of a byte run.
std::string to_hex(ByteSpan b);

}  // namespace vornakel
