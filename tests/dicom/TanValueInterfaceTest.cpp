/*
 * Reads, sets and pushes values through the iDDE interface, where the caller does not see which
 * value class an element holds. Make wraps a value class in an element, and the tests call it with
 * matching and mismatching types. The fixture collects the expression of each reported check in
 * g_checks, so a test can tell a quiet neutral answer from one that also reported a failed check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "platform/Check.h"

using namespace QVN_dicom;

namespace {

std::vector<std::string> g_checks;
// The observer is a plain function without a context argument, so its findings have to go to a
// global.
void Record(const char* e, const char*, int) { g_checks.push_back(e); }

class TanValueInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global outlives each fixture object, so entries of an earlier test must be dropped here.
    g_checks.clear();
    platform::SetCheckObserver(&Record);
  }
  void TearDown() override { platform::SetCheckObserver(nullptr); }
};

// The arguments after the VR are forwarded to the element's constructor, so each value class can
// be built in its own way. The tag is the same for every element.
template <class V, class... A>
std::unique_ptr<iDDE> Make(std::uint16_t vr, A&&... args) {
  return std::unique_ptr<iDDE>(
      new TanDDE<ExplicitLongLEHeader, V>(0x0009, 0x1001, vr, std::forward<A>(args)...));
}

}  // namespace

TEST_F(TanValueInterfaceTest, GetTextByClass) {
  auto us = Make<TanCVSingle<std::uint16_t, TanLEV>>(VR_US, 0);
  EXPECT_EQ(us->GetText(), "");
  us->PushUShort(1);
  us->PushUShort(2);
  // Numbers are joined with a bar, while the text value below keeps its backslash.
  EXPECT_EQ(us->GetText(), "1|2");
  EXPECT_EQ(Make<TanOWArrayLE>(VR_OW, 4u)->GetText(), "");
  auto ds = Make<TanCharArray>(VR_DS, 5u, "40\\80");
  // The five characters are stored with a pad byte, which the whole text leaves out, unlike the
  // single parts below.
  EXPECT_EQ(ds->GetText(), "40\\80");
  std::string out = "unchanged";
  ds->GetTextAt(out, 1);
  EXPECT_EQ(out, "80 ");  // parts are untrimmed: the pad byte of the odd text stays
  ds->GetTextAt(out, 0);
  EXPECT_EQ(out, "40");
  auto ss = Make<TanCVSingle<std::int16_t, TanBEV>>(VR_SS, 0);
  ss->PushShort(-5);
  EXPECT_EQ(ss->GetText(), "-5");
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(TanValueInterfaceTest, CountByClass) {
  EXPECT_EQ(Make<TanCharArray>(VR_CS, 0u)->Count(), 0);
  EXPECT_EQ(Make<TanCharArray>(VR_CS, 3u, "A\\B")->Count(), 2);
  // Words are counted, not bytes: 6 / 2 = 3.
  EXPECT_EQ(Make<TanOWArrayLE>(VR_OW, 6u)->Count(), 3);
  EXPECT_TRUE(g_checks.empty());
  // This class has no count: it answers -1, which differs from the 0 of an empty value, and
  // reports one check.
  EXPECT_EQ(Make<TanTextArray>(VR_LT, std::string("text"))->Count(), -1);
  EXPECT_EQ(g_checks, std::vector<std::string>{"false"});
}

TEST_F(TanValueInterfaceTest, NeutralResultsForValuesFromFiles) {
  // Elements read from files may carry an unexpected VR or no value at all:
  // typed access answers neutrally and the program goes on.
  auto empty = Make<TanCVSingle<std::uint16_t, TanLEV>>(VR_US, 0);
  EXPECT_EQ(empty->GetUShort(), 0);
  auto text = Make<TanCharArray>(VR_CS, 3u, "512");
  // The characters 512 are not converted; a text value has no number to give.
  EXPECT_EQ(text->GetUShort(), 0);
  EXPECT_EQ(text->GetULong(), 0u);
  EXPECT_EQ(text->GetDouble(), 0.0);
  EXPECT_EQ(text->AsSequence(), nullptr);
  // The expression is compared as text, so rewording that condition in the library breaks this
  // test.
  EXPECT_EQ(g_checks.back(), "dynamic_cast<VALUE_SQ*>(FValue) != NULL");

  auto us = Make<TanCVSingle<std::uint16_t, TanLEV>>(VR_US, 0);
  us->PushUShort(7);
  us->PushUShort(8);
  // A start value other than 0 proves that the failed call writes its neutral result. The text
  // variant below leaves its argument alone instead.
  std::uint16_t w = 99;
  us->GetUShortAt(w, 5);
  EXPECT_EQ(w, 0);  // failed range check, neutral value
  std::string out = "kept";
  us->GetTextAt(out, 5);
  EXPECT_EQ(out, "kept");
  text->GetUShortAt(w, 0);
  EXPECT_EQ(g_checks.back(), "false");
}

TEST_F(TanValueInterfaceTest, SettersChangeOnlyTheirClasses) {
  auto us = Make<TanCVSingle<std::uint16_t, TanBEV>>(VR_US, 0);
  us->PushUShort(7);
  us->PushUShort(8);
  // Only the first value is replaced. The second stays, so the length is still 2 * 2 = 4 bytes.
  us->SetUShort(3);
  EXPECT_EQ(us->GetText(), "3|8");
  EXPECT_EQ(us->Length(), 4u);
  us->SetText("AB");
  EXPECT_EQ(us->GetText(), "3|8");
  auto lt = Make<TanTextArray>(VR_LT, std::string());
  lt->SetText("AB");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(lt->Data()), 2), "AB");
  // Numbers offer no raw buffer even when values are present; a byte array has none while it is
  // empty.
  EXPECT_EQ(us->Data(), nullptr);
  EXPECT_EQ(Make<TanOBArray>(VR_OB, 0u)->Data(), nullptr);
  auto ul = Make<TanCVSingle<std::uint32_t, TanLEV>>(VR_UL, 0);
  ul->PushULong(1);
  ul->SetULong(0xDEADBEEF);
  EXPECT_EQ(ul->GetULong(), 0xDEADBEEFu);
  EXPECT_STREQ(ul->ErrorText(), "");
}

TEST_F(TanValueInterfaceTest, PushTextUsesTheSeparator) {
  // FSeparator belongs to the value, not to iDDE, so this element is held by its concrete type
  // instead of coming from Make.
  auto pn = std::make_unique<TanDDE<ExplicitShortLEHeader, TanCharArray>>(0x0010, 0x0010, VR_PN, 1u, "A");
  pn->FDDEValue.FSeparator = '=';
  pn->PushText("B");
  EXPECT_EQ(pn->GetText(), "A=B");
}

TEST_F(TanValueInterfaceTest, PushOnAnotherClassIsRefusedAndLeavesTheValue) {
  // A value read from a file may have any class: a text may arrive as UN.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<iDDE>()> make;
    std::function<bool(iDDE&)> push;
  };
  // Equal width is not enough to be accepted: a signed short is refused by an unsigned value of
  // the same 16 bits.
  const std::vector<Case> cases = {
      {"US into CS", [] { return Make<TanCharArray>(VR_CS, 2u, "AB"); }, [](iDDE& e) { return e.PushUShort(1); }},
      {"SS into US", [] { return Make<TanCVSingle<std::uint16_t, TanLEV>>(VR_US, 0); },
       [](iDDE& e) { return e.PushShort(-1); }},
      {"UL into UN", [] { return Make<TanOBArray>(VR_UN, 4u, "045Y"); }, [](iDDE& e) { return e.PushULong(7); }},
      {"SL into FD", [] { return Make<TanCVSingle<double, TanLEV>>(VR_FD, 0); },
       [](iDDE& e) { return e.PushLong(-7); }},
      {"FL into OW", [] { return Make<TanOWArrayLE>(VR_OW, 4u); }, [](iDDE& e) { return e.PushFloat(1.5f); }},
      {"FD into LT", [] { return Make<TanTextArray>(VR_LT, std::string_view("note")); },
       [](iDDE& e) { return e.PushDouble(2.5); }},
      {"text into UN", [] { return Make<TanOBArray>(VR_UN, 4u, "045Y"); },
       [](iDDE& e) { return e.PushText("046Y"); }},
      {"text into US", [] { return Make<TanCVSingle<std::uint16_t, TanLEV>>(VR_US, 0); },
       [](iDDE& e) { return e.PushText("1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = c.make();
    // Length and text are taken before the push, so the same checks serve empty and filled values.
    const std::uint32_t length = e->ByteLength();
    const std::string text = e->GetText();
    EXPECT_FALSE(c.push(*e));
    EXPECT_EQ(e->ByteLength(), length);
    EXPECT_EQ(e->GetText(), text);
    // A refused push is reported by its result alone and does not mark the element invalid.
    EXPECT_TRUE(e->IsValid());
  }
}

TEST_F(TanValueInterfaceTest, PushOnItsOwnClassIsTaken) {
  auto us = Make<TanCVSingle<std::uint16_t, TanLEV>>(VR_US, 0);
  EXPECT_TRUE(us->PushUShort(3));
  auto cs = Make<TanCharArray>(VR_CS, 0u);
  EXPECT_TRUE(cs->PushText("A"));
  EXPECT_EQ(us->GetText(), "3");
  EXPECT_EQ(cs->GetText(), "A");
}
