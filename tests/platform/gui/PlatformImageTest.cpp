// The thin image type and the keyboard-layout parsers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gui/KeyboardLayouts.h"
#include "platform/gui/PlatformImage.h"

using platform::PlatformImage;

// Runs the same steps at each depth, so byte offsets are derived from pixel columns as column *
// bits / 8.
TEST(PlatformImage, CopyAndPasteByteForByte)
{
    for (std::int32_t bits : {8, 24, 32}) {
        PlatformImage image(13, 7, bits);
        // At 24 bits a row holds 39 bytes, and the line is padded to a multiple of four, so to at
        // least 40.
        std::int32_t rowBytes = 13 * bits / 8;
        EXPECT_GE(image.BytesPerLine(), rowBytes);
        EXPECT_EQ(image.BytesPerLine() % 4, 0);
        // The largest value is 6 * 31 + 51 = 237, at 32 bits, so the pattern fits a byte without
        // wrapping.
        for (std::int32_t y = 0; y < 7; ++y)
            for (std::int32_t x = 0; x < rowBytes; ++x) image.ScanLine(y)[x] = std::uint8_t(y * 31 + x);
        PlatformImage piece = image.Copy(2, 1, 5, 4);
        EXPECT_EQ(piece.Width(), 5);
        EXPECT_EQ(piece.Height(), 4);
        EXPECT_EQ(piece.BitsPerPixel(), bits);
        // Row y of the piece is row y + 1 of the image, starting two pixels in. Only the five
        // pixels are compared, not the padding behind them.
        for (std::int32_t y = 0; y < 4; ++y)
            ASSERT_EQ(std::memcmp(piece.ScanLine(y), image.ScanLine(y + 1) + 2 * bits / 8, std::size_t(5 * bits / 8)), 0);

        PlatformImage target(13, 7, bits);
        // The three pastes cover separate areas of the target, so each can be checked after all
        // are done.
        target.Paste(piece, 2, 1);
        target.Paste(piece, 11, 5);  // clipped at the corner
        target.Paste(piece, -3, -2);
        EXPECT_EQ(target.ScanLine(1)[2 * bits / 8], image.ScanLine(1)[2 * bits / 8]);
        EXPECT_EQ(target.ScanLine(5)[11 * bits / 8], piece.ScanLine(0)[0]);
        // Pasting at (-3, -2) cuts three columns and two rows off the piece, so its pixel (3, 2)
        // lands on (0, 0).
        EXPECT_EQ(target.ScanLine(0)[0], piece.ScanLine(2)[3 * bits / 8]);
        // Rows run from 0 to 6; outside them ScanLine gives null, which a caller must not write
        // through.
        EXPECT_EQ(image.ScanLine(7), nullptr);
        EXPECT_EQ(image.ScanLine(-1), nullptr);

        // An area beyond the image gives an empty piece.
        EXPECT_EQ(image.Copy(20, 20, 5, 5).Width(), 0);
    }
}

TEST(PlatformImage, SizeAndDepth)
{
    PlatformImage image(4, 3, 24);
    image.ScanLine(1)[3] = 90;  // pixel (1, 1): blue
    image.ScanLine(1)[4] = 60;
    image.ScanLine(1)[5] = 30;
    image.SetSize(6, 5);
    EXPECT_EQ(image.Width(), 6);
    // Pixels keep their coordinates although the lines grow from 12 to 18 bytes of colour. Byte 17
    // of row 4 belongs to the added pixel (5, 4), which starts at zero.
    EXPECT_EQ(image.ScanLine(1)[3], 90);
    EXPECT_EQ(image.ScanLine(4)[17], 0);
    image.SetSize(0, 0);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);

    PlatformImage colour(2, 2, 24);
    colour.ScanLine(0)[0] = 90;
    colour.ScanLine(0)[1] = 60;
    colour.ScanLine(0)[2] = 30;
    colour.SetBitsPerPixel(8);
    EXPECT_EQ(colour.BitsPerPixel(), 8);
    // The expected grey is the plain mean, (90 + 60 + 30) / 3 = 60; the usual luminance weights
    // would give about 54.
    EXPECT_EQ(colour.ScanLine(0)[0], 60);

    // 32-bit pixels: blue, green, red and an unused byte; greys from the
    // first three.
    PlatformImage wide(3, 2, 32);
    EXPECT_EQ(wide.BitsPerPixel(), 32);
    wide.ScanLine(1)[4] = 30;
    wide.ScanLine(1)[5] = 60;
    wide.ScanLine(1)[6] = 90;
    wide.SetSize(4, 2);
    EXPECT_EQ(wide.ScanLine(1)[5], 60);
    PlatformImage narrow = wide;
    narrow.SetBitsPerPixel(24);
    // Pixel (1, 1) starts at byte 4 with four bytes a pixel and at byte 3 with three, the unused
    // byte being dropped.
    EXPECT_EQ(narrow.ScanLine(1)[3], 30);
    EXPECT_EQ(narrow.ScanLine(1)[5], 90);
    wide.SetBitsPerPixel(8);
    EXPECT_EQ(wide.ScanLine(1)[1], 60);
    EXPECT_EQ(wide.ScanLine(1)[0], 0);
    // A depth of 16 is not kept: the image is made with 24 bits.
    EXPECT_EQ(PlatformImage(2, 2, 16).BitsPerPixel(), 24);
}

TEST(KeyboardLayouts, Parsers)
{
    using namespace std::string_literals;
    // Fields are divided by zero bytes, and the third holds the layouts, split at commas. It
    // counts even without a closing zero, as in "de", and gives an empty list when missing or
    // empty. The s suffix keeps the zero bytes, at which a conversion from a plain literal would
    // stop.
    struct Case {
        std::string property;
        std::vector<std::string> layouts;
    } cases[] = {
        {"evdev\0pc105\0us,il\0,\0grp:alt_shift_toggle\0"s, {"us", "il"}},
        {"evdev\0pc105\0il\0\0\0"s, {"il"}},
        {"evdev\0pc105\0de"s, {"de"}},
        {"evdev\0pc105"s, {}},
        {""s, {}},
        {"\0\0\0\0\0"s, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::XkbLayoutsFromRulesNames(c.property), c.layouts);
    // Quotes around the value are dropped, and comment lines and other keys are passed over.
    EXPECT_EQ(platform::XkbLayoutsFromKeyboardFile("# comment\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"us,il\"\n"),
              (std::vector<std::string>{"us", "il"}));
    EXPECT_EQ(platform::XkbLayoutsFromKeyboardFile("XKBLAYOUT=de\n"), (std::vector<std::string>{"de"}));
    EXPECT_TRUE(platform::XkbLayoutsFromKeyboardFile("BACKSPACE=guess\n").empty());
}
