// The explicit VR element factory in both byte orders: what reading, nesting
// and the flags do is the same for little and big endian; only the numbers of
// the stream change order. The cases of one byte order only stand in
// ExplicitDDEFactoryTest.cpp (little endian) and BigEndianDDEFactoryTest.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanExplicitDDEFactory.h"

using namespace QVN_dicom;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Owned = std::unique_ptr<iDDE>;
// The length that says an element's content runs up to a delimiter instead of for a counted number
// of bytes.
constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Adds no padding: the value is as long as the string, so a case that needs an even length must
// pass an even string.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// `n` must not exceed the size of `b`.
Bytes First(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// The buffer holds exactly TotalSize() bytes, so a Write that goes beyond its own claim is an
// overflow the sanitizers can see.
Bytes Encode(const iDDE& e) {
  Bytes out(e.TotalSize());
  e.Write(out.data());
  return out;
}

// Lists the direct members only, without going into nested sequences. Delimiters that the set
// holds show up as tags of their own.
std::vector<std::uint32_t> Tags(const TanDDESet& list) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.At(i)->Tag());
  return out;
}

// Kept apart from the library's own rule, so that the encoders here don't inherit an error from
// the code under test. VRs not listed, such as XX, count as long.
bool LongHeader(const char* vr) {
  static const char* kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO",
                                 "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
  for (const char* s : kShort)
    if (vr[0] == s[0] && vr[1] == s[1]) return false;
  return true;
}

// The narrowing casts keep the low byte: 512, which is 0x0200, becomes 00 02.
Bytes Le16(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// Implicit VR little endian, as the items of an undefined-length UN hold in
// every syntax: (FFFE,element) and a length, or an element of 8-byte header.
Bytes ImplicitItem(std::uint16_t element, std::uint32_t length) { return Cat({Le16(0xFFFE), Le16(element), Le32(length)}); }
// Tag, 32-bit length, value, and no VR. A given `length` replaces the true one even when it is 0,
// which is how an undefined length gets into the header.
Bytes Implicit(std::uint16_t g, std::uint16_t e, const Bytes& value, std::optional<std::uint32_t> length = {}) {
  return Cat({Le16(g), Le16(e), Le32(length.value_or(static_cast<std::uint32_t>(value.size()))), value});
}

// The stream of one byte order: its factory and its encoders.
template <template <class> class BO>
struct Order {
  using Factory = TanExplicitDDEFactory<BO>;
  // Taken from the byte order class that the factory itself is built on, so encoder and factory
  // can't disagree.
  static constexpr bool kBigEndian = BO<std::uint16_t>::kBigEndian;

  // 512 becomes 02 00 in big endian and 00 02 in little endian.
  static Bytes U16(std::uint16_t v) { return kBigEndian ? Bytes{std::uint8_t(v >> 8), std::uint8_t(v)} : Le16(v); }
  static Bytes U32(std::uint32_t v) {
    return kBigEndian ? Bytes{std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}
                      : Le32(v);
  }
  // One element; the header takes the value's length unless `length` is given.
  static Bytes El(std::uint16_t g, std::uint16_t e, const char* vr, const Bytes& value,
                  std::optional<std::uint32_t> length = {}) {
    // The header length may differ from the value on purpose; that is how the cases make elements
    // that claim too much or too little.
    const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(value.size()));
    const Bytes letters = {std::uint8_t(vr[0]), std::uint8_t(vr[1])};
    // Long form: two zero bytes follow the VR, then a 32-bit length, 12 bytes before the value.
    if (LongHeader(vr)) return Cat({U16(g), U16(e), letters, {0, 0}, U32(n), value});
    // Short form: a 16-bit length, 8 bytes before the value. A length above 65535 would lose its
    // upper bits here.
    return Cat({U16(g), U16(e), letters, U16(static_cast<std::uint16_t>(n)), value});
  }
  // Item and delimiter headers: (FFFE,element) and a 32-bit length.
  static Bytes Item(std::uint16_t element, std::uint32_t length) { return Cat({U16(0xFFFE), U16(element), U32(length)}); }
  // Has to be closed by ItemEnd(), since its length is undefined.
  static Bytes ItemOpen() { return Item(0xE000, kUndefined); }
  static Bytes ItemEnd() { return Item(0xE00D, 0); }
  static Bytes SequenceEnd() { return Item(0xE0DD, 0); }
  // Nested sequences of undefined length, `levels` deep.
  static Bytes Nested(int levels) {
    // One level costs 36 bytes: 12 for the sequence header and 8 for the item header, then 8 for
    // each of the two delimiters. All openings come first and all closings last, so the levels lie
    // inside each other.
    const Bytes open = Cat({El(0x0008, 0x1140, "SQ", {}, kUndefined), ItemOpen()});
    const Bytes close = Cat({ItemEnd(), SequenceEnd()});
    Bytes b;
    for (int i = 0; i < levels; ++i) b.insert(b.end(), open.begin(), open.end());
    for (int i = 0; i < levels; ++i) b.insert(b.end(), close.begin(), close.end());
    return b;
  }
  // Reads one element from the start of `b` and takes ownership of it. The result is null when the
  // factory refuses the bytes; bytes left over after the element are no error.
  static Owned Read(Factory& f, const Bytes& b) { return Owned(f.ReadElement(b.data(), b.data() + b.size())); }
};

using Little = Order<TanLEV>;
using Big = Order<TanBEV>;

// gtest asks this class for the suffix of each typed suite. Without it the suites would be told
// apart by index only.
class OrderNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return T::kBigEndian ? "BigEndian" : "LittleEndian";
  }
};

// An empty fixture: each test creates its own factory, so no state passes from one test to the
// next.
template <class O>
class ExplicitDDEFactoryBothOrders : public testing::Test {};
using Orders = testing::Types<Little, Big>;
// Each TYPED_TEST below runs twice, once for each byte order, with TypeParam as its Order.
TYPED_TEST_SUITE(ExplicitDDEFactoryBothOrders, Orders, OrderNames);

}  // namespace

// ---------------------------------------------------------------------------
// Reading

TYPED_TEST(ExplicitDDEFactoryBothOrders, RefusesWhatIsNoElementHere) {
  using O = TypeParam;
  // Numbers in the other byte order: what this one reads as a huge length.
  using Other = std::conditional_t<O::kBigEndian, Little, Big>;
  // Some cases in numbers: the XX element has 10 bytes, fewer than the 12 of a long header. A
  // length of 8 in the other byte order reads as 0x0800, or 2048. In the sequence of length 16,
  // item and element take 8 bytes each and fill it exactly, so it is refused for the element's
  // kind and not for its size.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty buffer", {}},
      {"shorter than a header", First(O::El(0x0028, 0x0010, "US", {0, 2}), 7)},
      {"unknown VR letters with a short header: the long one runs past the end",
       Cat({O::U16(0x0028), O::U16(0x0010), Text("XX"), O::U16(2), {0, 2}})},
      {"VR bytes that are no letters", Cat({O::U16(0x0010), O::U16(0x0010), {0x08, 0x00}, O::U16(4), Text("ABCD")})},
      {"lower-case VR", O::El(0x0010, 0x0010, "pn", Text("AB"))},
      {"the other byte order: the length runs past the end", Other::El(0x0010, 0x0010, "PN", Text("DOE^JOHN"))},
      {"sequence delimiter outside a sequence", O::SequenceEnd()},
      {"item delimiter outside an item", O::ItemEnd()},
      {"item directly inside an item", Cat({O::ItemOpen(), O::ItemOpen(), O::ItemEnd(), O::ItemEnd()})},
      {"item of length 10 whose first child takes 12",
       Cat({O::Item(0xE000, 10), O::El(0x0010, 0x0010, "PN", Text("ABCD"))})},
      {"sequence of length 4 holding an 8-byte item",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, 4), O::Item(0xE000, 0)})},
      {"sequence of length 16 followed by an element",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, 16), O::Item(0xE000, 0), O::El(0x0010, 0x0010, "PN", {})})},
      {"sequence holding an element",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, kUndefined), O::El(0x0010, 0x0010, "PN", Text("AB")), O::SequenceEnd()})},
      {"sequence of undefined length without its delimiter",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, kUndefined), O::Item(0xE000, 0)})},
      {"OB claiming 4 GB", O::El(0x0009, 0x1010, "OB", {1, 2, 3, 4}, 0xFFFFFFF0u)},
      {"FD claiming 65535 bytes", O::El(0x0018, 0x602C, "FD", {0, 0}, 0xFFFF)},
      {"UT claiming more than there is", O::El(0x0040, 0xA160, "UT", Text("abc"), 5)},
      {"OW Pixel Data claiming more than there is", O::El(0x7FE0, 0x0010, "OW", {1, 2}, 4)},
      {"sequence claiming more than there is",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, 0x7FFFFFFF), O::Item(0xE000, 0)})},
      {"item claiming more than there is", O::Item(0xE000, 0x10)},
      {"UN of undefined length without its delimiter",
       Cat({O::El(0x0009, 0x1010, "UN", {}, kUndefined), ImplicitItem(0xE000, 0)})},
      {"nesting deeper than the limit", O::Nested(O::Factory::kMaxNesting + 1)},
      {"nesting far deeper than the stack allows", O::Nested(5000)},
  };
  typename O::Factory f;
  // The deepest nesting allowed must still be read. This shows that one level more is refused for
  // its depth and not for some flaw in what Nested builds.
  ASSERT_NE(O::Read(f, O::Nested(O::Factory::kMaxNesting)), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(O::Read(f, c.bytes), nullptr);
  }
}

// The defined lengths in the stream have to add up, or it would be refused before any cut. The OW
// takes 12 + 8 = 20, the length of its item; with the item's 8-byte header that makes the 28 of
// the inner sequence. The implicit item's 12 is an 8-byte header and the 4 bytes of AB^C.
TYPED_TEST(ExplicitDDEFactoryBothOrders, CutOrCorruptStreamsNeverReadOutsideTheBuffer) {
  using O = TypeParam;
  // A nested stream touching every reader; each copy is allocated at its exact
  // size, so the sanitizers see any read past its end.
  const Bytes whole = Cat({
      O::El(0x0008, 0x1140, "SQ", {}, kUndefined),
      O::ItemOpen(),
      O::El(0x0008, 0x1150, "UI", Text("1.2.3.4")),
      O::El(0x0028, 0x0010, "US", O::U16(512)),
      O::El(0x0008, 0x1199, "SQ", {}, 28),
      O::Item(0xE000, 20),
      O::El(0x0009, 0x1010, "OW", {1, 2, 3, 4, 5, 6, 7, 8}),
      O::El(0x0019, 0x1010, "UN", {}, kUndefined),
      ImplicitItem(0xE000, 12),
      Implicit(0x0010, 0x0010, Text("AB^C")),
      ImplicitItem(0xE0DD, 0),
      O::El(0x7FE0, 0x0010, "OB", {1, 2}),
      O::ItemEnd(),
      O::SequenceEnd(),
  });
  typename O::Factory f;
  Owned e = O::Read(f, whole);
  // The intact stream must be readable and encode back unchanged first; otherwise the refusals
  // below would prove nothing.
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(Encode(*e), whole);
  // The outer sequence has undefined length and its delimiter is the last thing in the stream, so
  // each shorter piece lacks it, or part of it, and must be refused.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(O::Read(f, part), nullptr) << "cut at " << cut;
  }
  // Every byte replaced in turn by values that make lengths huge, zero or odd
  // and tags into items or delimiters: what comes out lies within the buffer
  // and encodes to as many bytes as it claims.
  for (std::size_t i = 0; i < whole.size(); ++i) {
    for (std::uint8_t v : {0x00, 0x01, 0x7F, 0xDD, 0xE0, 0xFE, 0xFF}) {
      Bytes b = whole;
      b[i] = v;
      Owned corrupt = O::Read(f, b);
      // Both outcomes are fine: some changes break the structure, others only alter a value or
      // leave the byte as it was.
      if (corrupt) {
        // Checked before encoding, since Encode allocates and writes as many bytes as TotalSize()
        // claims.
        ASSERT_LE(corrupt->TotalSize(), b.size()) << i;
        EXPECT_EQ(Encode(*corrupt).size(), corrupt->TotalSize());
      }
    }
  }
  // After all these failed reads the flags must be down again, or the next Pixel Data would be
  // handled as if it lay in an item or icon.
  EXPECT_FALSE(f.FPixelInItem);
  EXPECT_FALSE(f.FIconSequence);
}

// ---------------------------------------------------------------------------
// Sequences and items

TYPED_TEST(ExplicitDDEFactoryBothOrders, UndefinedLengthsEndAtTheirDelimitersAndConvertToDefinedOnes) {
  using O = TypeParam;
  // 36 bytes: sequence header 12, item header 8, item delimiter 8, sequence delimiter 8.
  const Bytes bytes = Cat({O::El(0x0008, 0x1140, "SQ", {}, kUndefined), O::ItemOpen(), O::ItemEnd(), O::SequenceEnd()});
  ASSERT_EQ(bytes.size(), 36u);
  typename O::Factory f;
  Owned sq = O::Read(f, bytes);
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->Tag(), 0x00081140u);
  EXPECT_EQ(sq->VR(), VR_SQ);
  // Length() gives back the header's undefined marker, while TotalSize() counts the real bytes,
  // delimiters included.
  EXPECT_EQ(sq->Length(), kUndefinedLength);
  EXPECT_EQ(sq->TotalSize(), 36u);
  EXPECT_EQ(Encode(*sq), bytes);
  ASSERT_NE(sq->AsSequence(), nullptr);
  // The closing delimiter is kept as the last member of the list, so Count() is one more than the
  // number of items here.
  EXPECT_EQ(Tags(*sq->AsSequence()), (std::vector<std::uint32_t>{kItemTag, kSequenceDelimitationTag}));
  iDDE* item = sq->AsSequence()->At(0);
  EXPECT_EQ(item->Length(), kUndefinedLength);
  // Item headers have no VR field.
  EXPECT_EQ(item->VR(), VR_no);
  EXPECT_EQ(Tags(*item->AsItem()), (std::vector<std::uint32_t>{kItemDelimitationTag}));

  // Conversion returns a separate element, and `sq` still owns the source.
  Owned converted(f.ConvertElement(sq.get()));
  ASSERT_NE(converted, nullptr);
  // Both delimiters are gone. What is left is the item's 8-byte header with length 0, which is the
  // whole content of the sequence.
  EXPECT_EQ(converted->Length(), 8u);
  EXPECT_EQ(Encode(*converted), Cat({O::El(0x0008, 0x1140, "SQ", {}, 8), O::Item(0xE000, 0)}));
}

// The sizes follow from 12 bytes of sequence header plus the content. With length 24 and an early
// delimiter, only item and delimiter are taken, 12 + 8 + 8 = 28, and the PN behind them is left.
// The item of length 10 holds a PN of 8 + 2 bytes, so the sequence is 18 long and 30 in total.
TYPED_TEST(ExplicitDDEFactoryBothOrders, DefinedLengthsMustBeFilledExactly) {
  using O = TypeParam;
  const Bytes item0 = O::Item(0xE000, 0);
  const struct {
    const char* name;
    Bytes bytes;
    bool readable;
    // Compared only for readable cases; the refused ones carry 0.
    std::uint32_t totalSize;
  } cases[] = {
      {"one empty item fills 8", Cat({O::El(0x0008, 0x1140, "SQ", {}, 8), item0}), true, 20},
      {"items overrun the length", Cat({O::El(0x0008, 0x1140, "SQ", {}, 4), item0}), false, 0},
      {"two items fill 16", Cat({O::El(0x0008, 0x1140, "SQ", {}, 16), item0, item0}), true, 28},
      {"an element where the second item should be",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, 16), item0, O::El(0x0010, 0x0010, "PN", {})}), false, 0},
      {"a delimiter ends a defined length early",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, 24), item0, O::SequenceEnd(), O::El(0x0010, 0x0010, "PN", {})}), true,
       28},
      {"item elements overrun the item",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, 18), O::Item(0xE000, 6), O::El(0x0010, 0x0010, "PN", Text("AB"))}), false,
       0},
      {"item of defined length with elements",
       Cat({O::El(0x0008, 0x1140, "SQ", {}, 18), O::Item(0xE000, 10), O::El(0x0010, 0x0010, "PN", Text("AB"))}), true,
       30},
  };
  typename O::Factory f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned sq = O::Read(f, c.bytes);
    EXPECT_EQ(sq != nullptr, c.readable);
    if (sq) {
      EXPECT_EQ(sq->TotalSize(), c.totalSize);
    }
  }
}

namespace {

// Records the factory's flags whenever Pixel Data is read or converted.
struct Seen {
  // `target` records only whether a target was set, not which one.
  bool inItem, icon, target;
  // Lets EXPECT_EQ compare whole vectors of these.
  bool operator==(const Seen&) const = default;
};

// Works by overriding the factory's virtual Pixel Data steps. Each override notes the flags before
// it hands on to the base class, so `seen` holds the calls in order, with the state the real step
// is about to meet.
template <class F>
class FlagProbe : public F {
 public:
  iDDE* ReadPixelData(const unsigned char* position, const unsigned char* end) override {
    // `this->` is required because the base class depends on a template parameter, and its members
    // aren't found by plain name.
    seen.push_back({this->FPixelInItem, this->FIconSequence, this->FPixelTarget != nullptr});
    return F::ReadPixelData(position, end);
  }
  iDDE* ConvertPixelData(iDDE* source) override {
    seen.push_back({this->FPixelInItem, this->FIconSequence, this->FPixelTarget != nullptr});
    return F::ConvertPixelData(source);
  }
  std::vector<Seen> seen;
};

}  // namespace

TYPED_TEST(ExplicitDDEFactoryBothOrders, FlagsAreSetOnlyWhileIconAndItemPixelDataAreHandled) {
  using O = TypeParam;
  // The same Pixel Data is read in three places: in an item of the Icon Image Sequence
  // (0088,0200), in an item of another sequence, and at top level.
  const Bytes pixels = O::El(0x7FE0, 0x0010, "OW", {1, 2, 3, 4});
  const Bytes icon = Cat({O::El(0x0088, 0x0200, "SQ", {}, kUndefined), O::ItemOpen(),
                          O::El(0x0028, 0x0100, "US", O::U16(8)), pixels, O::ItemEnd(), O::SequenceEnd()});
  const Bytes other =
      Cat({O::El(0x0008, 0x1140, "SQ", {}, kUndefined), O::ItemOpen(), pixels, O::ItemEnd(), O::SequenceEnd()});
  FlagProbe<typename O::Factory> f;
  Owned read = O::Read(f, icon);
  Owned plain = O::Read(f, other);
  Owned top = O::Read(f, pixels);
  ASSERT_TRUE(read && plain && top);
  // One entry for each read, in the order above. The icon flag comes with the item flag, and no
  // target is set while reading.
  EXPECT_EQ(f.seen, (std::vector<Seen>{{true, true, false}, {true, false, false}, {false, false, false}}));

  // Converting: the item's Pixel Data is converted by this class itself (the
  // probe sees nothing), with the item under construction as target: it takes
  // 8 bits allocated from the item and becomes OB of the pixels' bytes.
  f.seen.clear();
  Owned converted(f.ConvertElement(read.get()));
  ASSERT_NE(converted, nullptr);
  EXPECT_TRUE(f.seen.empty());
  iDDE* convertedPixels = converted->AsSequence()->At(0)->AsItem()->Find(0x7FE00010);
  ASSERT_NE(convertedPixels, nullptr);
  EXPECT_EQ(convertedPixels->VR(), VR_OB);
  // As big-endian words the pixels are 0x0102 and 0x0304. OB is a plain run of bytes with the low
  // byte of each word first, which gives 2, 1, 4, 3; in little endian the bytes already stand that
  // way.
  const Bytes bytes = O::kBigEndian ? Bytes{2, 1, 4, 3} : Bytes{1, 2, 3, 4};
  EXPECT_EQ(Encode(*convertedPixels), O::El(0x7FE0, 0x0010, "OB", bytes));

  EXPECT_FALSE(f.FPixelInItem);
  EXPECT_FALSE(f.FIconSequence);
  EXPECT_EQ(f.FPixelTarget, nullptr);
  // Also after a failed read.
  Bytes broken = icon;
  // Drops the 8 bytes of the sequence delimiter. The read then fails only after the icon's Pixel
  // Data has been handled, when the flags have already been raised.
  broken.resize(broken.size() - 8);
  EXPECT_EQ(O::Read(f, broken), nullptr);
  EXPECT_FALSE(f.FPixelInItem);
  EXPECT_FALSE(f.FIconSequence);
}

TYPED_TEST(ExplicitDDEFactoryBothOrders, UndefinedLengthUNHoldsImplicitLittleEndianItems) {
  using O = TypeParam;
  // The items of a UN of undefined length are implicit VR little endian in
  // every transfer syntax: one item with a PN and a nested sequence, as a
  // sequence re-encoded as UN looks.
  const Bytes implicitPN = Implicit(0x0010, 0x0010, Text("AB^C"));
  // The UID 1.2 is filled up with a zero byte to an even length.
  const Bytes implicitSQ = Cat({Implicit(0x0008, 0x1140, {}, kUndefined), ImplicitItem(0xE000, kUndefined),
                                Implicit(0x0008, 0x1150, {'1', '.', '2', 0}), ImplicitItem(0xE00D, 0),
                                ImplicitItem(0xE0DD, 0)});
  const Bytes items = Cat({ImplicitItem(0xE000, kUndefined), implicitSQ, implicitPN, ImplicitItem(0xE00D, 0)});
  // Only the UN's own header is in the byte order of the stream. The items and even the closing
  // delimiter are little endian, in the big-endian run too.
  const Bytes un = Cat({O::El(0x0009, 0x1010, "UN", {}, kUndefined), items, ImplicitItem(0xE0DD, 0)});
  // An explicit element in the stream's own byte order follows, to show that implicit reading ends
  // with the UN.
  const Bytes stream = Cat({un, O::El(0x0010, 0x0020, "LO", Text("ID"))});
  typename O::Factory f;
  Owned e = O::Read(f, stream);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->VR(), VR_UN);
  EXPECT_EQ(e->Length(), kUndefinedLength);
  ASSERT_EQ(e->TotalSize(), un.size());
  EXPECT_EQ(Encode(*e), un);
  ASSERT_NE(e->AsSequence(), nullptr);
  EXPECT_EQ(Tags(*e->AsSequence()), (std::vector<std::uint32_t>{kItemTag, kSequenceDelimitationTag}));
  iDDE* pn = e->AsSequence()->At(0)->AsItem()->Find(0x00100010);
  ASSERT_NE(pn, nullptr);
  EXPECT_EQ(pn->GetText(), "AB^C");
  EXPECT_EQ(pn->HeaderSize(), 8u);
  iDDE* nested = e->AsSequence()->At(0)->AsItem()->Find(0x00081140);
  ASSERT_NE(nested, nullptr);
  // The implicit header has no VR letters, so SQ is worked out by the reader.
  EXPECT_EQ(nested->VR(), VR_SQ);
  // The parse goes on after it.
  Owned next(f.ReadElement(stream.data() + e->TotalSize(), stream.data() + stream.size()));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetText(), "ID");
  // A big-endian item inside it is refused.
  EXPECT_EQ(O::Read(f, Cat({O::El(0x0009, 0x1010, "UN", {}, kUndefined), Big::Item(0xE000, 0),
                            ImplicitItem(0xE0DD, 0)})),
            nullptr);

  // Converted, in either byte order, it becomes UN bytes holding the items
  // without the closing delimiter.
  typename Little::Factory little;
  typename Big::Factory big;
  // Both conversions start from the same element, so one of them always goes across to the other
  // byte order.
  Owned toLittle(little.ConvertElement(e.get()));
  Owned toBig(big.ConvertElement(e.get()));
  ASSERT_TRUE(toLittle && toBig);
  // The items are compared byte for byte and keep their undefined lengths; only the outer header
  // follows the byte order of the target.
  EXPECT_EQ(Encode(*toLittle), Little::El(0x0009, 0x1010, "UN", items));
  EXPECT_EQ(Encode(*toBig), Big::El(0x0009, 0x1010, "UN", items));
}

namespace {

// Reads Pixel Data as an element whose value could not be allocated.
template <class F>
class FailingAllocation : public F {
 public:
  iDDE* ReadPixelData(const unsigned char* position, const unsigned char* end) override {
    iDDE* e = F::ReadPixelData(position, end);
    if (e) {
      e->FValue->FValid = false;
      e->FValue->FErrorText = "Unable to allocate memory.";
    }
    return e;
  }
};

}  // namespace

TYPED_TEST(ExplicitDDEFactoryBothOrders, AChildThatFailedToHoldItsValueFailsTheReadWithItsReason) {
  using O = TypeParam;
  const Bytes pixels = O::El(0x7FE0, 0x0010, "OW", {1, 2, 3, 4});
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"in an item", Cat({O::Item(0xE000, static_cast<std::uint32_t>(pixels.size())), pixels})},
      {"in an item of a sequence",
       Cat({O::El(0x0088, 0x0200, "SQ", {}, kUndefined), O::ItemOpen(), pixels, O::ItemEnd(), O::SequenceEnd()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingAllocation<typename O::Factory> f;
    typename O::Factory plain;
    // The same bytes are read by an unchanged factory first, so the refusal that follows can only
    // come from the failed value.
    ASSERT_NE(O::Read(plain, c.bytes), nullptr);
    EXPECT_EQ(O::Read(f, c.bytes), nullptr);
    // The reason names the element that failed, followed by its value's error text. The text is
    // the same for both depths: the enclosing item and sequence add nothing to it.
    EXPECT_EQ(f.FReadError, "(7FE0,0010) Unable to allocate memory.");
  }
}

// ---------------------------------------------------------------------------
// Building

TYPED_TEST(ExplicitDDEFactoryBothOrders, NewRefusesDelimitersForeignPixelVRsAndValuesTooLongForTheirHeader) {
  using O = TypeParam;
  typename O::Factory f;
  // Delimiters can't be made as elements of their own; sequences and items of undefined length are
  // created with theirs in place.
  EXPECT_EQ(f.NewElement(0xFFFE, 0xE00D, {}), nullptr);
  EXPECT_EQ(f.NewElement(0xFFFE, 0xE0DD, {}), nullptr);
  const std::string big(70000, 'x');
  // The VR of (0020,4000) has a 16-bit length field, which ends at 65535, so 70000 bytes don't
  // fit.
  EXPECT_EQ(f.NewElement(0x0020, 0x4000, {big}), nullptr);
  // 40000 US values of 2 bytes each make 80000 bytes, again too many for a 16-bit length, though
  // the number of values alone would fit.
  std::vector<TanValueArg> many(40000, TanValueArg(7));
  EXPECT_EQ(f.NewElement(0x0028, 0x0010, TanValueArgs(many)), nullptr);
  // A long header holds it.
  Owned ut(f.NewElement(0x0040, 0xA160, {big}));
  ASSERT_NE(ut, nullptr);
  EXPECT_EQ(ut->Length(), 70000u);
  EXPECT_EQ(f.NewPixelData(VR_OF, 4, "abcd"), nullptr);
  EXPECT_EQ(f.NewPixelData(VR_UN, 4, "abcd"), nullptr);
  // New Pixel Data needs a real byte count; the undefined marker is not taken as one.
  EXPECT_EQ(f.NewPixelData(VR_OB, kUndefinedLength, nullptr), nullptr);
  const TanBytes fragments[] = {{3, "abc"}};
  EXPECT_EQ(f.NewPixelDataFromFragments(VR_OF, 1, fragments), nullptr);
  EXPECT_EQ(f.NewPixelDataFromFragments(VR_UN, 1, fragments), nullptr);
}

TYPED_TEST(ExplicitDDEFactoryBothOrders, NewSequencesItemsAndPixelData) {
  using O = TypeParam;
  typename O::Factory f;
  // 3 + 2 bytes join to the five of abcde and get one zero byte at the end. Padding each fragment
  // by itself would put a zero after abc.
  const TanBytes fragments[] = {{3, "abc"}, {2, "de"}};
  const struct {
    const char* name;
    // The elements are created while the table is being built; the loop takes each one into an
    // Owned, which frees it.
    iDDE* made;
    Bytes expected;
  } cases[] = {
      {"sequence, undefined", f.NewSequence(0x0008, 0x1140, true),
       Cat({O::El(0x0008, 0x1140, "SQ", {}, kUndefined), O::SequenceEnd()})},
      {"sequence", f.NewSequence(0x0008, 0x1140, false), O::El(0x0008, 0x1140, "SQ", {})},
      {"item, undefined", f.NewItem(true), Cat({O::ItemOpen(), O::ItemEnd()})},
      {"item", f.NewItem(false), O::Item(0xE000, 0)},
      {"OB Pixel Data, odd", f.NewPixelData(VR_OB, 5, "abcde"), O::El(0x7FE0, 0x0010, "OB", {'a', 'b', 'c', 'd', 'e', 0})},
      {"OW Pixel Data without bytes", f.NewPixelData(VR_OW, 4, nullptr), O::El(0x7FE0, 0x0010, "OW", {0, 0, 0, 0})},
      {"empty Pixel Data", f.NewPixelData(VR_OB, 0, nullptr), O::El(0x7FE0, 0x0010, "OB", {})},
      {"fragments joined in order", f.NewPixelDataFromFragments(VR_OB, 2, fragments),
       O::El(0x7FE0, 0x0010, "OB", {'a', 'b', 'c', 'd', 'e', 0})},
      {"no fragments", f.NewPixelDataFromFragments(VR_OB, 0, nullptr), O::El(0x7FE0, 0x0010, "OB", {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned e(c.made);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Encode(*e), c.expected);
    EXPECT_EQ(e->TotalSize(), c.expected.size());
  }
  // An item built new follows the length of what is put into it.
  Owned item(f.NewItem(false));
  ASSERT_TRUE(item->AsItem()->InsertSorted(f.NewElement(0x0028, 0x0010, {512})));
  // The US element takes 8 + 2 = 10 bytes, and the item's length has grown from 0 to 10 with the
  // insertion.
  EXPECT_EQ(Encode(*item), Cat({O::Item(0xE000, 10), O::El(0x0028, 0x0010, "US", O::U16(512))}));
}
