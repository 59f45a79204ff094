// SHA-256 digests of byte streams, fed piece by piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

class Sha256 {
public:
    static constexpr std::size_t kSize = 32;
    using Digest = std::array<std::uint8_t, kSize>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of everything fed since construction or the last Final;
    // the object starts again.
    Digest Final();

    static Digest Of(const void* data, std::size_t size);

private:
    void* FContext;  // OpenSSL's EVP_MD_CTX
};

}  // namespace platform
