/*
 * Builds and checks password records of four parts joined by '$'. Make derives a hash and writes
 * the record; Verify takes a record apart with Parse, derives again with the salt, iteration count
 * and hash length found there, and compares the two hashes. Parse's limits bound the work a stored
 * record can ask for.
 */
#include "platform/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <charconv>

namespace platform {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Shared by all threads; relaxed order is enough because the count guards no other data.
std::atomic<std::uint64_t> gDerivations{0};

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text)
{
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(text.size() / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(text[2 * i]);
        const int lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "a7" this is 10 * 16 + 7 = 167.
        out[i] = std::uint8_t(hi * 16 + lo);
    }
    return out;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

std::optional<PasswordHashParts> PasswordHash::Parse(std::string_view stored)
{
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = stored.find('$');
        if (at == std::string_view::npos) return std::nullopt;
        parts[i] = stored.substr(0, at);
        stored.remove_prefix(at + 1);
    }
    // After three cuts the rest is the hash; a further '$' in it is refused below.
    parts[3] = stored;
    if (parts[0] != kScheme || parts[1].empty() || parts[3].find('$') != std::string_view::npos) return std::nullopt;
    PasswordHashParts out;
    const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), out.Iterations);
    // A count too large for 32 bits or followed by other text fails here: "1000x" stops at the x.
    if (error != std::errc() || end != parts[1].data() + parts[1].size()) return std::nullopt;
    if (out.Iterations < 1 || out.Iterations > kMaxIterations) return std::nullopt;
    auto salt = FromHex(parts[2]);
    auto hash = FromHex(parts[3]);
    // FromHex turns empty text into an empty vector rather than nothing, so the sizes need their
    // own check.
    if (!salt || !hash || salt->empty() || salt->size() > kMaxSalt || hash->size() < kMinHash || hash->size() > kMaxHash)
        return std::nullopt;
    out.Salt = std::move(*salt);
    out.Hash = std::move(*hash);
    return out;
}

std::vector<std::uint8_t> PasswordHash::Derive(std::string_view password, const std::vector<std::uint8_t>& salt,
                                               std::uint32_t iterations, std::size_t length)
{
    // Counted before the work, so a derivation that fails counts as well.
    gDerivations.fetch_add(1, std::memory_order_relaxed);
    std::vector<std::uint8_t> out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()), int(iterations),
                          EVP_sha256(), int(length), out.data()) != 1)
        return {};
    return out;
}

std::string PasswordHash::Make(std::string_view password, const std::vector<std::uint8_t>& salt, std::uint32_t iterations)
{
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + ToHex(salt) + "$" +
           ToHex(Derive(password, salt, iterations, 32));
}

bool PasswordHash::Verify(std::string_view password, std::string_view stored)
{
    const auto parts = Parse(stored);
    if (!parts) return false;
    const std::vector<std::uint8_t> derived = Derive(password, parts->Salt, parts->Iterations, parts->Hash.size());
    // A failed derivation is empty while Parse demands at least kMinHash bytes, so the size test
    // refuses it. CRYPTO_memcmp takes the same time wherever the bytes differ.
    return derived.size() == parts->Hash.size() &&
           CRYPTO_memcmp(derived.data(), parts->Hash.data(), derived.size()) == 0;
}

std::uint64_t PasswordHash::Derivations() { return gDerivations.load(std::memory_order_relaxed); }

}  // namespace platform
