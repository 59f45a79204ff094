/*
 * Checks the stored form of passwords, a text of scheme, iteration count, salt and hash separated
 * by dollar signs. Python's hashlib serves as an independent reference: its text is parsed, made
 * again from the parsed salt and count, and verified. A second test feeds damaged texts to Parse
 * and Verify, which must both refuse them.
 */
#include <gtest/gtest.h>

#include "platform/PasswordHash.h"
#include <vector>

#include "support/RunCommand.h"

using platform::PasswordHash;

namespace {

// The stored text Python's hashlib makes for the password and hex salt.
std::string PythonHash(const std::string& password, const std::string& saltHex, int iterations)
{
    // The password is placed between single quotes in a shell command, so a test password must not
    // contain one. The empty end argument suppresses the line feed, because the output is compared
    // as a whole.
    auto out = testsupport::RunCommandOrMarkFailure(
        "/usr/bin/python3 -c \"import hashlib,sys; p=sys.argv[1].encode(); s=bytes.fromhex(sys.argv[2]); n=int(sys.argv[3]);"
        " print('pbkdf2-sha256$%d$%s$%s' % (n, s.hex(), hashlib.pbkdf2_hmac('sha256', p, s, n).hex()), end='')\" '" +
        password + "' " + saltHex + " " + std::to_string(iterations));
    return out;
}

TEST(PasswordHashTest, MatchesPythonsPbkdf2AndVerifiesOnlyTheRightPassword)
{
    // Covers an empty password, a salt of a single byte with one iteration, and a password with
    // non-ASCII bytes and a space.
    const struct {
        const char* password;
        const char* salt;
        int iterations;
    } cases[] = {{"RIGHT", "00112233445566778899aabbccddeeff", 1000}, {"", "ff", 1}, {"p\xC3\xA4ss w0rd", "0a0b0c", 25000}};
    for (const auto& c : cases) {
        const std::string stored = PythonHash(c.password, c.salt, c.iterations);
        // Stops here with the output shown if the command failed, before its text is parsed.
        ASSERT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
        const auto parts = PasswordHash::Parse(stored);
        ASSERT_TRUE(parts) << stored;
        EXPECT_EQ(PasswordHash::Make(c.password, parts->Salt, parts->Iterations), stored);
        EXPECT_TRUE(PasswordHash::Verify(c.password, stored));
        EXPECT_FALSE(PasswordHash::Verify(std::string(c.password) + "x", stored));
    }
}

TEST(PasswordHashTest, RefusesMalformedStoredTexts)
{
    // 64 hex digits are the 32 bytes of a SHA-256 result, so each text using it is wrong in some
    // other part.
    const std::string hash(64, 'a');
    // The iteration count is bounded at both ends: 0, -5 and 99999999 are refused. The salt must
    // be non-empty and made of whole hex pairs, so "000" fails, and 30 digits are too few for the
    // hash.
    for (const std::string& bad : std::vector<std::string>{"", "pbkdf2-sha256$1000$00$", "pbkdf2-sha1$1000$00$" + hash, "pbkdf2-sha256$0$00$" + hash,
                                  "pbkdf2-sha256$99999999$00$" + hash, "pbkdf2-sha256$1000$$" + hash,
                                  "pbkdf2-sha256$1000$0g$" + hash, "pbkdf2-sha256$1000$000$" + hash,
                                  "pbkdf2-sha256$1000$00$" + hash + "$", "pbkdf2-sha256$-5$00$" + hash,
                                  "pbkdf2-sha256$1000$00$" + std::string(30, 'a')}) {
        EXPECT_FALSE(PasswordHash::Parse(bad)) << bad;
        EXPECT_FALSE(PasswordHash::Verify("", bad)) << bad;
    }
}

}  // namespace
