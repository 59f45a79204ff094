/*
 * Checks the SHA-256 digests of four texts along three paths: one call over the whole text, a
 * running object fed in pieces, and the same object used again after its digest was taken. Hex
 * turns a digest into lowercase text for comparison with the literals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Sha256.h"

namespace {

std::string Hex(const platform::Sha256::Digest& digest)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        // The high four bits come first, so the byte 0xBA gives "ba".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// The test vectors of FIPS 180-2; fed whole or in pieces, the same digest.
TEST(Sha256, KnownDigestsWholeOrInPieces)
{
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 16));
        EXPECT_EQ(Hex(platform::Sha256::Of(c.text.data(), c.text.size())), c.digest);
        platform::Sha256 pieces;
        // 4099 is no multiple of the 64-byte block, so the pieces end at changing places within a
        // block; the million letters take 244 pieces, the last of 3943 bytes. For the empty text
        // the loop never runs, and Final is called without an Update.
        for (std::size_t at = 0; at < c.text.size(); at += 4099)
            pieces.Update(c.text.data() + at, std::min<std::size_t>(4099, c.text.size() - at));
        EXPECT_EQ(Hex(pieces.Final()), c.digest);
        // It starts again after Final.
        pieces.Update(c.text.data(), c.text.size());
        EXPECT_EQ(Hex(pieces.Final()), c.digest);
    }
}

}  // namespace
