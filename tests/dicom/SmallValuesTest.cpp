// Tests of the compact storage of numeric values and error texts.
#include "dicom/elements/TanSmallValues.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dicom/elements/TanErrorText.h"

using namespace QVN_dicom;

template <class T>
class SmallValues : public ::testing::Test {};
using ValueTypes = ::testing::Types<std::uint16_t, std::int16_t, std::uint32_t, float, double>;
TYPED_TEST_SUITE(SmallValues, ValueTypes);

// Growing through the inline capacity and beyond keeps every value, copies
// are deep, and resize value-initialises what it adds.
TYPED_TEST(SmallValues, GrowCopyAndResizeLikeAVector) {
  TanSmallValues<TypeParam> values;
  std::vector<TypeParam> expected;
  for (int i = 0; i < 100; ++i) {
    // The values run from 1 to 298: distinct, never zero, and exact in each of the five types, so
    // a lost or zeroed element shows.
    values.emplace_back(static_cast<TypeParam>(i * 3 + 1));
    expected.push_back(static_cast<TypeParam>(i * 3 + 1));
    ASSERT_EQ(values.size(), expected.size());
    // Comparing after each insertion pins a failure to the size at which the storage went wrong.
    ASSERT_TRUE(std::equal(values.begin(), values.end(), expected.begin()));
  }
  TanSmallValues<TypeParam> copy(values);
  // Writing to the source after the copy shows shared storage, if there were any: copy[0] must
  // still be 1.
  values[0] = TypeParam{9};
  EXPECT_EQ(copy[0], TypeParam{1});
  EXPECT_TRUE(std::equal(copy.begin() + 1, copy.end(), expected.begin() + 1));
  TanSmallValues<TypeParam> small;
  small.emplace_back(TypeParam{5});
  // Assigns one element over a hundred, so the old contents must go and the size must shrink.
  copy = small;
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0], TypeParam{5});
  copy.resize(20);
  ASSERT_EQ(copy.size(), 20u);
  EXPECT_EQ(copy[0], TypeParam{5});
  EXPECT_EQ(copy[19], TypeParam{0});
  copy.clear();
  EXPECT_TRUE(copy.empty());
  // Self-assignment by way of a reference, on a container that has just been cleared.
  const auto& same = copy;
  copy = same;
  EXPECT_TRUE(copy.empty());
}

TEST(SmallValues, TrailingBytesKeepFewerThanEight) {
  TanTrailingBytes t;
  EXPECT_TRUE(t.empty());
  t.assign("abc", 3);
  // The string is built from pointer and size, so the bytes need no terminating zero.
  EXPECT_EQ(std::string(t.data(), t.size()), "abc");
  TanTrailingBytes copy = t;
  t.clear();
  EXPECT_EQ(std::string(copy.data(), copy.size()), "abc");
  EXPECT_TRUE(t.empty());
}

TEST(ErrorText, SetClearCopyAndJoin) {
  TanErrorText e;
  EXPECT_TRUE(e.empty());
  EXPECT_STREQ(e.c_str(), "");
  e = "Unable to allocate memory.";
  EXPECT_EQ(e, "Unable to allocate memory.");
  TanErrorText copy = e;
  e = std::string("other");
  EXPECT_EQ(copy, "Unable to allocate memory.");
  // Joining must work with the error text on either side of the plus sign, giving an ordinary
  // string.
  EXPECT_EQ("(" + e + ")", "(other)");
  EXPECT_EQ(std::string("x ") + copy, "x Unable to allocate memory.");
  e = "";
  EXPECT_TRUE(e.empty());
  copy.clear();
  EXPECT_TRUE(copy.empty());
}
