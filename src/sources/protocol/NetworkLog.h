#pragma once
// Where the network layer reports what it drops or refuses. Reports go to
// standard error unless a sink is installed (tests install one to look at
// them). No report ever carries a password.

#include <functional>
#include <string_view>

namespace netlog {

using Sink = std::function<void(std::string_view message)>;

// Installs a sink for every later report; an empty one restores standard
// error. Not to be changed while network threads run.
void SetSink(Sink sink);
void Report(std::string_view message);

}  // namespace netlog
