// The header window's rows through the display controller: requested for
// the current image only while the window is visible, read from that image's
// file as the folder source reads them, and equal to dcmdump's values of the
// same file as the series is stepped.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AdapterBench.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "support/RunCommand.h"
#include "viewer/adapters/TiaInfoInterface.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

using viewertest::Bench;

const std::vector<std::string> kTags = {"0008,0018", "0020,0013", "0020,1041", "0008,0060", "0010,0010", "0028,0010"};

// "(gggg,eeee)" with the value dcmdump prints for it, for the tags above.
std::map<std::string, std::string> Dcmdump(const std::string& path)
{
    std::string command = "dcmdump -q";
    for (const std::string& t : kTags) command += " +P " + t;
    const std::string out = testsupport::RunCommandOrMarkFailure(command + " '" + path + "'");
    std::map<std::string, std::string> values;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.size() < 14 || line[0] != '(') continue;
        std::string tag = line.substr(0, 11);
        for (char& c : tag) c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::size_t open = line.find('['), close = line.rfind(']');
        if (line.find("(no value available)") != std::string::npos) values[tag] = "";
        else if (open != std::string::npos && close > open) values[tag] = line.substr(open + 1, close - open - 1);
        else values[tag] = line.substr(15, line.find(' ', 15) - 15);  // a number
    }
    return values;
}

// The rows the window got, by tag (the row text is tag, name and value
// separated by tabs).
std::map<std::string, std::string> Shown(const std::vector<std::string>& rows)
{
    std::map<std::string, std::string> values;
    for (const std::string& row : rows) {
        const std::size_t first = row.find('\t'), second = row.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string tag = row.substr(0, first);
        for (char& c : tag) c = char(std::toupper(static_cast<unsigned char>(c)));
        values.emplace(tag, row.substr(second + 1));
    }
    return values;
}

TEST(InfoRows, TheCurrentImagesRowsEqualDcmdumpWhileTheWindowIsVisible)
{
    Bench b(20, {}, "MR");
    b.road.PrepareAll(b.package);
    auto timers = [&b] { return b.road.clock.NewTimer(); };
    TnaShowDicomPackage show(1, timers, nullptr, timers);
    b.ui.canvas->MakeUsualViewport1();
    show.SetUserInterface(&b.ui);
    show.SetCanvasManager(b.ui.canvas->GetViewport1());
    show.SetPackage(b.package);
    std::vector<std::string> reads;
    // As the folder source answers: the file's header listing.
    show.OnReadHeader = [&](const std::string& path, TiaHeaderRowsTarget* requester, TabSeriesContainerNode*) {
        reads.push_back(path);
        QVN_dicom::TanDicomFileObject file;
        QVN_dicom::TanDicomFileObjectInfo rows;
        if (file.ReadHeader(path, false).empty()) file.Dump(rows);
        requester->ShowHeaderRows(rows);
    };
    show.RedrawAll();
    show.ActivateTools(true);

    // Hidden: nothing is read while the series is stepped.
    b.ui.info->visible = false;
    b.package->GetNavigatorManager()->GoTo(3);
    b.ui.info->OnRefresh();
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(b.ui.info->shown.empty());

    b.ui.info->visible = true;
    for (const std::int32_t index : {3, 11, 19}) {
        b.package->GetNavigatorManager()->GoTo(index);
        b.ui.info->OnRefresh();
        const std::string path = b.package->GetObject(index)->GetShowPort()->GetFilePath();
        ASSERT_FALSE(reads.empty()) << index;
        EXPECT_EQ(reads.back(), path);
        const std::map<std::string, std::string> expected = Dcmdump(path);
        const std::map<std::string, std::string> shown = Shown(b.ui.info->shown);
        ASSERT_EQ(expected.size(), kTags.size()) << path;
        for (const auto& [tag, value] : expected) {
            ASSERT_EQ(shown.count(tag), 1u) << tag;
            EXPECT_EQ(shown.at(tag), value) << tag << " of " << path;
        }
    }
}

// An image whose frame came empty (its medium gone and the question about
// it cancelled) is not loaded: when its file gives the window no rows, the
// window says that the image is not loaded instead of calling the file
// invalid. A loaded image whose file gives no rows now gets the empty
// listing, whose message calls the file invalid.
TEST(InfoRows, NoRowsForAnImageNotLoadedSayItIsNotLoaded)
{
    Bench b(4, {}, "MR");
    b.road.memory.Activate(b.package);
    const auto load = [&](std::int32_t index) {
        b.package->GetNavigatorManager()->GoTo(index);
        b.road.memory.UpdatePrimary();
        TnaPixelsBuffer* buffer = b.package->GetObject(index)->GetShowPort()->GetPixelsBuffer();
        buffer->Load();
        b.road.Settle();
        return buffer;
    };
    b.road.source.answers = {TestSource::Answer::Empty};
    const TnaPixelsBuffer* unread = load(0);
    ASSERT_TRUE(unread->IsReplyEmpty());
    ASSERT_EQ(unread->GetState(), 0);
    ASSERT_EQ(load(1)->GetState(), 2);

    auto timers = [&b] { return b.road.clock.NewTimer(); };
    TnaShowDicomPackage show(1, timers, nullptr, timers);
    b.ui.canvas->MakeUsualViewport1();
    show.SetUserInterface(&b.ui);
    show.SetCanvasManager(b.ui.canvas->GetViewport1());
    show.SetPackage(b.package);
    // As the folder source answers a read of a medium given up: no rows.
    int reads = 0;
    show.OnReadHeader = [&](const std::string&, TiaHeaderRowsTarget* requester, TabSeriesContainerNode*) {
        ++reads;
        const QVN_dicom::TanDicomFileObjectInfo none;
        requester->ShowHeaderRows(none);
    };
    show.ActivateTools(true);
    b.ui.info->visible = true;

    // A step asks for the rows too: each read is counted after it.
    b.package->GetNavigatorManager()->GoTo(0);
    reads = b.ui.info->notLoaded = 0;
    b.ui.log.Take();
    b.ui.info->OnRefresh();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(b.ui.info->notLoaded, 1) << "the window was not told that image 1 is not loaded";
    for (const std::string& line : b.ui.log.Take())
        EXPECT_EQ(line.find("ShowFileInfo"), std::string::npos) << line;

    b.package->GetNavigatorManager()->GoTo(1);
    reads = b.ui.info->notLoaded = 0;
    b.ui.log.Take();
    b.ui.info->OnRefresh();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(b.ui.info->notLoaded, 0) << "image 2 is loaded";
    bool listed = false;
    for (const std::string& line : b.ui.log.Take()) listed = listed || line.find("ShowFileInfo") != std::string::npos;
    EXPECT_TRUE(listed) << "image 2's empty listing did not reach the window";
}

// An image refused as differing from its record (its file now holds another
// patient's image) is answered as an image whose file is gone: the window is
// told that it is not loaded, or, when its pixels were loaded before, gets the
// empty listing; it never lists the other file's rows as this image's. An
// image not refused lists the rows its file gives.
struct RefusedCase {
    const char* label;
    std::int32_t image;  // 0: its frame came empty (not loaded); 1: loaded
    bool refused;
    int notLoaded;         // times the window was told the image is not loaded
    std::int32_t listed;  // rows of the last listing; -1: none was given
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class InfoRowsOfARefusedImage : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(InfoRowsOfARefusedImage, AreAnsweredAsForAFileThatIsGone)
{
    const RefusedCase& c = GetParam();
    Bench b(4, {}, "MR");
    b.road.memory.Activate(b.package);
    const auto load = [&](std::int32_t index) {
        b.package->GetNavigatorManager()->GoTo(index);
        b.road.memory.UpdatePrimary();
        TnaPixelsBuffer* buffer = b.package->GetObject(index)->GetShowPort()->GetPixelsBuffer();
        buffer->Load();
        b.road.Settle();
        return buffer;
    };
    b.road.source.answers = {TestSource::Answer::Empty};
    ASSERT_EQ(load(0)->GetState(), 0);
    ASSERT_EQ(load(1)->GetState(), 2);
    b.package->GetObject(c.image)->GetFileInfo()->FLayoutRefused = c.refused;

    auto timers = [&b] { return b.road.clock.NewTimer(); };
    TnaShowDicomPackage show(1, timers, nullptr, timers);
    b.ui.canvas->MakeUsualViewport1();
    show.SetUserInterface(&b.ui);
    show.SetCanvasManager(b.ui.canvas->GetViewport1());
    show.SetPackage(b.package);
    // The file under the image's name as it now is: another patient's.
    show.OnReadHeader = [&](const std::string&, TiaHeaderRowsTarget* requester, TabSeriesContainerNode*) {
        QVN_dicom::TanDicomFileObjectInfo rows;
        rows.AddRow("(0010,0010)", "PN", "6", "Patient's Name", "BRAVO");
        rows.AddRow("(0010,0020)", "LO", "6", "Patient ID", "B00002");
        requester->ShowHeaderRows(rows);
    };
    show.ActivateTools(true);
    b.ui.info->visible = true;

    b.package->GetNavigatorManager()->GoTo(c.image);
    b.ui.info->notLoaded = 0;
    b.ui.info->shown = {"none"};
    b.ui.log.Take();
    b.ui.info->OnRefresh();
    std::int32_t listed = -1;
    for (const std::string& line : b.ui.log.Take())
        if (line.find("ShowFileInfo") != std::string::npos) listed = std::int32_t(b.ui.info->shown.size());
    EXPECT_EQ(b.ui.info->notLoaded, c.notLoaded);
    EXPECT_EQ(listed, c.listed);
    for (const std::string& row : c.refused ? b.ui.info->shown : std::vector<std::string>{}) {
        EXPECT_EQ(row.find("BRAVO"), std::string::npos) << row;
        EXPECT_EQ(row.find("B00002"), std::string::npos) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, InfoRowsOfARefusedImage,
    ::testing::Values(RefusedCase{"RefusedNotLoaded", 0, true, 1, -1}, RefusedCase{"RefusedLoaded", 1, true, 0, 0},
                      RefusedCase{"NotRefusedNotLoaded", 0, false, 0, 2},
                      RefusedCase{"NotRefusedLoaded", 1, false, 0, 2}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

}  // namespace

// The window shows only the current image's rows, or none: when another
// image becomes current, its grid is emptied before that image's rows are
// asked for (they may come late, or never), and a refresh of the same image
// leaves what it shows.
TEST(InfoRows, AnotherImageEmptiesTheGridBeforeItsRowsAreAsked)
{
    Bench b(3, {}, "MR");
    auto timers = [&b] { return b.road.clock.NewTimer(); };
    TnaShowDicomPackage show(1, timers, nullptr, timers);
    b.ui.canvas->MakeUsualViewport1();
    show.SetUserInterface(&b.ui);
    show.SetCanvasManager(b.ui.canvas->GetViewport1());
    show.SetPackage(b.package);
    // The rows are not answered: each read records how often the grid was
    // emptied before it.
    std::vector<std::pair<std::string, int>> reads;
    show.OnReadHeader = [&](const std::string& path, TiaHeaderRowsTarget*, TabSeriesContainerNode*) {
        reads.emplace_back(path, b.ui.info->cleared);
    };
    show.ActivateTools(true);
    b.ui.info->visible = true;

    b.package->GetNavigatorManager()->GoTo(0);
    b.ui.info->OnRefresh();
    ASSERT_FALSE(reads.empty());
    const int first = reads.back().second;
    EXPECT_GE(first, 1) << "the grid was not emptied for the first image";
    b.ui.info->OnRefresh();
    EXPECT_EQ(reads.back().second, first) << "a refresh of the same image emptied the grid";
    const std::string firstPath = reads.back().first;

    b.package->GetNavigatorManager()->GoTo(1);
    b.ui.info->OnRefresh();
    EXPECT_NE(reads.back().first, firstPath);
    EXPECT_GT(reads.back().second, first) << "image 2's rows were asked for with image 1's still in the grid";

    // No image current: nothing is asked for, and the grid is empty.
    const int before = b.ui.info->cleared;
    const std::size_t asked = reads.size();
    show.SetPackage(nullptr);
    b.ui.info->OnRefresh();
    EXPECT_EQ(reads.size(), asked);
    EXPECT_GT(b.ui.info->cleared, before) << "the grid kept rows with no image current";
}
