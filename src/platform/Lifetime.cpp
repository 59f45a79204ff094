#include "platform/Lifetime.h"

namespace platform {

Lifetime::Lifetime() : FAlive(std::make_shared<std::atomic<bool>>(true)) {}

Lifetime::~Lifetime() { End(); }

void Lifetime::End()
{
    FAlive->store(false, std::memory_order_release);
    // An unbinding may not bind again, but take the list first all the same.
    auto unbinds = std::move(FUnbinds);
    FUnbinds.clear();
    for (auto it = unbinds.rbegin(); it != unbinds.rend(); ++it) (*it)();
}

void Lifetime::Renew()
{
    End();
    FAlive = std::make_shared<std::atomic<bool>>(true);
}

bool Lifetime::Alive() const { return FAlive->load(std::memory_order_acquire); }

}  // namespace platform
