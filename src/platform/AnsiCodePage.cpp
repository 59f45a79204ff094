/*
 * Upper-cases 8-bit text through a 256-entry table with one result per byte. The table is built by
 * taking each byte to UTF-32, mapping the character and converting it back. One mutex-guarded
 * state holds the code page name and its table, which is built on first use unless a code page was
 * set before. Readers take a shared pointer, so a later change leaves the table they hold
 * untouched.
 */
#include "platform/AnsiCodePage.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/TextConverter.h"

namespace platform {
namespace {

using UpperTable = std::array<unsigned char, 256>;

// Simple upper-case mapping of the letters that 8-bit code pages hold:
// Latin, Latin-1 Supplement, Latin Extended-A, Greek and Cyrillic.
char32_t UpperOf(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return U'I';
  if (c == 0x17F) return U'S';
  // Capitals are even in these ranges (0x101 gives 0x100) and odd in the next two (0x13A gives
  // 0x139). The dotless i, 0x131, lies inside the first range, so it has to be handled earlier.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return c - 32;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c == 0x491) return 0x490;
  return c;
}

std::shared_ptr<const UpperTable> BuildTable(std::string_view codePage) {
  TextConverter toUnicode(codePage, "UTF-32LE");
  TextConverter fromUnicode("UTF-32LE", codePage);
  if (!toUnicode.IsOpen() || !fromUnicode.IsOpen()) return nullptr;
  auto table = std::make_shared<UpperTable>();
  int undefined = 0;
  for (int b = 0; b < 256; ++b) {
    (*table)[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    const char in = static_cast<char>(b);
    std::string wide;
    // A byte is defined only when it gives exactly one character, four bytes of UTF-32LE; an
    // undefined one keeps its own value.
    if (!toUnicode.Convert(std::string_view(&in, 1), wide) || wide.size() != 4) {
      ++undefined;
      continue;
    }
    char32_t c = static_cast<char32_t>(static_cast<unsigned char>(wide[0]) |
                                       static_cast<unsigned char>(wide[1]) << 8 |
                                       static_cast<unsigned char>(wide[2]) << 16 |
                                       static_cast<std::uint32_t>(static_cast<unsigned char>(wide[3])) << 24);
    char32_t u = UpperOf(c);
    if (u == c) continue;
    char back[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                    static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    std::string narrow;
    // Without the capital in the code page the byte stays as it is: 0xFF becomes 0x9F in CP1252,
    // but ISO-8859-1 has no U+0178.
    if (fromUnicode.Convert(std::string_view(back, 4), narrow) && narrow.size() == 1)
      (*table)[static_cast<std::size_t>(b)] = static_cast<unsigned char>(narrow[0]);
  }
  // A code page of one byte per character defines nearly every byte; a
  // multi-byte encoding leaves the lead bytes undefined on their own.
  if (undefined > 64) return nullptr;
  return table;
}

struct CodePageState {
  std::mutex lock;
  std::string name = "CP1252";
  std::shared_ptr<const UpperTable> table;
};

CodePageState& State() {
  static CodePageState state;
  return state;
}

std::shared_ptr<const UpperTable> CurrentTable() {
  CodePageState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.table) {
    s.table = BuildTable(s.name);
    if (!s.table) {
      // Without iconv's table only the ASCII letters change.
      auto ascii = std::make_shared<UpperTable>();
      for (int b = 0; b < 256; ++b)
        (*ascii)[static_cast<std::size_t>(b)] =
            static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 32 : b);
      // The fallback is stored too, so a failed build is not repeated at the next call.
      s.table = ascii;
    }
  }
  return s.table;
}

}  // namespace

bool SetAnsiCodePage(std::string_view iconvName) {
  // Built before the lock is taken, so a failure leaves both name and table alone.
  auto table = BuildTable(iconvName);
  if (!table) return false;
  CodePageState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.name = std::string(iconvName);
  s.table = table;
  return true;
}

std::string AnsiCodePage() {
  CodePageState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.name;
}

std::string AnsiUpperCase(std::string_view text) {
  auto table = CurrentTable();
  std::string out(text);
  for (char& c : out) c = static_cast<char>((*table)[static_cast<unsigned char>(c)]);
  return out;
}

std::string AnsiCodePageOfLocale(std::string_view localeName) {
  // Without a separator the whole name is the language. The encoding part is ignored:
  // "ru_RU.UTF-8" gives "ru" and so CP1251.
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  if (language == "he" || language == "iw") return "CP1255";
  if (language == "ru") return "CP1251";
  return "CP1252";
}

std::string UserLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty is passed over like an unset one.
    if (value && *value) return value;
  }
  return {};
}

}  // namespace platform
