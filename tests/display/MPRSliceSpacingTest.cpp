// The slice spacing of a stack whose slices are placed in space, through the
// render harness's reconstruction (`render --series`), against numpy's
// reading of the stack pydicom wrote.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RenderOracle.h"
#include "support/RunCommand.h"
#include "support/TiltedStack.h"

namespace {

struct Geometry {
    int slices = 0, rows = 0, columns = 0;
    double rowSpacing = 0, columnSpacing = 0, spacing = 0;
};

Geometry WriteStack(const std::string& folder)
{
    Geometry g;
    const std::string script = folder + "/../stack.py";
    std::ofstream(script) << testsupport::kTiltedStackScript;
    const testsupport::CommandResult r =
        testsupport::RunCommand("/usr/bin/python3 " + oracle::Quote(script) + " " + oracle::Quote(folder));
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream(r.output) >> g.slices >> g.rows >> g.columns >> g.rowSpacing >> g.columnSpacing >> g.spacing;
    return g;
}

// render's picture of a plane in the middle of the stack, or a null image
// with the harness's message in `message`.
QImage Plane(const std::string& folder, const std::string& plane, int index, const std::string& out,
             std::string* message = nullptr)
{
    const testsupport::CommandResult r =
        testsupport::RunCommand(oracle::RenderTool() + " --series " + oracle::Quote(folder) + " --plane " + plane +
                                " --index " + std::to_string(index) + " --wl 1000,500 -o " + oracle::Quote(out));
    if (message) *message = r.output;
    if (r.status != 0) return QImage();
    return QImage(QString::fromStdString(out));
}

}  // namespace

// Spacing Between Slices says 1.0 mm, the positions lie 3.2 mm apart along
// the normal: the coronal and sagittal planes are as tall as the stack is
// deep (slices x 3.2 mm over the pixel spacing), not a third of it.
TEST(MPRSliceSpacing, PositionsAlongTheNormalGiveThePlanesTheirHeight)
{
    oracle::ScratchDir dir;
    const std::string folder = dir.File("stack");
    std::filesystem::create_directories(folder);
    const Geometry g = WriteStack(folder);
    ASSERT_EQ(g.slices, 12);
    ASSERT_NEAR(g.spacing, 3.2, 0.01);
    const double tall = g.slices * g.spacing / g.columnSpacing;
    const QImage coronal = Plane(folder, "coronal", g.rows / 2, dir.File("coronal.pgm"));
    ASSERT_FALSE(coronal.isNull());
    EXPECT_EQ(coronal.width(), g.columns);
    EXPECT_LE(std::abs(coronal.height() - tall), 1.0) << "numpy: " << tall;
    const double deep = g.slices * g.spacing / g.rowSpacing;
    const QImage sagittal = Plane(folder, "sagittal", g.columns / 2, dir.File("sagittal.pgm"));
    ASSERT_FALSE(sagittal.isNull());
    EXPECT_EQ(sagittal.width(), g.rows);
    EXPECT_LE(std::abs(sagittal.height() - deep), 1.0) << "numpy: " << deep;
}

// The consistency check takes the same steps: a stack with a slice missing
// in its middle is refused, although its Spacing Between Slices stays the
// same on every slice.
TEST(MPRSliceSpacing, MissingSliceBreaksThePositionSteps)
{
    oracle::ScratchDir dir;
    const std::string folder = dir.File("stack");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(WriteStack(folder).slices, 12);
    std::string message;
    ASSERT_FALSE(Plane(folder, "coronal", 10, dir.File("whole.pgm"), &message).isNull()) << message;
    std::filesystem::remove(folder + "/IM000006");
    EXPECT_TRUE(Plane(folder, "coronal", 10, dir.File("gap.pgm"), &message).isNull());
    EXPECT_NE(message.find("MPR Error! Inconsistent Slice Increments!"), std::string::npos) << message;
}
