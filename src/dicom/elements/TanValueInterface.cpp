/*
 * Gives callers one set of accessors over FValue, whose concrete class is found by trying dynamic
 * casts in turn. A null FValue fails each cast just as an unsuitable class does, so both take the
 * same path. What follows a mismatch depends on the method: the plain getters return zero or an
 * empty text, the setters leave the value alone, the push methods return false, and the typed
 * casts, Count and the indexed getters raise a check. Number types must match exactly, with no
 * conversion between them.
 */
#include "dicom/elements/TanValueInterface.h"

#include "dicom/elements/TanDDE.h"
#include "platform/Check.h"

namespace QVN_dicom {

namespace {

// Calls f with the value cast to the first matching numeric set class (the
// little-endian instance before the big-endian one, in the order US, SS, UL,
// SL, FL, FD); returns whether one matched.
template <class F>
bool VisitValueSet(TanValueBasis* v, F&& f) {
// The comma expression runs f, drops its result and returns true from VisitValueSet, so the first
// match ends the search.
#define TAN_TRY_SET(T)                                                   \
  if (auto* s = dynamic_cast<TanValueSet<T, TanLEV>*>(v)) return f(*s), true; \
  if (auto* s = dynamic_cast<TanValueSet<T, TanBEV>*>(v)) return f(*s), true;
  TAN_TRY_SET(std::uint16_t)
  TAN_TRY_SET(std::int16_t)
  TAN_TRY_SET(std::uint32_t)
  TAN_TRY_SET(std::int32_t)
  TAN_TRY_SET(float)
  TAN_TRY_SET(double)
#undef TAN_TRY_SET
  return false;
}

template <class T>
T FirstValue(TanValueBasis* v) {
  // An empty set gives zero like a mismatch does, so callers cannot tell either from a stored 0;
  // the optional getters in TanValueGetters.h can.
  if (auto* s = dynamic_cast<TanValueSet<T, TanLEV>*>(v)) return s->Count() ? s->At(0) : T{};
  if (auto* s = dynamic_cast<TanValueSet<T, TanBEV>*>(v)) return s->Count() ? s->At(0) : T{};
  return T{};
}

template <class T>
void SetFirstValue(TanValueBasis* v, T value) {
  if (auto* s = dynamic_cast<TanValueSet<T, TanLEV>*>(v)) s->SetAt(0, value);
  else if (auto* s = dynamic_cast<TanValueSet<T, TanBEV>*>(v)) s->SetAt(0, value);
}

template <class T>
bool PushValue(TanValueBasis* v, T value) {
  // Success is read from the set's FValid after the push, not from the cast alone.
  if (auto* s = dynamic_cast<TanValueSet<T, TanLEV>*>(v)) return s->PushBack(value), s->FValid;
  if (auto* s = dynamic_cast<TanValueSet<T, TanBEV>*>(v)) return s->PushBack(value), s->FValid;
  return false;
}

}  // namespace

std::uint32_t TanValueInterface::ByteLength() const { return FValue ? FValue->ByteLength() : 0; }

unsigned char* TanValueInterface::Data() const {
  auto* b = dynamic_cast<TanValueBuffer*>(FValue);
  // An empty buffer also gives null, as it holds no block. A pointer obtained here is stale once
  // the value is resized.
  return b ? b->FData : nullptr;
}

const char* TanValueInterface::ErrorText() const { return FValue ? FValue->FErrorText.c_str() : ""; }

VALUE_ITEM* TanValueInterface::AsItem() const {
  auto* v = dynamic_cast<VALUE_ITEM*>(FValue);
  // The cast result is returned after the check as it is, so a caller that continues past a failed
  // check holds null. AsSequence and AsEPD work alike.
  TAN_CHECK_TEXT(v != nullptr, "dynamic_cast<VALUE_ITEM*>(FValue) != NULL");
  return v;
}

VALUE_SQ* TanValueInterface::AsSequence() const {
  auto* v = dynamic_cast<VALUE_SQ*>(FValue);
  TAN_CHECK_TEXT(v != nullptr, "dynamic_cast<VALUE_SQ*>(FValue) != NULL");
  return v;
}

VALUE_EPD* TanValueInterface::AsEPD() const {
  auto* v = dynamic_cast<VALUE_EPD*>(FValue);
  TAN_CHECK_TEXT(v != nullptr, "dynamic_cast<VALUE_EPD*>(FValue) != NULL");
  return v;
}

std::uint16_t TanValueInterface::GetUShort() const { return FirstValue<std::uint16_t>(FValue); }
std::uint32_t TanValueInterface::GetULong() const { return FirstValue<std::uint32_t>(FValue); }
// Reads FD sets only: an FL or US value gives 0 here, whereas ValueDouble would convert it.
double TanValueInterface::GetDouble() const { return FirstValue<double>(FValue); }

TanValueInterface& TanValueInterface::SetUShort(std::uint16_t v) {
  SetFirstValue(FValue, v);
  return *this;
}

TanValueInterface& TanValueInterface::SetULong(std::uint32_t v) {
  SetFirstValue(FValue, v);
  return *this;
}

std::string TanValueInterface::GetText() const {
  // Character strings first: the most common kind, and no value set is one.
  if (auto* c = dynamic_cast<TanCharArray*>(FValue)) return c->ToText();
  std::string text;
  // The return value of VisitValueSet decides, not the text, so an empty set still counts as
  // handled and later casts are skipped.
  if (VisitValueSet(FValue, [&](auto& s) { text = s.ToText(); })) return text;
  if (auto* t = dynamic_cast<TanTextArray*>(FValue)) return t->ToText();
  if (auto* b = dynamic_cast<TanOBArray*>(FValue)) return b->ToText();
  return {};
}

TanValueInterface& TanValueInterface::SetText(std::string_view text) {
  // Numeric sets are not among the targets, so a text given to a US or FD value changes nothing;
  // those are filled through the push methods or SetUShort and SetULong.
  if (auto* c = dynamic_cast<TanCharArray*>(FValue)) c->SetText(text);
  else if (auto* t = dynamic_cast<TanTextArray*>(FValue)) t->SetText(text);
  else if (auto* b = dynamic_cast<TanOBArray*>(FValue)) b->SetText(text);
  return *this;
}

// The argument type selects the set class, so PushUShort works on US sets only and PushShort on a
// US set returns false.
bool TanValueInterface::PushUShort(std::uint16_t v) { return PushValue(FValue, v); }
bool TanValueInterface::PushShort(std::int16_t v) { return PushValue(FValue, v); }
bool TanValueInterface::PushULong(std::uint32_t v) { return PushValue(FValue, v); }
bool TanValueInterface::PushLong(std::int32_t v) { return PushValue(FValue, v); }
bool TanValueInterface::PushFloat(float v) { return PushValue(FValue, v); }
bool TanValueInterface::PushDouble(double v) { return PushValue(FValue, v); }
bool TanValueInterface::PushText(std::string_view text) {
  auto* c = dynamic_cast<TanCharArray*>(FValue);
  if (!c) return false;
  c->Append(text);
  return true;
}

int TanValueInterface::Count() const {
  int count = -1;
  if (VisitValueSet(FValue, [&](auto& s) { count = s.Count(); })) return count;
  if (auto* c = dynamic_cast<TanCharArray*>(FValue)) return c->Count();
  if (auto* b = dynamic_cast<TanOBArray*>(FValue)) return static_cast<int>(b->Count());
  // Word and OF arrays have separate classes for each byte order, hence the paired casts.
  if (auto* w = dynamic_cast<TanOWArrayLE*>(FValue)) return static_cast<int>(w->Count());
  if (auto* w = dynamic_cast<TanOWArrayBE*>(FValue)) return static_cast<int>(w->Count());
  if (auto* l = dynamic_cast<TanOFArrayLE*>(FValue)) return static_cast<int>(l->Count());
  if (auto* l = dynamic_cast<TanOFArrayBE*>(FValue)) return static_cast<int>(l->Count());
  // Reached when no class above matched, a null FValue included; -1 cannot be confused with the
  // count of an empty value.
  TAN_CHECK(false);
  return -1;
}

TanValueInterface& TanValueInterface::GetUShortAt(std::uint16_t& out, int index) {
  // Unlike GetUShort this also reads OW words. On a mismatch out keeps its earlier value, so
  // callers should initialise it.
  if (auto* s = dynamic_cast<TanValueSet<std::uint16_t, TanLEV>*>(FValue)) out = s->At(index);
  else if (auto* s = dynamic_cast<TanValueSet<std::uint16_t, TanBEV>*>(FValue)) out = s->At(index);
  else if (auto* w = dynamic_cast<TanOWArrayLE*>(FValue)) out = w->At(static_cast<unsigned>(index));
  else if (auto* w = dynamic_cast<TanOWArrayBE*>(FValue)) out = w->At(static_cast<unsigned>(index));
  else TAN_CHECK(false);
  return *this;
}

TanValueInterface& TanValueInterface::GetTextAt(std::string& out, int index) {
  const bool isSet = VisitValueSet(FValue, [&](auto& s) {
    // A bad index raises the check and leaves out unchanged, yet isSet is still true, so the
    // method returns below without raising a second check for the class.
    if (TAN_CHECK_TEXT(index >= 0 && index < s.Count(), "vector")) out = NumberText(s.At(index));
  });
  if (isSet) return *this;
  if (auto* c = dynamic_cast<TanCharArray*>(FValue)) out = c->Value(index);
  else TAN_CHECK(false);
  return *this;
}

}  // namespace QVN_dicom
