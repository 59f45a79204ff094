#pragma once
// The render harness and DCMTK's dcmj2pnm side by side: runs both on a file
// and compares their grey or colour pictures sample by sample.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/RunCommand.h"

namespace oracle {

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::string RenderTool() { return std::string(ORVENIX_BINARY_DIR) + "/tools/render"; }

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "display_oracle_XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        FPath = made ? made : "";
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// The picture a command wrote to `out`, or a null image (the failure marked)
// when the command failed.
inline QImage PictureOf(const std::string& command, const std::string& out)
{
    const testsupport::CommandResult r = testsupport::RunCommand(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
    if (r.status != 0) return QImage();
    QImage image(QString::fromStdString(out));
    EXPECT_FALSE(image.isNull()) << out;
    return image;
}

// The largest difference of any grey (or colour channel) sample; -1 when the
// sizes differ.
inline int WorstDifference(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size()) return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

}  // namespace oracle
