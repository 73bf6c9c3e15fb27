#include "core/md5.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace vornakel {

Md5Digest md5(std::span<const std::uint8_t> data) {
    Md5Digest d{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), d.data(), &len, EVP_md5(), nullptr) != 1 || len != d.size())
        std::abort();  // libcrypto cannot digest: nothing sensible to fall back to
    return d;
}

}  // namespace vornakel
