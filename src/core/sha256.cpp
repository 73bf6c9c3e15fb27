/*
 * Computes SHA-256 through a libcrypto context that each object allocates, feeds and frees. The
 * order is construct, any number of updates, then one finish.
 */
#include "core/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace vornakel {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1)
        std::abort();  // libcrypto cannot digest: nothing sensible to fall back to
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::span<const std::uint8_t> data) {
    if (!data.empty())
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size());
}

// Finalising ends the context's digest; it is not initialised again here, so use a new object for
// the next one.
Sha256Digest Sha256::finish() {
    Sha256Digest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d.data(), &len);
    return d;
}

Sha256Digest sha256(std::span<const std::uint8_t> data) {
    Sha256 h;
    h.update(data);
    return h.finish();
}

}  // namespace vornakel
