// A QApplication for the test programs that build window controls (offscreen unless
// the environment names a platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "orvenix_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) FApp = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    QApplication* FApp = nullptr;
};

const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
