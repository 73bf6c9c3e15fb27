// The error the archive reader and the map reading report. It has the four kinds and display
// texts of the retail storage errors, kept in one place so the reader can use the storage error
// type itself once that exists.
#pragma once

#include <string>

namespace vornakel::retail {

struct MpqError {
    enum class Kind { Io, Missing, Bad, Unsupported };
    Kind kind = Kind::Io;
    std::string text;
    // "I/O error: ...", "missing retail file: ...", "bad retail format: ...",
    // "unsupported retail format: ...".
    std::string message() const;
    bool operator==(const MpqError&) const = default;
};

using OpenError = MpqError;

inline OpenError io_error(std::string text) { return {MpqError::Kind::Io, std::move(text)}; }
inline OpenError missing_error(std::string text) { return {MpqError::Kind::Missing, std::move(text)}; }
inline OpenError bad_error(std::string text) { return {MpqError::Kind::Bad, std::move(text)}; }
inline OpenError unsupported_error(std::string text) {
    return {MpqError::Kind::Unsupported, std::move(text)};
}

}  // namespace vornakel::retail
