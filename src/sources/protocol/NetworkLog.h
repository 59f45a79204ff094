#pragma once
// Where the network layer reports what it drops or refuses. Reports go to
// standard error unless a sink is installed (tests install one to look at
// them). No report ever carries a password.
//
// A peer can make the same report thousands of times a second, so reports
// of one kind (the same text once its numbers are left out) are written at
// most once a second: the first at once, the ones that follow within the
// second are counted, and the next one written afterwards (or the last one
// held back, when the count is written out by a later report or by Flush)
// carries that count.

#include <chrono>
#include <functional>
#include <string_view>

namespace netlog {

using Sink = std::function<void(std::string_view message)>;
// The clock the pacing reads; empty means the steady clock.
using Now = std::function<std::chrono::steady_clock::time_point()>;

// Installs a sink for every later report; an empty one restores standard
// error. A paced sink gets the lines standard error would get (the counting
// above applies); any other gets every report as it is made (tests that
// look at single reports). Counts still held back are written to the old
// sink first, and the counting starts afresh. `now` replaces the clock (tests
// that step the time themselves). Not to be changed while network threads run.
void SetSink(Sink sink, bool paced = false, Now now = {});
void Report(std::string_view message);
// Writes the counts of every kind still held back.
void Flush();

}  // namespace netlog
