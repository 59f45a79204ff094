/*
 * Turns the value of an element into a number, text, count, item or file extent, with an empty
 * result when the request does not fit. The getters by tag look the element up and pass it to the
 * getter for one element. That one tries the binary numeric sets first and then, where the VR
 * allows, cuts the wanted part out of the text and parses it strictly. Integers travel as 64-bit
 * values and are range-checked only at the end. Extents depend on StampValueOffsets having run
 * after the element was read.
 */
#include "dicom/elements/TanValueGetters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanVRCode.h"

namespace QVN_dicom {

namespace {

// Calls f(number) with value `index` of a numeric value set; false when the
// value is no numeric set or has no such value.
template <class F>
bool VisitNumber(const TanValueBasis* v, int index, F&& f) {
// Each use tests both byte-order classes of one number type. The returns leave VisitNumber itself,
// so an index outside the set ends the search with false and f is not called.
#define TAN_VISIT_SET(T)                                                                  \
  if (auto* s = dynamic_cast<const TanValueSet<T, TanLEV>*>(v)) {                        \
    if (index < 0 || index >= s->Count()) return false;                                   \
    f(s->At(index));                                                                      \
    return true;                                                                          \
  }                                                                                       \
  if (auto* s = dynamic_cast<const TanValueSet<T, TanBEV>*>(v)) {                        \
    if (index < 0 || index >= s->Count()) return false;                                   \
    f(s->At(index));                                                                      \
    return true;                                                                          \
  }
  TAN_VISIT_SET(std::uint16_t)
  TAN_VISIT_SET(std::int16_t)
  TAN_VISIT_SET(std::uint32_t)
  TAN_VISIT_SET(std::int32_t)
  TAN_VISIT_SET(float)
  TAN_VISIT_SET(double)
#undef TAN_VISIT_SET
  return false;
}

bool IsPadding(char c) { return c == ' ' || c == '\0'; }

// Only the ends of the view move; no byte is copied or changed. The result still points into the
// caller's buffer and must be copied before that buffer is resized or freed.
std::string_view TrimPadding(std::string_view s, bool front) {
  while (!s.empty() && IsPadding(s.back())) s.remove_suffix(1);
  while (front && !s.empty() && IsPadding(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view BufferView(const TanValueBuffer& b) {
  if (!b.FData || b.FLength == 0) return {};
  return {reinterpret_cast<const char*>(b.FData), b.FLength};
}

// Part `index` of a backslash-separated text; false past the last part.
bool Part(std::string_view text, int index, std::string_view& out) {
  if (index < 0) return false;
  int part = 0;
  std::size_t start = 0;
  // The loop runs one step past the last character so that the end of the text closes the final
  // part. In "40\80" part 0 ends at i = 2 and part 1 starts at 3 and ends at i = 5, giving "80". A
  // trailing backslash yields one more, empty part, and an empty text has an empty part 0.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\') {
      if (part == index) {
        out = text.substr(start, i - start);
        return true;
      }
      ++part;
      start = i + 1;
    }
  }
  return false;
}

bool IsNumberText(std::uint16_t vr) { return vr == VR_IS || vr == VR_DS; }

// Value `index` of a text value, trimmed; false when the element holds no text
// or no such value.
bool TextValue(const iDDE& e, int index, std::string& out) {
  const TanValueBasis* v = e.FValue;
  std::string_view part;
  if (auto* c = dynamic_cast<const TanCharArray*>(v)) {
    const std::string_view all = BufferView(*c);
    // A value that is present but empty still answers index 0 with an empty string, which keeps it
    // apart from a missing element.
    if (all.empty()) {
      if (index != 0) return false;
      out.clear();
      return true;
    }
    if (!Part(all, index, part)) return false;
    out.assign(TrimPadding(part, true));
    return true;
  }
  if (auto* t = dynamic_cast<const TanTextArray*>(v)) {
    // A backslash is ordinary content in these classes, so the text is not split and index 0 is
    // the only one. Leading spaces are kept as well.
    if (index != 0) return false;
    out.assign(TrimPadding(BufferView(*t), false));
    return true;
  }
  // The same byte-array class under another VR, such as OB, is not read as text; only UN is.
  if (e.VR() == VR_UN) {
    if (auto* b = dynamic_cast<const TanOBArray*>(v)) {
      const std::string_view all = BufferView(*b);
      if (all.empty()) {
        if (index != 0) return false;
        out.clear();
        return true;
      }
      if (!Part(all, index, part)) return false;
      out.assign(TrimPadding(part, true));
      return true;
    }
  }
  return false;
}

// An IS text: optional sign, digits, and a fraction that is dropped.
std::optional<std::int64_t> ParseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  // At least one digit must come before the point: ".5" is refused, while "12." passes with an
  // empty fraction.
  if (digits == 0) return std::nullopt;
  std::string_view rest = s.substr(digits);
  if (!rest.empty()) {
    // For "12.7" digits is 2 and rest is ".7", which is checked and then ignored. "12a" and
    // "12.7a" are refused outright instead of being read up to the bad character.
    if (rest.front() != '.') return std::nullopt;
    for (char c : rest.substr(1))
      if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  // Reads just the digits counted above. A number too large for 64 bits sets r.ec and gives an
  // empty result, and since value is not negative here, negating it cannot overflow.
  const auto r = std::from_chars(s.data(), s.data() + digits, value);
  if (r.ec != std::errc()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> ParseReal(std::string_view s) {
  // std::from_chars takes a leading "-" but not a "+", so the plus has to go first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // The pointer test demands that the whole text was used, so "1.5x" fails. The finite test is
  // needed because std::from_chars also accepts "inf" and "nan".
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Value `index` as a 64-bit integer: integer VRs and IS only.
std::optional<std::int64_t> IntegerValue(const iDDE& e, int index) {
  // Stays empty when the set holds float or double: VisitNumber still returns true, so an FL or FD
  // value ends here with no integer and is not tried as text.
  std::optional<std::int64_t> out;
  const bool numeric = VisitNumber(e.FValue, index, [&](auto n) {
    if constexpr (std::is_integral_v<decltype(n)>) out = static_cast<std::int64_t>(n);
  });
  if (numeric) return out;
  // A DS is refused even when its text is a whole number such as "5".
  if (e.VR() != VR_IS) return std::nullopt;
  std::string text;
  if (!TextValue(e, index, text)) return std::nullopt;
  return ParseInteger(text);
}

template <class T>
std::optional<T> Narrow(std::optional<std::int64_t> v) {
  // The types used here have at most 32 bits, so both limits fit in 64 bits and the comparison is
  // exact. For uint16, 65535 passes, while 70000 and -1 give an empty result instead of wrapping.
  if (!v || *v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      *v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(*v);
}

const TanDDESet* ListOf(const iDDE& e) {
  if (auto* s = dynamic_cast<const TanDDESequenceValue*>(e.FValue)) return s;
  return nullptr;
}

}  // namespace

std::optional<std::uint16_t> ValueUInt16(const iDDE& element, int index) {
  return Narrow<std::uint16_t>(IntegerValue(element, index));
}

std::optional<std::int32_t> ValueInt32(const iDDE& element, int index) {
  return Narrow<std::int32_t>(IntegerValue(element, index));
}

std::optional<std::uint32_t> ValueUInt32(const iDDE& element, int index) {
  return Narrow<std::uint32_t>(IntegerValue(element, index));
}

std::optional<double> ValueDouble(const iDDE& element, int index) {
  std::optional<double> out;
  // The 16-bit and 32-bit integers and float convert to double without loss.
  if (VisitNumber(element.FValue, index, [&](auto n) { out = static_cast<double>(n); })) return out;
  // Checked before the text is fetched, so an LO holding "12" gives no number although ValueString
  // can read it.
  if (!IsNumberText(element.VR())) return std::nullopt;
  std::string text;
  if (!TextValue(element, index, text)) return std::nullopt;
  return ParseReal(text);
}

std::optional<std::string> ValueString(const iDDE& element, int index) {
  std::string text;
  if (!TextValue(element, index, text)) return std::nullopt;
  return text;
}

std::optional<int> ValueCount(const iDDE& element) {
  const TanValueBasis* v = element.FValue;
  // Sequences go first and are counted by ItemCount, because the list's own Count would include
  // delimiters.
  if (ListOf(element)) return ItemCount(element);
  if (auto* c = dynamic_cast<const TanCharArray*>(v)) return c->Count();
  if (auto* t = dynamic_cast<const TanTextArray*>(v)) return t->FLength ? 1 : 0;
  std::optional<int> count;
#define TAN_COUNT_SET(T)                                                                          \
  if (auto* s = dynamic_cast<const TanValueSet<T, TanLEV>*>(v)) count = s->Count();                \
  else if (auto* s = dynamic_cast<const TanValueSet<T, TanBEV>*>(v)) count = s->Count();
  TAN_COUNT_SET(std::uint16_t)
  TAN_COUNT_SET(std::int16_t)
  TAN_COUNT_SET(std::uint32_t)
  TAN_COUNT_SET(std::int32_t)
  TAN_COUNT_SET(float)
  TAN_COUNT_SET(double)
#undef TAN_COUNT_SET
  return count;
}

std::optional<int> ItemCount(const iDDE& element) {
  const TanDDESet* list = ListOf(element);
  if (!list) return std::nullopt;
  int n = 0;
  for (int i = 0; i < list->Count(); ++i)
    if (list->At(i)->Tag() == kItemTag) ++n;
  return n;
}

const TanDDESet* ItemAt(const iDDE& element, int index) {
  const TanDDESet* list = ListOf(element);
  if (!list || index < 0) return nullptr;
  int n = 0;
  for (int i = 0; i < list->Count(); ++i) {
    const iDDE* child = list->At(i);
    if (child->Tag() != kItemTag) continue;
    // n advances on items only, so index skips any other child: with two items and a delimiter,
    // index 1 is the second item and index 2 gives null. The returned list belongs to the element
    // and must not outlive it.
    if (n++ == index) return dynamic_cast<const TanDDEItemValue*>(child->FValue);
  }
  return nullptr;
}

std::optional<TanValueExtent> ValueExtent(const iDDE& element) {
  // Offset 0 marks a value that was not stamped; a stamped one lies behind its header.
  if (element.FValueOffset == 0) return std::nullopt;
  return TanValueExtent{element.FValueOffset, element.ByteLength()};
}

std::optional<std::uint16_t> FindUInt16(const TanDDESet& set, std::uint32_t tag, int index) {
  const iDDE* e = set.Find(tag);
  // An absent tag and an unsuitable value both come back as an empty optional; a caller who must
  // tell them apart has to call Find itself.
  return e ? ValueUInt16(*e, index) : std::nullopt;
}

std::optional<std::int32_t> FindInt32(const TanDDESet& set, std::uint32_t tag, int index) {
  const iDDE* e = set.Find(tag);
  return e ? ValueInt32(*e, index) : std::nullopt;
}

std::optional<std::uint32_t> FindUInt32(const TanDDESet& set, std::uint32_t tag, int index) {
  const iDDE* e = set.Find(tag);
  return e ? ValueUInt32(*e, index) : std::nullopt;
}

std::optional<double> FindDouble(const TanDDESet& set, std::uint32_t tag, int index) {
  const iDDE* e = set.Find(tag);
  return e ? ValueDouble(*e, index) : std::nullopt;
}

std::optional<std::string> FindString(const TanDDESet& set, std::uint32_t tag, int index) {
  const iDDE* e = set.Find(tag);
  return e ? ValueString(*e, index) : std::nullopt;
}

std::optional<int> FindValueCount(const TanDDESet& set, std::uint32_t tag) {
  const iDDE* e = set.Find(tag);
  return e ? ValueCount(*e) : std::nullopt;
}

std::optional<int> FindItemCount(const TanDDESet& set, std::uint32_t tag) {
  const iDDE* e = set.Find(tag);
  return e ? ItemCount(*e) : std::nullopt;
}

const TanDDESet* FindItem(const TanDDESet& set, std::uint32_t tag, int index) {
  const iDDE* e = set.Find(tag);
  return e ? ItemAt(*e, index) : nullptr;
}

std::optional<TanValueExtent> FindValueExtent(const TanDDESet& set, std::uint32_t tag) {
  const iDDE* e = set.Find(tag);
  return e ? ValueExtent(*e) : std::nullopt;
}

void StampValueOffsets(iDDE& element, std::uint32_t offset) {
  const std::uint32_t value = offset + element.HeaderSize();
  element.FValueOffset = value;
  // Sequence and item values are both element lists, so this one cast carries the recursion
  // through every nesting level.
  const auto* list = dynamic_cast<const TanDDESet*>(element.FValue);
  if (!list) return;
  std::uint32_t at = value;
  for (int i = 0; i < list->Count(); ++i) {
    iDDE* child = list->At(i);
    StampValueOffsets(*child, at);
    // If the list value starts at 108 and its first child takes 20 bytes, header included, the
    // second child's header is at 128. The sizes must still be those that were read, so stamping
    // has to come before any edit.
    at += child->TotalSize();
  }
}

}  // namespace QVN_dicom
