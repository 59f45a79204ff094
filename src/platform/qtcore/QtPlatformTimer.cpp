// PlatformTimer over QTimer: the event runs in the event loop of the thread
// that created the timer, which is the main thread in this program.
#include <QObject>
#include <QTimer>

#include "platform/PlatformTimer.h"

namespace platform {

namespace {

class QtPlatformTimer final : public PlatformTimer {
 public:
  explicit QtPlatformTimer(Qt::TimerType type = Qt::CoarseTimer) {
    FTimer.setTimerType(type);
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
      // A one-shot QTimer is already inactive here, so the handler may re-arm it.
      if (FHandler) {
        Handler handler = FHandler;  // the handler may replace itself
        handler();
      }
    });
  }

  void SetInterval(int milliseconds) override { FTimer.setInterval(milliseconds < 0 ? 0 : milliseconds); }
  int Interval() const override { return FTimer.interval(); }
  void SetSingleShot(bool singleShot) override { FTimer.setSingleShot(singleShot); }
  bool IsSingleShot() const override { return FTimer.isSingleShot(); }
  void SetHandler(Handler handler) override { FHandler = std::move(handler); }
  void Start() override { FTimer.start(); }
  void Stop() override { FTimer.stop(); }
  bool IsActive() const override { return FTimer.isActive(); }

 private:
  QTimer FTimer;
  Handler FHandler;
};

}  // namespace

std::unique_ptr<PlatformTimer> CreatePlatformTimer() { return std::make_unique<QtPlatformTimer>(); }
std::unique_ptr<PlatformTimer> CreatePrecisePlatformTimer() {
  return std::make_unique<QtPlatformTimer>(Qt::PreciseTimer);
}

}  // namespace platform
