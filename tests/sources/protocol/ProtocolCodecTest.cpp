// Wire bytes of the message coder and decoder, the header and the route
// stack, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WireBytes.h"
#include "sources/network/TanWindowSocketLibrary.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/PduHeader.h"
#include "sources/protocol/TanQVNProtocolCoder.h"
#include "sources/protocol/TanQVNProtocolDecoder.h"
#include "sources/protocol/TsgIPAddressList.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Hands the bytes over as an owned buffer object, which the overloads of Dispatch and DispatchData
// that take ownership need; the test keeps its own vector and can reuse it for the next decode.
std::unique_ptr<TanBufferObject> Buffer(const Bytes& bytes) {
  auto b = std::make_unique<TanBufferObject>();
  b->Append(static_cast<std::uint32_t>(bytes.size()), bytes.data());
  return b;
}

// A null pointer and a buffer of size 0 both come back as empty bytes, so a test that must tell
// them apart checks the pointer or the return value separately.
Bytes Contents(const TanBufferObject* b) {
  return b == nullptr ? Bytes{} : Bytes(b->FBuffer, b->FBuffer + b->FSize);
}

// Collects the network layer's reports for one case.
struct CapturedLog {
  // The sink is shared by the whole process and captures this object, so the object must stay
  // where it was built and only one may be live at a time. A second one would take the reports
  // over, and its destructor would leave the first without a sink.
  CapturedLog() { netlog::SetSink([this](std::string_view m) { text += std::string(m) + "\n"; }); }
  // Takes the sink away before the text it writes to is gone; a later report would otherwise
  // append to a destroyed string.
  ~CapturedLog() { netlog::SetSink(nullptr); }
  std::string text;
};

TEST(PduHeader, EncodesMagicTypeAndBigEndianLength) {
  struct Case {
    std::uint8_t type;
    std::uint32_t length;
    std::array<std::uint8_t, 12> bytes;
  };
  // 300 is 0x012C, so the last two bytes are 01 and 2C. The length 0x01020304 has four different
  // bytes, so swapped bytes would show, which a length of 0 could not reveal.
  const Case cases[] = {
      {211, 300, {'Q', 'V', 'N', 0, 0xD3, 0, 0, 0, 0x00, 0x00, 0x01, 0x2C}},
      {201, 0, {'Q', 'V', 'N', 0, 0xC9, 0, 0, 0, 0, 0, 0, 0}},
      {216, 0x01020304, {'Q', 'V', 'N', 0, 0xD8, 0, 0, 0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pdu::EncodeHeader(c.type, c.length), c.bytes) << int(c.type);
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    // The same table row is read back, so encoder and decoder are each held to the literal bytes
    // and not merely to one another.
    ASSERT_TRUE(pdu::DecodeHeader(c.bytes.data(), type, length));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(length, c.length);
  }
}

TEST(PduHeader, IgnoresBytesFiveToSevenAndRefusesAWrongMagic) {
  std::uint8_t type = 0;
  std::uint32_t length = 0;
  // The offsets count from zero: 0xAA, 0xBB and 0xCC stand between the type at 4 and the length at
  // 8, and neither of the two may pick them up.
  const std::uint8_t noisy[12] = {'Q', 'V', 'N', 0, 212, 0xAA, 0xBB, 0xCC, 0, 0, 0, 9};
  ASSERT_TRUE(pdu::DecodeHeader(noisy, type, length));
  EXPECT_EQ(type, 212);
  EXPECT_EQ(length, 9u);
  for (int i = 0; i < 4; ++i) {
    std::uint8_t wrong[12] = {'Q', 'V', 'N', 0, 212, 0, 0, 0, 0, 0, 0, 9};
    // Changes one bit in one of the four magic bytes per round. 'Q' (0x51) becomes 'q' (0x71), so
    // the comparison must respect case, and the zero at index 3 becomes 0x20, so that byte counts
    // as part of the magic too.
    wrong[i] ^= 0x20;
    EXPECT_FALSE(pdu::DecodeHeader(wrong, type, length)) << i;
  }
}

// The expected bytes are put together field by field with the test's own writer, so a field that
// is moved, widened or left out in the coder shows as a difference. In the forwarded requests the
// route comes before the return block; 211 has a block but no route.
TEST(ProtocolCoder, RequestBodiesAreTheTableFieldsInOrder) {
  const Bytes route = {10, 1, 2, 3};
  const Bytes block = wire::Block(7);
  struct Case {
    const char* name;
    TanEncodedBody encoded;
    Bytes expected;
  };
  // The first of the 12 filters is 300 letters long and must arrive cut to 255; the other 11 are
  // empty. The coder takes ownership of the container, so each case needs a new one.
  auto filters = [] {
    auto f = std::make_unique<TabFiltersContainer>();
    for (int i = 0; i < 12; ++i) f->GetField(i)->SetText(i == 0 ? std::string(300, 'A') : std::string());
    return f;
  };
  // Field 0 holds "a" and field 6 holds "g". Seven different values make the order of the fields
  // visible in the body.
  auto edits = [] {
    auto e = std::make_unique<TabEditContainer>();
    for (int i = 0; i < 7; ++i) *e->FieldByIndex(i) = std::string(1, char('a' + i));
    return e;
  };
  // Points easily missed when changing the coder: a null route is still written, as a zero length;
  // 221 counts its names in a Long while 231 and 233 use a Word; and null filters in 233 still
  // give 12 empty texts.
  Case cases[] = {
      {"211", TanQVNProtocolCoder::EncodeQueryPatients(Buffer(block), filters(), "user", "pw"),
       wire::Bytes().B(block).S(std::string(255, 'A')).Texts(11).S("user").S("pw").data},
      {"213", TanQVNProtocolCoder::EncodeReadFile(Buffer(route), Buffer(block), "S1/IM1"),
       wire::Bytes().B(route).B(block).S("S1/IM1").data},
      {"213 empty route and path", TanQVNProtocolCoder::EncodeReadFile(nullptr, Buffer(block), ""),
       wire::Bytes().Long(0).B(block).Byte(0).data},
      {"215", TanQVNProtocolCoder::EncodeReadFileRange(Buffer(route), Buffer(block), "F", 0x01020304, 4096, '1', '2'),
       wire::Bytes().B(route).B(block).S("F").Long(0x01020304).Long(4096).Byte('1').Byte('2').data},
      {"217", TanQVNProtocolCoder::EncodeReadHeaderInfo(Buffer(route), Buffer(block), "H"),
       wire::Bytes().B(route).B(block).S("H").data},
      {"221 names trimmed", TanQVNProtocolCoder::EncodeSendToBurn(Buffer(route), Buffer(block), {"  S1 ", "S2"}),
       wire::Bytes().B(route).B(block).Long(2).S("S1").S("S2").data},
      {"231", TanQVNProtocolCoder::EncodeEditSeries(Buffer(route), Buffer(block), {"S1"}, edits(), filters()),
       wire::Bytes().B(route).B(block).Word(1).S("S1").S("a").S("b").S("c").S("d").S("e").S("f").S("g")
           .S(std::string(255, 'A')).Texts(11).data},
      {"233", TanQVNProtocolCoder::EncodeDeleteSeries(Buffer(route), Buffer(block), {"S1", "S2"}, nullptr),
       wire::Bytes().B(route).B(block).Word(2).S("S1").S("S2").Texts(12).data},
  };
  for (Case& c : cases) {
    // A refused request has no body but an error text, so the case stops here and prints that text
    // instead of comparing empty bytes.
    ASSERT_TRUE(c.encoded.body) << c.name << ": " << c.encoded.error;
    EXPECT_EQ(Contents(c.encoded.body.get()), c.expected) << c.name;
  }
}

// A text on the wire has a single byte for its length, so 255 characters is the most it can carry.
// Cutting a path or folder name would name something else, so those are refused, whereas a cut
// user name is let through.
TEST(ProtocolCoder, RefusesPathsAndFolderNamesPastTheShortStringLimit) {
  const std::string fits(255, 'p');
  const std::string tooLong(256, 'p');
  EXPECT_TRUE(TanQVNProtocolCoder::EncodeReadFile(nullptr, nullptr, fits).body);
  // Each call is one character over the limit. In the send-to-burn call the long name comes
  // second, so checking just the first name of a list would not be enough.
  const TanEncodedBody refused[] = {
      TanQVNProtocolCoder::EncodeReadFile(nullptr, nullptr, tooLong),
      TanQVNProtocolCoder::EncodeReadFileRange(nullptr, nullptr, tooLong, 0, 1, '1', '2'),
      TanQVNProtocolCoder::EncodeReadHeaderInfo(nullptr, nullptr, tooLong),
      TanQVNProtocolCoder::EncodeSendToBurn(nullptr, nullptr, {"S1", tooLong}),
      TanQVNProtocolCoder::EncodeEditSeries(nullptr, nullptr, {tooLong}, nullptr, nullptr),
      TanQVNProtocolCoder::EncodeDeleteSeries(nullptr, nullptr, {tooLong}, nullptr),
  };
  for (const TanEncodedBody& r : refused) {
    EXPECT_FALSE(r.body);
    // The error has to name the limit, so that whoever reads it knows why the request was not
    // sent.
    EXPECT_NE(r.error.find("255"), std::string::npos) << r.error;
  }
  // A user name or password is only cut.
  const auto query = TanQVNProtocolCoder::EncodeQueryPatients(nullptr, nullptr, tooLong, "pw");
  ASSERT_TRUE(query.body);
  // Null block: 4 bytes of zero length. Null filters: 12 empty texts of one length byte. User: one
  // length byte and 255 characters, 256. "pw": 3. Together 275 bytes, which shows the
  // 256-character name lost exactly one character.
  EXPECT_EQ(query.body->FSize, 4u + 12u + 256u + 3u);
}

// The route works directly on a buffer that the test owns, here on the stack, so the list must
// neither free it nor outlive it. Top and Pop have to be harmless both without a buffer and with
// an empty one.
TEST(RouteStack, PushTopPopAsTheBytesOfTheStack) {
  TanBufferObject buffer;
  TsgIPAddressList route;
  EXPECT_EQ(route.Top(), "");  // no buffer
  route.Pop();
  route.SetBuffer(&buffer);
  EXPECT_EQ(route.Top(), "");
  route.Pop();
  EXPECT_EQ(buffer.FSize, 0u);
  ASSERT_TRUE(route.Push("10.1.2.3"));
  EXPECT_EQ(Contents(&buffer), (Bytes{0x0A, 0x01, 0x02, 0x03}));
  EXPECT_EQ(route.Top(), "10.1.2.3");
  ASSERT_TRUE(route.Push("192.168.0.255"));
  EXPECT_EQ(route.Top(), "192.168.0.255");
  // With two addresses the buffer holds 8 bytes, and after Top the position stands at 4, where the
  // address pushed last begins. Code that goes on reading this buffer must reckon with that.
  EXPECT_EQ(buffer.FPosition, 4u);
  route.Pop();
  EXPECT_EQ(route.Top(), "10.1.2.3");
  route.Pop();
  EXPECT_EQ(buffer.FSize, 0u);
  EXPECT_EQ(route.Top(), "");

  // Formatting works on 4 raw bytes without a buffer or list; 0xFF must come out as 255, so the
  // bytes are taken as unsigned.
  const std::uint8_t bytes[4] = {0xC0, 0xA8, 0x00, 0xFF};
  EXPECT_EQ(TsgIPAddressList::FormatAddress(bytes), "192.168.0.255");
}

TEST(RouteStack, OnlyFourDottedNumbersUpTo255AreAddresses) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // Spaces around an address are accepted, but a part of four digits is refused even when its
  // value is small, as in "0001". An empty part, a trailing dot, a sign and a part above 255 are
  // refused as well.
  const Case cases[] = {
      {"0.0.0.0", true},   {"255.255.255.255", true}, {" 10.0.0.1 ", true}, {"", false},
      {"1.2.3", false},    {"1.2.3.4.5", false},      {"256.1.1.1", false}, {"1..2.3", false},
      {"a.b.c.d", false},  {"1.2.3.4.", false},       {"-1.2.3.4", false},  {"0001.2.3.4", false},
  };
  CapturedLog log;
  for (const Case& c : cases) {
    // Two bytes longer than an address, filled with 9 as guards: a parser that stored a fifth
    // part, as "1.2.3.4.5" might tempt it to, would overwrite out[4].
    std::uint8_t out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(TsgIPAddressList::ParseAddress(c.text, out), c.accepted) << c.text;
    EXPECT_EQ(out[4], 9);  // never past the 4 bytes
    EXPECT_EQ(out[5], 9);
    TanBufferObject buffer;
    TsgIPAddressList route;
    route.SetBuffer(&buffer);
    EXPECT_EQ(route.Push(c.text), c.accepted) << c.text;
    // A refused push must leave the buffer untouched. Even one or two bytes written before the
    // error was found would shift the addresses of the stack out of their steps of four.
    EXPECT_EQ(buffer.FSize, c.accepted ? 4u : 0u) << c.text;
  }
  EXPECT_NE(log.text.find("not a dotted IPv4 address"), std::string::npos);
}

// One series of a 212 body.
wire::Bytes& Series(wire::Bytes& b, const char* modality, std::uint16_t images = 3) {
  return b.Word(images).S("1").S("1.2.3").S("20240101").S("101010").S(modality).S("desc").S("inst").S("ISO_IR 100")
      .S(std::string("F_") + modality).Byte(2);
}

// Wraps the series in a list of one patient with one study, decodes it, and returns the study's
// field 4, the modality list as the decoder left it.
std::string CompletedModalities(const char* studyList, std::vector<const char*> series) {
  wire::Bytes b;
  b.B(wire::Block(1)).B({127, 0, 0, 1}).Word(1);
  b.S("ID").S("NAME").S("01/01/1970").S("M").S("ISO_IR 100").Word(1);
  b.S("SID").S("1.2").S("01/01/2024").S("10:00:00").S(studyList).S("D").S("A").S("R").S("ISO_IR 100");
  b.Word(static_cast<std::uint16_t>(series.size()));
  for (const char* m : series) Series(b, m);
  TanQVNProtocolDecoder decoder;
  // Distinguishes a message that raised no event from a study whose list is truly empty, which one
  // of the cases expects.
  std::string result = "<no event>";
  decoder.OnPatientList = [&](auto, auto, std::unique_ptr<TabPatientList> list) {
    result = list->FPatients.at(0)->FStudies.at(0)->GetField(4);
  };
  decoder.Dispatch(pdu::kPatientList, b.data.data(), static_cast<std::uint32_t>(b.data.size()));
  return result;
}

TEST(ProtocolDecoder, CompletesTheStudyModalityListFromItsSeries) {
  struct Case {
    const char* list;
    std::vector<const char*> series;
    const char* completed;
  };
  // Missing modalities are added in the order of their series and once each: "CT" with series CT,
  // MR, CT gives "CT,MR". An empty list is built up from nothing, without a leading comma, and a
  // study without series keeps its empty list.
  const Case cases[] = {
      {"CT", {"CT", "MR", "CT"}, "CT,MR"},
      {"", {"MR", "US"}, "MR,US"},
      {"MR,CTA", {"CT"}, "MR,CTA"},
      {"", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CompletedModalities(c.list, c.series), c.completed) << c.list;
}

TEST(ProtocolDecoder, PatientListBuildsTheTree) {
  wire::Bytes b;
  b.B(wire::Block(42)).B({10, 0, 0, 9, 127, 0, 0, 1}).Word(1);
  b.S("P1").S("DOE^JANE").S("02/03/1950").S("F").S("ISO_IR 100").Word(1);
  b.S("S7").S("1.2.840.1").S("04/05/2020").S("11:12:13").S("CT").S("Chest").S("ACC1").S("SMITH").S("ISO_IR 100");
  b.Word(1);
  b.Word(12).S("3").S("1.2.840.1.3").S("04/05/2020").S("11:12:14").S("CT").S("Axial").S("Clinic").S("ISO_IR 100")
      .S("SER3/").Byte(1);
  TanQVNProtocolDecoder decoder;
  std::unique_ptr<TabPatientList> list;
  Bytes route;
  // The event hands over ownership, so the tree is moved out of the handler and examined after
  // Dispatch has returned; left in the handler's parameter, it would be destroyed with it.
  decoder.OnPatientList = [&](auto block, auto r, auto l) {
    EXPECT_EQ(Contents(block.get()), wire::Block(42));
    route = Contents(r.get());
    list = std::move(l);
  };
  ASSERT_TRUE(decoder.Dispatch(pdu::kPatientList, b.data.data(), static_cast<std::uint32_t>(b.data.size())));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->FMode, 0);
  EXPECT_EQ(route, (Bytes{10, 0, 0, 9, 127, 0, 0, 1}));
  const auto& patient = *list->FPatients.at(0);
  EXPECT_EQ(patient.GetField(1), "DOE^JANE");
  const auto& study = *patient.FStudies.at(0);
  // Children point back to their parents. The address is compared, not the contents, because the
  // pointer must lead to the very object in this tree and not to a copy made while the list was
  // being built.
  EXPECT_EQ(study.FPatient, &patient);
  EXPECT_EQ(study.GetField(7), "SMITH");
  auto& series = *study.FSeriesList.at(0);
  EXPECT_EQ(series.FStudy, &study);
  EXPECT_EQ(series.GetImageCount(), 12);
  EXPECT_EQ(series.GetField(5), "Axial");
  EXPECT_EQ(series.FFolder, "SER3/");
  EXPECT_EQ(series.FLocationStatus, 1);
}

// A count of zero patients is a complete message, not a broken one. The handler receives an empty
// route and an empty list, not null pointers, so receivers can use both without a check.
TEST(ProtocolDecoder, EmptyPatientListStillRaisesItsEvent) {
  const Bytes body = wire::Bytes().B(wire::Block(5)).B({}).Word(0).data;
  TanQVNProtocolDecoder decoder;
  int events = 0;
  decoder.OnPatientList = [&](auto, auto route, std::unique_ptr<TabPatientList> list) {
    ++events;
    EXPECT_EQ(route->FSize, 0u);
    EXPECT_TRUE(list->FPatients.empty());
  };
  EXPECT_TRUE(decoder.Dispatch(pdu::kPatientList, body.data(), static_cast<std::uint32_t>(body.size())));
  EXPECT_EQ(events, 1);
}

TEST(ProtocolDecoder, HeaderRowsAreNamedAndTypedByTheDictionary) {
  struct Row {
    std::uint32_t tag;
    std::uint32_t length;
    const char* value;
    const char* tagText;
    const char* vr;
    const char* lengthText;
    const char* name;
  };
  // The length shown is the one sent, not the size of the value: the third row says 10 for a value
  // of 7 letters. 0xFFFFFFFF is the undefined length of DICOM and is shown in hex. Group 0029 is
  // odd and therefore private, so its names and types come from general rules instead of entries
  // for the single tags.
  const Row rows[] = {
      {0x00100010, 8, "DOE^JOHN", "(0010,0010)", "PN", "8", "Patient's Name"},
      {0x00081140, 0xFFFFFFFF, "", "(0008,1140)", "SQ", "FFFFFFFFh", "Referenced Image Sequence"},
      {0x00290010, 10, "SIEMENS", "(0029,0010)", "LO", "10", "Private Creater Data Element"},
      {0x00291010, 4, "x", "(0029,1010)", "UN", "4", "Private Data Element"},
  };
  wire::Bytes b;
  b.B(wire::Block(9));
  // No row count goes before the rows; they run to the end of the body, which is why a body cut
  // between two rows still decodes.
  for (const Row& r : rows) b.Long(r.tag).Long(r.length).S(r.value);
  TanQVNProtocolDecoder decoder;
  std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> info;
  decoder.OnHeaderInfo = [&](auto, auto i) { info = std::move(i); };
  ASSERT_TRUE(decoder.Dispatch(pdu::kHeaderInfo, b.data.data(), static_cast<std::uint32_t>(b.data.size())));
  ASSERT_TRUE(info);
  // Must stop the test when it fails, because the loop below uses the decoder's row number as an
  // index into the table.
  ASSERT_EQ(info->GetRowCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < info->GetRowCount(); ++i) {
    // Selects the row that the getters below read, so it has to come before them in each round.
    info->SetRow(i);
    EXPECT_EQ(info->GetTag(), rows[i].tagText);
    EXPECT_EQ(info->GetVR(), rows[i].vr) << rows[i].tagText;
    EXPECT_EQ(info->GetLength(), rows[i].lengthText);
    EXPECT_EQ(info->GetName(), rows[i].name);
    EXPECT_EQ(info->GetValue(), rows[i].value);
  }
}

// A decoder whose 13 events all count.
struct CountingDecoder {
  // The handlers hold this object's address, so it must not be copied or moved once built. Taking
  // auto... lets one form of lambda fit events with different parameters; the buffers handed over
  // are released when the handler returns.
  CountingDecoder() {
    d.OnQueryPatients = [this](auto...) { ++events; };
    d.OnPatientList = [this](auto...) { ++events; };
    d.OnReadFile = [this](auto...) { ++events; };
    d.OnFileData = [this](auto...) { ++events; };
    d.OnReadFileRange = [this](auto...) { ++events; };
    d.OnFileRangeData = [this](auto...) { ++events; };
    d.OnReadHeaderInfo = [this](auto...) { ++events; };
    d.OnHeaderInfo = [this](auto...) { ++events; };
    d.OnSendToBurn = [this](auto...) { ++events; };
    d.OnTextResult = [this](auto...) { ++events; };
    d.OnEditSeries = [this](auto...) { ++events; };
    d.OnDeleteSeries = [this](auto...) { ++events; };
    d.OnNameList = [this](auto...) { ++events; };
  }
  bool Dispatch(std::uint8_t type, const Bytes& body) {
    return d.Dispatch(type, body.data(), static_cast<std::uint32_t>(body.size()));
  }
  TanQVNProtocolDecoder d;
  // Runs on over several Dispatch calls and is not reset, so a test that wants the count of a
  // single message uses a new decoder.
  int events = 0;
};

TEST(ProtocolDecoder, TypesWithoutADecoderRaiseNothing) {
  CountingDecoder decoder;
  const Bytes body = wire::Bytes().S("127.0.0.1").data;
  // Chosen from the gaps between the decodable types, such as 219 and 220 between 218 and 221,
  // together with both ends of the byte's range.
  for (std::uint8_t type : {201, 202, 219, 220, 223, 230, 232, 234, 0, 255}) {
    EXPECT_FALSE(decoder.Dispatch(type, body)) << int(type);
  }
  EXPECT_EQ(decoder.events, 0);
}

// A well-formed body of each decodable type, and whether it ends in header
// rows (which may stop at any row boundary).
std::vector<std::pair<std::uint8_t, Bytes>> WellFormedBodies() {
  const Bytes block = wire::Block(77);
  const Bytes route = {10, 0, 0, 1};
  wire::Bytes list;
  list.B(block).B(route).Word(1).S("P").S("N").S("B").S("S").S("C").Word(1).Texts(9, "x").Word(2);
  Series(list, "CT");
  Series(list, "MR");
  return {
      {211, wire::Bytes().B(block).Texts(12, "f").S("user").S("SECRET-PW").data},
      {212, list.data},
      {213, wire::Bytes().B(route).B(block).S("a/b").data},
      {214, wire::Bytes().B(block).B({1, 2, 3, 4, 5}).data},
      {215, wire::Bytes().B(route).B(block).S("a").Long(1).Long(2).Byte('1').Byte('2').data},
      {216, wire::Bytes().B(block).B({9, 8, 7}).Byte('1').data},
      {217, wire::Bytes().B(route).B(block).S("a").data},
      {218, wire::Bytes().B(block).Long(0x00100010).Long(2).S("AB").Long(0x00100020).Long(1).S("1").data},
      {221, wire::Bytes().B(route).B(block).Long(2).S("S1").S("S2").data},
      {222, wire::Bytes().B(block).S("queued").data},
      {231, wire::Bytes().B(route).B(block).Word(1).S("S1").Texts(7, "e").Texts(12, "f").data},
      {233, wire::Bytes().B(route).B(block).Word(2).S("S1").S("S2").Texts(12, "f").data},
      {235, wire::Bytes().B(block).Word(2).S("a").S("b").data},
  };
}

TEST(ProtocolDecoder, WellFormedBodiesOfEveryTypeRaiseTheirEventOnce) {
  for (const auto& [type, body] : WellFormedBodies()) {
    CountingDecoder decoder;
    EXPECT_TRUE(decoder.Dispatch(type, body)) << int(type);
    EXPECT_EQ(decoder.events, 1) << int(type);
    // Bytes after the last field are ignored.
    Bytes longer = body;
    longer.insert(longer.end(), {0xEE, 0xEE});
    // Rows have no count, so two more bytes after the last one are read as the beginning of
    // another row, and a row that is not whole drops the message.
    if (type != 218) {
      EXPECT_TRUE(decoder.Dispatch(type, longer)) << int(type);
    }
  }
}

TEST(ProtocolDecoder, EveryCutBodyIsDroppedWithoutAnEventAndWithoutThePassword) {
  CapturedLog log;
  for (const auto& [type, body] : WellFormedBodies()) {
    // Goes from an empty body to one that lacks just its last byte, so the cut falls inside every
    // length, count and text as well as between fields.
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
      Bytes part(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut));
      CountingDecoder decoder;
      // The return block takes 4 bytes of length and 10 of content, so a cut at 14 leaves a
      // message with no rows. The first row is 4 + 4 + 3 = 11 bytes, so a cut at 25 leaves one
      // whole row. Both are valid messages and raise their event.
      const bool rowBoundary = type == 218 && (cut == 14 || cut == 14 + 11);
      EXPECT_EQ(decoder.Dispatch(type, part), rowBoundary) << int(type) << " cut at " << cut;
      EXPECT_EQ(decoder.events, rowBoundary ? 1 : 0) << int(type) << " cut at " << cut;
    }
  }
  EXPECT_NE(log.text.find("dropped"), std::string::npos);
  EXPECT_EQ(log.text.find("SECRET-PW"), std::string::npos);
}

// A file or range reply decodes alike from its bytes copied, from its body
// whose bytes are moved to the start of its block, and from its body in two
// parts (the fields in front of the bytes apart, as the listener receives
// it), whole, cut anywhere or with bytes after its last field.
TEST(ProtocolDecoder, ReceivedFileBytesAreHandedOnInTheBodysOwnBlock) {
  for (const auto& [type, whole] : WellFormedBodies()) {
    if (type != pdu::kFileData && type != pdu::kFileRangeData) continue;
    Bytes longer = whole;
    longer.insert(longer.end(), {0xEE, 0xEE});
    for (std::size_t cut = 0; cut <= longer.size(); ++cut) {
      const Bytes part(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(cut));
      const auto size = static_cast<std::uint32_t>(part.size());
      // The offset at which the file bytes begin, or 0 while the fields in front of them are not
      // complete. Here it is 4 + 10 + 4 = 18. It does not depend on the file bytes having arrived,
      // so a piece of 18 to 22 bytes of the 23-byte file reply still gives 18 although the message
      // as a whole is dropped.
      const std::uint32_t lead = TanQVNProtocolDecoder::DataOffset(type, part.data(), size);
      if (lead > 0) {
        // The fields in front of the bytes are all it reads.
        EXPECT_EQ(TanQVNProtocolDecoder::DataOffset(type, part.data(), lead), lead);
        EXPECT_EQ(TanQVNProtocolDecoder::DataOffset(type, part.data(), lead - 1), 0u);
      }
      TanQVNProtocolDecoder decoder;
      Bytes got;
      // Stays -1 when no event came; file data sets 0 and range data sets the flag sent. Comparing
      // it therefore also shows whether the same event was raised each way.
      int flagGot = -1;
      decoder.OnFileData = [&](auto, auto data) { got = Contents(data.get()); flagGot = 0; };
      decoder.OnFileRangeData = [&](auto, auto data, std::uint8_t flag) { got = Contents(data.get()); flagGot = flag; };
      const bool copied = decoder.Dispatch(type, part.data(), size);
      const Bytes copiedBytes = got;
      const int copiedFlag = flagGot;
      // Cleared before each further way of decoding, since an event that failed to come would
      // otherwise pass on the values of the way before.
      got.clear();
      flagGot = -1;
      EXPECT_EQ(decoder.Dispatch(type, Buffer(part)), copied) << int(type) << " cut at " << cut;
      EXPECT_EQ(got, copiedBytes);
      EXPECT_EQ(flagGot, copiedFlag);
      if (lead > 0) {
        got.clear();
        flagGot = -1;
        // When the cut falls exactly at the offset, the second part is empty; the decoder must
        // then judge by the count whether bytes are missing.
        const Bytes leadBytes(part.begin(), part.begin() + lead), rest(part.begin() + lead, part.end());
        EXPECT_EQ(decoder.DispatchData(type, Buffer(leadBytes), Buffer(rest)), copied) << int(type) << " cut at " << cut;
        EXPECT_EQ(got, copiedBytes);
        EXPECT_EQ(flagGot, copiedFlag);
      }
      // From here on the message is complete, with 0, 1 or 2 bytes after it. The extra bytes must
      // not turn up in the data: the file reply still gives its five bytes.
      if (cut >= whole.size()) {
        EXPECT_TRUE(copied);
        EXPECT_NE(lead, 0u);
        EXPECT_EQ(copiedBytes, type == pdu::kFileData ? (Bytes{1, 2, 3, 4, 5}) : (Bytes{9, 8, 7}));
      }
    }
  }
}

TEST(ProtocolDecoder, CountsAndLengthsPastTheBodyAreDropped) {
  const Bytes block = wire::Block(1);
  // Counts and lengths that promise more than the body holds. 0xFFFFFFFF matters most: added in 32
  // bits to a position of 18 it wraps round to 17, so a check by such a sum would let it pass. The
  // limit has to be compared with the bytes that are left.
  const std::pair<std::uint8_t, Bytes> cases[] = {
      {212, wire::Bytes().B(block).B({}).Word(0xFFFF).data},
      {212, wire::Bytes().B(block).B({}).Word(1).Texts(5).Word(0xFFFF).data},
      {214, wire::Bytes().B(block).Long(0xFFFFFFFF).data},
      {221, wire::Bytes().B({}).B(block).Long(0xFFFFFFFF).data},
      {235, wire::Bytes().B(block).Word(3).S("a").data},
      {213, wire::Bytes().B({}).Long(0x7FFFFFFF).data},
      {222, wire::Bytes().B({1, 2, 3}).S("short block").data},  // shorter than the request id
      {214, wire::Bytes().B({}).B({1}).data},
  };
  CountingDecoder decoder;
  // One decoder takes the broken messages in turn, so leftovers of one that was dropped must not
  // turn into an event in the next.
  for (const auto& [type, body] : cases) EXPECT_FALSE(decoder.Dispatch(type, body)) << int(type);
  EXPECT_EQ(decoder.events, 0);
}

// A patient list of `patients` patients, each of `studies` studies of
// `series` minimal series of `images` images.
Bytes PatientList(int patients, int studies, int series, int images) {
  wire::Bytes b;
  b.B(wire::Block(9)).B({}).Word(static_cast<std::uint16_t>(patients));
  for (int p = 0; p < patients; ++p) {
    b.Texts(5).Word(static_cast<std::uint16_t>(studies));
    for (int s = 0; s < studies; ++s) {
      b.Texts(9).Word(static_cast<std::uint16_t>(series));
      for (int e = 0; e < series; ++e) b.Word(static_cast<std::uint16_t>(images)).Texts(9).Byte(0);
    }
  }
  return b.data;
}

// What one message decodes into is capped: at a cap the message is taken,
// one past it dropped with one report naming the cap.
TEST(ProtocolDecoder, AMessageHoldingMoreThanACapIsDroppedWithOneReport) {
  TanDecodeLimits limits;
  limits.maxPatients = 3;
  limits.maxStudies = 4;
  limits.maxSeries = 5;
  limits.maxImages = 50;
  limits.maxRows = 6;
  auto rows = [](int n) {
    wire::Bytes b;
    b.B(wire::Block(9));
    for (int i = 0; i < n; ++i) b.Long(0x00100010).Long(0).S("");
    return b.data;
  };
  auto names = [](int n) {
    wire::Bytes b;
    b.B(wire::Block(9)).Word(static_cast<std::uint16_t>(n));
    for (int i = 0; i < n; ++i) b.S("n");
    return b.data;
  };
  struct Case {
    const char* name;
    std::uint8_t type;
    Bytes body;
    const char* over;  // null: within the caps
  };
  // The caps apply to the whole message, not to one parent: two patients with two studies reach
  // the cap of 4, and two studies with three series make 6, one too many. Images are summed over
  // the series, 5 x 10 = 50 being allowed and 5 x 11 = 55 not. The row cap also governs the names
  // of 235.
  const Case cases[] = {
      {"3 patients", 212, PatientList(3, 1, 1, 1), nullptr},
      {"4 patients", 212, PatientList(4, 0, 0, 0), "more than 3 patients"},
      {"4 studies", 212, PatientList(2, 2, 1, 1), nullptr},
      {"5 studies", 212, PatientList(1, 5, 0, 0), "more than 4 studies"},
      {"5 series", 212, PatientList(1, 1, 5, 10), nullptr},
      {"6 series", 212, PatientList(1, 2, 3, 1), "more than 5 series"},
      {"55 images", 212, PatientList(1, 1, 5, 11), "more than 50 images"},
      {"6 rows", 218, rows(6), nullptr},
      {"7 rows", 218, rows(7), "more than 6 rows"},
      {"6 names", 235, names(6), nullptr},
      {"7 names", 235, names(7), "more than 6 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedLog log;
    TanQVNProtocolDecoder decoder;
    decoder.FLimits = limits;
    int events = 0;
    decoder.OnPatientList = [&](auto, auto, auto) { ++events; };
    decoder.OnHeaderInfo = [&](auto, auto) { ++events; };
    decoder.OnNameList = [&](auto, auto) { ++events; };
    EXPECT_EQ(decoder.Dispatch(c.type, c.body.data(), static_cast<std::uint32_t>(c.body.size())), c.over == nullptr);
    EXPECT_EQ(events, c.over == nullptr ? 1 : 0);
    if (c.over == nullptr) {
      EXPECT_EQ(log.text, "");
    } else {
      // The captured log adds one line break per report, so a single break means a single report,
      // even though several entries lie beyond the cap.
      EXPECT_EQ(std::count(log.text.begin(), log.text.end(), '\n'), 1) << log.text;
      EXPECT_NE(log.text.find(c.over), std::string::npos) << log.text;
    }
  }
}

// A peer that makes the layer report the same thing again and again: each
// kind of report (its text without numbers) is written at once, then at
// most once a second with the count of those held back; Flush writes what
// is still held.
TEST(NetworkLog, RepeatedReportsOfAKindAreWrittenOnceASecondWithTheirCount) {
  std::vector<std::string> lines;
  // The test steps the clock itself, so a slow machine cannot let a second
  // pass inside the burst.
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // Sink and clock both hold references to locals of this test. Adding to now is what makes time
  // pass for the log.
  netlog::SetSink([&](std::string_view m) { lines.emplace_back(m); }, true, [&] { return now; });
  struct RestoreSink {
    // Declared after lines and now and so destroyed before them, also when an ASSERT leaves the
    // test early; the log is then no longer holding references to them.
    ~RestoreSink() { netlog::SetSink(nullptr); }
  } restore;
  for (int i = 0; i < 10000; ++i) {
    netlog::Report("remote archive: query reply with an unknown or answered id; dropped");
    // The request number changes each time, yet these stay one kind because numbers are left out
    // when kinds are compared.
    netlog::Report("client manager: query reply for request " + std::to_string(i) + ", which is not open; dropped");
  }
  netlog::Report("connection closed: a header without the magic");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "remote archive: query reply with an unknown or answered id; dropped");
  EXPECT_EQ(lines[1], "client manager: query reply for request 0, which is not open; dropped");
  EXPECT_EQ(lines[2], "connection closed: a header without the magic");
  // After a second the next report of a kind is written with the count of
  // the reports it stands for; the other kind's count comes with it.
  now += std::chrono::seconds(1);
  netlog::Report("remote archive: query reply with an unknown or answered id; dropped");
  ASSERT_EQ(lines.size(), 5u);
  // Of the 10000 reports one was written at once, which leaves 9999. The text written is that of
  // the last one held back, request 9999, not of the first.
  EXPECT_EQ(lines[3], "client manager: query reply for request 9999, which is not open; dropped "
                      "(written once for 9999 reports like it)");
  // The 9999 held back and the one just reported, which made the line due, together give 10000.
  EXPECT_EQ(lines[4], "remote archive: query reply with an unknown or answered id; dropped "
                      "(written once for 10000 reports like it)");
  netlog::Report("remote archive: query reply with an unknown or answered id; dropped");
  netlog::Report("remote archive: query reply with an unknown or answered id; dropped");
  // Both reports fall within the second that began with the line above, so they are held; without
  // the Flush that follows they would wait for a later report.
  EXPECT_EQ(lines.size(), 5u);
  netlog::Flush();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "remote archive: query reply with an unknown or answered id; dropped "
                      "(written once for 2 reports like it)");
}

TEST(ProtocolDecoder, RequestTypesFillTheirContainersInIndexOrder) {
  wire::Bytes b;
  b.B(wire::Block(3)).Word(1).S("S1");
  // The values e0 to e6 and f0 to f11 differ from one another, so a field stored under the wrong
  // index is noticed.
  for (int i = 0; i < 7; ++i) b.S(std::string("e") + char('0' + i));
  for (int i = 0; i < 12; ++i) b.S(std::string("f") + std::to_string(i));
  TanQVNProtocolDecoder decoder;
  bool seen = false;
  wire::Bytes full;
  // An empty route goes in front, then the finished bytes are added as they are, without a length
  // of their own.
  full.B({}).Raw(b.data);
  decoder.OnEditSeries = [&](auto route, auto, auto names, std::unique_ptr<TabEditContainer> edits, auto filters) {
    seen = true;
    EXPECT_EQ(route->FSize, 0u);
    EXPECT_EQ(names, std::vector<std::string>{"S1"});
    for (int i = 0; i < 7; ++i) EXPECT_EQ(*edits->FieldByIndex(i), std::string("e") + char('0' + i));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(filters->GetField(i)->GetText(), "f" + std::to_string(i));
  };
  ASSERT_TRUE(decoder.Dispatch(pdu::kEditSeries, full.data.data(), static_cast<std::uint32_t>(full.data.size())));
  // The checks above stand inside the handler and would be skipped silently if the event did not
  // come; this one catches that.
  EXPECT_TRUE(seen);
}

TEST(SocketLibrary, StartupTextsAndErrorTexts) {
  TanWindowSocketLibrary library;
  EXPECT_FALSE(library.Started());
  EXPECT_EQ(library.Startup(2, 2), "");
  EXPECT_TRUE(library.Started());
  // A refused version also ends the started state left by the successful call before, so Started
  // tells the result of the latest Startup.
  EXPECT_EQ(library.Startup(1, 1), "Requested version is not supported");
  EXPECT_FALSE(library.Started());
  const std::pair<int, const char*> texts[] = {
      {10091, "The underlying network subsystem is not ready for network communication."},
      {10092, "The version of Windows Sockets support requested is not provided by this particular Windows Sockets "
              "implementation."},
      {10036, "A blocking Windows Sockets 1.1 operation is in progress."},
      {10067, "Limit on the number of tasks supported by the Windows Sockets implementation has been reached."},
      {12345, "Unknown error."},
  };
  // The texts are available without a started library, which is needed when the startup itself is
  // what failed. A code outside the table gets the general text.
  for (const auto& [code, text] : texts) EXPECT_EQ(TanWindowSocketLibrary::ErrorText(code), text);
}

}  // namespace
