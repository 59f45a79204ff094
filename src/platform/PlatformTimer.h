// A timer whose event runs on the program's main thread, one-shot or
// periodic. The records layer uses timers only through this interface; the
// program creates real ones with CreatePlatformTimer (platform_qtcore, which
// needs a QCoreApplication), tests use a clock of their own.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class PlatformTimer {
 public:
  using Handler = std::function<void()>;

  virtual ~PlatformTimer() = default;

  // Interval in milliseconds; takes effect at the next Start.
  virtual void SetInterval(int milliseconds) = 0;
  virtual int Interval() const = 0;
  // One-shot timers stop themselves before their handler runs.
  virtual void SetSingleShot(bool singleShot) = 0;
  virtual bool IsSingleShot() const = 0;
  // The handler called on each expiry; may start or stop the timer again.
  virtual void SetHandler(Handler handler) = 0;

  // Starts the timer, or restarts it: the full interval runs from now.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

// A timer on the main thread's event loop: create, start and stop it on the
// main thread. Defined in platform_qtcore.
std::unique_ptr<PlatformTimer> CreatePlatformTimer();
// The same, keeping millisecond accuracy (for playback clocks).
std::unique_ptr<PlatformTimer> CreatePrecisePlatformTimer();

}  // namespace platform
