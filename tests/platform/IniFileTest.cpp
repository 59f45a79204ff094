// The bounded INI reader under the Windows profile rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/IniFile.h"

using platform::IniFile;

TEST(IniFile, NamesValuesAndComments)
{
    // One text mixes CR LF and LF line ends and begins with a byte order mark, which must not hide
    // the first line.
    IniFile ini = IniFile::Parse(
        "\xEF\xBB\xBF"
        "orphan=1\r\n"
        "; a comment\r\n"
        "[Qvnqrclient]\r\n"
        "  CountMonitors =  2  \r\n"
        "Name=\"quoted value\"\r\n"
        "no equals sign\r\n"
        "Empty=\r\n"
        "Dup=first\n"
        "dup=second\n"
        "[ Display ]\n"
        "Left=-1280\n"
        "[qvnqrclient]\n"
        "Later=1\n"
        "[Unclosed\n"
        "Key=v\n");
    EXPECT_EQ(ini.ReadString("QVNQRCLIENT", "countmonitors"), "2");
    EXPECT_EQ(ini.ReadString("qvnqrclient", "NAME"), "quoted value");
    // A key without a value is present and gives an empty string, not the missing result; read as
    // an integer it gives the default, as checked below.
    EXPECT_EQ(ini.ReadString("Qvnqrclient", "Empty"), "");
    // The first of two equal keys wins, and "Dup" and "dup" are equal because case is ignored.
    EXPECT_EQ(ini.ReadString("Qvnqrclient", "dup"), "first");
    // Blanks inside the brackets do not belong to the name: "[ Display ]" is found as "display".
    EXPECT_EQ(ini.ReadString("display", "left"), "-1280");
    // A header without its closing bracket still opens a section, named by the rest of the line.
    EXPECT_EQ(ini.ReadString("Unclosed", "key"), "v");
    // Only the first section of a name is searched; keys before any section are not read.
    EXPECT_FALSE(ini.ReadString("Qvnqrclient", "Later").has_value());
    EXPECT_FALSE(ini.ReadString("", "orphan").has_value());
    EXPECT_FALSE(ini.ReadString("Qvnqrclient", "no equals sign").has_value());
    EXPECT_EQ(ini.ReadString("Missing", "Key", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadInteger("Display", "Left", 5), -1280);
    EXPECT_EQ(ini.ReadInteger("Display", "Right", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Qvnqrclient", "Empty", 5), 5);
}

TEST(IniFile, IntegerRule)
{
    // One sign may follow leading blanks, then digits count up to the first other character:
    // "0x10" stops at the x and gives 0, "1.9" gives 1. Without a digit there is no value. Results
    // beyond 32 bits are held at the limits, but long runs of leading zeros are no overflow.
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {{"42", 42},      {"-7", -7},        {"+3", 3},         {"12abc", 12},
                 {" 8 ", 8},      {"abc", {}},       {"", {}},          {"-", {}},
                 {"--1", {}},     {"0x10", 0},       {"1.9", 1},        {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
                 {"000000000000000000000000000000000000005", 5}};
    for (const Case& c : cases) EXPECT_EQ(IniFile::ParseInteger(c.text), c.value) << c.text;
}

TEST(IniFile, LoadIsBounded)
{
    auto dir = std::filesystem::temp_directory_path() / ("ini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_FALSE(IniFile::Load((dir / "none.ini").string(), &error).has_value());
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    {
        std::ofstream big(dir / "big.ini", std::ios::binary);
        // The header and key take eight bytes, so the file is eight bytes over the limit.
        big << "[A]\nB=1\n" << std::string(IniFile::kMaxFileSize, ';');
    }
    error.clear();
    EXPECT_FALSE(IniFile::Load((dir / "big.ini").string(), &error).has_value());
    EXPECT_NE(error.find("larger than"), std::string::npos);

    {
        // Binary junk, zero bytes and an unterminated last line read cleanly.
        std::ofstream junk(dir / "junk.ini", std::ios::binary);
        std::string bytes = "[A]\nB=";
        // 37 is odd, so 512 steps pass through all 256 byte values twice, zero and line breaks
        // included.
        for (int i = 0; i < 512; ++i) bytes.push_back(char(i * 37));
        bytes += "\n[C]\nD=4";
        junk << bytes;
    }
    std::optional<IniFile> junk = IniFile::Load((dir / "junk.ini").string());
    ASSERT_TRUE(junk.has_value());
    EXPECT_EQ(junk->ReadInteger("c", "d", 0), 4);
    std::filesystem::remove_all(dir);
}
