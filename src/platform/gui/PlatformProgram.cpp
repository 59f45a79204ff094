#include "platform/gui/PlatformProgram.h"

#include <QApplication>
#include <exception>
#include <typeinfo>

namespace platform {

namespace {

std::function<void(const std::string&, const std::string&)>& ExceptionHandler()
{
    static std::function<void(const std::string&, const std::string&)> handler;
    return handler;
}

void Report(const std::string& type, const std::string& text)
{
    if (ExceptionHandler()) ExceptionHandler()(type, text);
}

class BarrierApplication : public QApplication {
public:
    BarrierApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(typeid(e).name(), e.what());
        } catch (...) {
            Report("unknown", std::string());
        }
        return false;
    }
};

}  // namespace

struct PlatformProgram::Impl {
    std::unique_ptr<QApplication> app;
};

PlatformProgram::PlatformProgram(int& argc, char** argv) : FImpl(std::make_unique<Impl>())
{
    if (!QCoreApplication::instance()) FImpl->app = std::make_unique<BarrierApplication>(argc, argv);
}

PlatformProgram::~PlatformProgram() = default;

int PlatformProgram::Run() { return QCoreApplication::instance() ? QCoreApplication::exec() : 0; }

void PlatformProgram::SetTitle(const std::string& utf8)
{
    QCoreApplication::setApplicationName(QString::fromStdString(utf8));
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(utf8));
}

std::string PlatformProgram::GetTitle() { return QCoreApplication::applicationName().toStdString(); }

void PlatformProgram::ProcessMessages()
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void PlatformProgram::Quit()
{
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

void PlatformProgram::SetExceptionHandler(
    std::function<void(const std::string& type, const std::string& text)> handler)
{
    ExceptionHandler() = std::move(handler);
}

}  // namespace platform
