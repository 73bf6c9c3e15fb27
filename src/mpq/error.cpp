/*
 * Picks a fixed prefix from the error's kind and appends the stored text, so a Missing error about
 * "a.qmm" reads "missing retail file: a.qmm".
 */
#include "mpq/error.hpp"

namespace vornakel::retail {

std::string MpqError::message() const {
    switch (kind) {
    case Kind::Io:
        return "I/O error: " + text;
    case Kind::Missing:
        return "missing retail file: " + text;
    case Kind::Bad:
        return "bad retail format: " + text;
    case Kind::Unsupported:
        break;
    }
    return "unsupported retail format: " + text;
}

}  // namespace vornakel::retail
