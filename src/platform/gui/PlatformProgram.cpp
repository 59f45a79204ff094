/*
 * Owns the Qt application object, runs its event loop and keeps exceptions from leaving event
 * delivery. Events pass through BarrierApplication::notify, which turns a thrown exception into a
 * Report call and, after a Hide event, shrinks the window's backing store. The exception handler
 * and the no-screen setting live in function-local statics. SetNoScreenText has to be called
 * before the constructor, which reads the setting while making the application.
 */
#include "platform/gui/PlatformProgram.h"

#include <QApplication>
#include <QBackingStore>
#include <QPointer>
#include <QWidget>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <vector>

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

struct NoScreen {
    std::string text;
    int exitCode = 0;
};

NoScreen& NoScreenSetting()
{
    static NoScreen setting;
    return setting;
}

// Qt's messages while the application object is made: held back, so that a
// window system that cannot be reached (Qt's fatal message) is told in the
// program's one line; passed on once the object exists.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::vector<HeldMessage>& HeldMessages()
{
    static std::vector<HeldMessage> held;
    return held;
}

// Qt aborts once the handler of a fatal message returns, so the process has to end inside this
// function; _Exit skips static destructors and atexit handlers, hence the explicit flush. Category
// and text are copied because the context is valid only during the call.
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", NoScreenSetting().text.c_str());
        std::fflush(stderr);
        std::_Exit(NoScreenSetting().exitCode);
    }
    HeldMessages().push_back({type, QByteArray(context.category ? context.category : "default"), text});
}

void PassOnHeldMessages()
{
    // Swapping empties the shared list before logging starts. The previous handler must be back by
    // now, or the messages would be held again.
    std::vector<HeldMessage> held;
    held.swap(HeldMessages());
    for (const HeldMessage& m : held) {
        const QMessageLogger logger(nullptr, 0, nullptr, m.category.constData());
        // The text goes through "%s" so that percent signs in it aren't read as a format.
        const QByteArray text = m.text.toLocal8Bit();
        switch (m.type) {
            case QtDebugMsg: logger.debug("%s", text.constData()); break;
            case QtInfoMsg: logger.info("%s", text.constData()); break;
            case QtWarningMsg: logger.warning("%s", text.constData()); break;
            default: logger.critical("%s", text.constData()); break;
        }
    }
}

// A window once hidden gives back its picture of the screen (a full-screen
// window's is 8 MB, in memory shared with the X server), kept at one pixel:
// the X platform cannot make an empty one. The next show makes it again at
// the window's size and paints it whole.
void ReleaseHiddenWindowPicture(QObject* receiver)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    // Child widgets share their window's store, and a window shown again during the hide event
    // still needs its picture, so both are left alone.
    if (!widget || !widget->isWindow() || widget->isVisible()) return;
    const QSize pixel(1, 1);
    if (QBackingStore* store = widget->backingStore(); store && store->size() != pixel) store->resize(pixel);
}

class BarrierApplication : public QApplication {
public:
    BarrierApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            if (event->type() != QEvent::Hide) return QApplication::notify(receiver, event);
            // A hide handler may delete the receiver; the guarded pointer turns null then and the
            // release is skipped.
            QPointer<QObject> alive(receiver);
            const bool done = QApplication::notify(receiver, event);
            if (alive) ReleaseHiddenWindowPicture(receiver);
            return done;
        } catch (const std::exception& e) {
            Report(typeid(e).name(), e.what());
        } catch (...) {
            Report("unknown", std::string());
        }
        // After an exception the event counts as unhandled.
        return false;
    }
};

}  // namespace

struct PlatformProgram::Impl {
    std::unique_ptr<QApplication> app;
};

PlatformProgram::PlatformProgram(int& argc, char** argv) : FImpl(std::make_unique<Impl>())
{
    // An application made elsewhere is used but not owned: app stays null and the destructor
    // leaves it alone.
    if (QCoreApplication::instance()) return;
    if (NoScreenSetting().text.empty()) {
        FImpl->app = std::make_unique<BarrierApplication>(argc, argv);
        return;
    }
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    FImpl->app = std::make_unique<BarrierApplication>(argc, argv);
    qInstallMessageHandler(previous);
    PassOnHeldMessages();
}

PlatformProgram::~PlatformProgram() = default;

// Without an application object there is no loop to enter, and the result is 0.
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

void PlatformProgram::SetNoScreenText(const std::string& utf8, int exitCode)
{
    NoScreenSetting() = {utf8, exitCode};
}

}  // namespace platform
