// Salted password hashes as stored in settings files:
// "pbkdf2-sha256$<iterations>$<salt in hex>$<hash in hex>" (PBKDF2 with
// HMAC-SHA-256). No password is kept in clear; checks compare in constant time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PasswordHashParts {
    std::uint32_t Iterations = 0;
    std::vector<std::uint8_t> Salt;
    std::vector<std::uint8_t> Hash;
};

class PasswordHash {
public:
    static constexpr std::uint32_t kMaxIterations = 10'000'000;
    static constexpr std::size_t kMaxSalt = 256;
    static constexpr std::size_t kMinHash = 16;
    static constexpr std::size_t kMaxHash = 64;

    // The stored text split and checked: the scheme name, 1 to kMaxIterations
    // iterations, a salt of 1 to kMaxSalt bytes and a hash of kMinHash to
    // kMaxHash bytes in hex; nothing for anything else.
    static std::optional<PasswordHashParts> Parse(std::string_view stored);
    // PBKDF2-HMAC-SHA-256 of the password with the salt, `length` bytes.
    static std::vector<std::uint8_t> Derive(std::string_view password, const std::vector<std::uint8_t>& salt,
                                            std::uint32_t iterations, std::size_t length);
    // The stored text for the password with the salt (32-byte hash).
    static std::string Make(std::string_view password, const std::vector<std::uint8_t>& salt, std::uint32_t iterations);
    // Whether the password matches the stored text; false for a text that
    // does not parse.
    static bool Verify(std::string_view password, std::string_view stored);
    // How many derivations this process has run (each costs its iterations of
    // HMAC-SHA-256): callers that should check a word once can be held to it.
    static std::uint64_t Derivations();
};

}  // namespace platform
