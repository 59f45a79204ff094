// A Hebrew (ISO_IR 138) file set written by pydicom, shown as patient rows on
// a real X server: the patient row's label and the patient panel it opens
// hold the name as pydicom decodes it, and the server shows each as that
// text drawn offscreen with the label's font and colours (letters right to
// left, as Qt lays out Hebrew). The grabs are kept in the build folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformScreens.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/patients/TabPatientList.h"
#include "support/OnScreen.h"
#include "support/RunCommand.h"
#include "ui/patientlist/TabProxyContainerContains.h"
#include "ui/patientlist/TiaProxyPanelNodes.h"
#include "widgets/TabHoverLabels.h"
#include "widgets/TabInfoPanelKinds.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Pump;

QColor FromBgr(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The text drawn on its background as a vertically centred label of that
// size shows it: a right-to-left text starts at the right edge.
QImage DrawnOffscreen(const QSize& size, const std::string& text, const std::string& family, int points, bool bold,
                      std::uint32_t colour, std::uint32_t background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(FromBgr(background));
    QPainter painter(&image);
    QFont font(QString::fromStdString(family));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(FromBgr(colour));
    const QString shown = QString::fromStdString(text);
    const Qt::Alignment side = shown.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(QRect(QPoint(0, 0), size), side | Qt::AlignVCenter, shown);
    return image;
}

// The pixels of the widget where it is the topmost one on the screen (its
// parent may clip it; other widgets may cover it).
QRegion Seen(QWidget* widget)
{
    QRegion seen;
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    for (int y = 0; y < widget->height(); ++y)
        for (int x = 0; x < widget->width(); ++x)
            if (QApplication::widgetAt(at + QPoint(x, y)) == widget) seen += QRect(x, y, 1, 1);
    return seen;
}

// Pixels of `seen` that differ; -1 when the sizes differ.
int Differing(const QImage& a, const QImage& b, const QRegion& seen)
{
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += seen.contains(QPoint(x, y)) && (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

// Pixels unlike the background: the drawn letters.
int Ink(const QImage& image, std::uint32_t background)
{
    int n = 0;
    const QRgb bg = FromBgr(background).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != bg;
    return n;
}

class HebrewRowOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformScreens::SetFakeMonitors(std::nullopt);
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{-10, -10});
        FShots = fs::path(ORVENIX_BINARY_DIR) / "ui_e2e_screenshots";
        fs::create_directories(FShots);
        FFolder = fs::temp_directory_path() / ("hebrew_rows_" + std::to_string(::getpid()));
        fs::remove_all(FFolder);
    }
    void TearDown() override
    {
        FContainer.reset();
        delete InfoPanelSeries;
        delete InfoPanelStudy;
        delete InfoPanelPatient;
        InfoPanelSeries = nullptr;
        InfoPanelStudy = nullptr;
        InfoPanelPatient = nullptr;
        FHost.reset();
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }
    QImage Keep(const QImage& grab, const std::string& name)
    {
        grab.save(QString::fromStdString((FShots / (name + ".png")).string()));
        return grab;
    }

    fs::path FShots, FFolder;
    std::unique_ptr<platform::PlatformPanel> FHost;
    std::unique_ptr<TabProxyContainerContains> FContainer;
};

TEST_F(HebrewRowOnScreenTest, RowLabelAndPatientPanelShowPydicomsName)
{
    const testsupport::CommandResult made = testsupport::RunCommand(
        "/usr/bin/python3 " + std::string(ORVENIX_UI_TESTS_DIR) + "/hebrew_fileset.py '" + FFolder.string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    std::string name = made.output;
    ASSERT_NE(name.find("\xD7"), std::string::npos) << name;  // Hebrew letters
    // The rows show the name's component separators as blanks.
    for (char& c : name)
        if (c == '^') c = ' ';

    QVN_dicom::TanDicomFileSet service("");
    ASSERT_TRUE(service.OpenDicomDir((FFolder / "DICOMDIR").string()));
    TabPatientList list;
    ASSERT_TRUE(service.FillPatientList(list));
    ASSERT_EQ(list.FPatients.size(), 1u);

    FHost = std::make_unique<platform::PlatformPanel>(nullptr);
    FHost->SetBounds(60, 60, 700, 500);
    InfoPanelPatient = new TabInfoPanelPatient(FHost.get());
    InfoPanelStudy = new TabInfoPanelStudy(FHost.get());
    InfoPanelSeries = new TabInfoPanelSeries(FHost.get());
    FContainer = std::make_unique<TabProxyContainerContains>(FHost.get(), false, 40);
    FContainer->Fill(&list);
    FHost->ShowAsWindow("Patients");
    testsupport::Settle(FHost->Native());

    auto* row = static_cast<TiaProxyPanelNodePatient*>(FContainer->GetRows()[0].get());
    ASSERT_EQ(row->GetLevel(), 1);
    TabLabelPatient* hover = row->GetHoverLabel();
    EXPECT_EQ(hover->GetCaption(), name);
    ASSERT_TRUE(hover->GetLabel()->Native()->isVisible());

    // The row's label on the screen: the name in the label's font and colour
    // on the row's colour.
    const TabLabelFont& font = hover->GetFont();
    const std::uint32_t rowColour = row->GetPanel()->GetColor();
    const QImage label = Keep(testsupport::GrabOnScreen(hover->GetLabel()->Native()), "hebrew_row_label");
    const QRegion labelSeen = Seen(hover->GetLabel()->Native());
    EXPECT_GT(labelSeen.boundingRect().height(), label.height() / 2);
    EXPECT_EQ(labelSeen.boundingRect().width(), label.width());
    const QImage expected =
        Keep(DrawnOffscreen(label.size(), name, font.Name, font.Size, font.Bold, font.Colour, rowColour),
             "hebrew_row_label_expected");
    EXPECT_GT(Ink(label, rowColour), 20) << "the letters are drawn";
    EXPECT_EQ(Differing(label, expected, labelSeen), 0);
    // The letters run right to left: the stored order held left to right by
    // an override gives another picture.
    EXPECT_GT(Differing(label, DrawnOffscreen(label.size(), "\u202D" + name + "\u202C", font.Name, font.Size,
                                              font.Bold, font.Colour, rowColour),
                        labelSeen),
              0);

    // With the pointer resting on the label, a click opens the patient panel
    // at once: its first value is the name, shown on the panel's colour in
    // the value font.
    platform::PlatformCursorPosition::SetFake(
        platform::MapToScreen(*hover->GetLabel(), hover->GetWidth() / 2, hover->GetHeight() / 2));
    hover->OnHover();
    hover->OnClick();
    Pump(300);
    ASSERT_TRUE(InfoPanelPatient->GetPanel()->IsVisible());
    ASSERT_FALSE(InfoPanelPatient->GetValues().empty());
    platform::PlatformLabel* value = InfoPanelPatient->GetValues()[0].get();
    EXPECT_EQ(value->GetText(), name);
    const std::uint32_t panelColour = InfoPanelPatient->GetPanel()->GetColor();
    const QImage shown = Keep(testsupport::GrabOnScreen(value->Native()), "hebrew_patient_panel_name");
    EXPECT_GT(Ink(shown, panelColour), 20) << "the letters are drawn";
    const QRegion valueSeen = Seen(value->Native());
    EXPECT_EQ(valueSeen.boundingRect(), QRect(QPoint(0, 0), shown.size()));
    EXPECT_EQ(Differing(shown, DrawnOffscreen(shown.size(), name, "Arial", 9, true, value->GetFontColor(), panelColour),
                        valueSeen),
              0);
    const auto r = testsupport::RunCommand("import -window root '" + (FShots / "hebrew_rows.png").string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    InfoPanelPatient->Hide();
}

}  // namespace
