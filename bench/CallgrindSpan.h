#pragma once
// Marks a benchmark's timed part for callgrind: run under
// `valgrind --tool=callgrind --collect-atstart=no`, each span's instructions
// alone are counted and dumped under its own name (bench/callgrind_load.sh
// reads the dumps). Outside valgrind each mark costs a few instructions.
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ORVENIX_CALLGRIND_MARKS 1
#endif

namespace benchsupport {

// Starts counting at construction; Stop counts no more and dumps what was
// counted since as `name`.
class CallgrindSpan {
public:
    CallgrindSpan()
    {
#ifdef ORVENIX_CALLGRIND_MARKS
        CALLGRIND_TOGGLE_COLLECT;
#endif
    }
    void Stop(const std::string& name)
    {
        if (FStopped) return;
        FStopped = true;
#ifdef ORVENIX_CALLGRIND_MARKS
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name.c_str());
#else
        (void)name;
#endif
    }
    ~CallgrindSpan() { Stop("unnamed span"); }
    CallgrindSpan(const CallgrindSpan&) = delete;
    CallgrindSpan& operator=(const CallgrindSpan&) = delete;

private:
    bool FStopped = false;
};

}  // namespace benchsupport
