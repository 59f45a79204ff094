#pragma once
// One element's value as DCMTK's dcmdump prints it.

#include <cstddef>
#include <sstream>
#include <string>

#include "support/RunCommand.h"

namespace testsupport {

// The value of `tag` ("gggg,eeee") in `file`: the text between brackets, or
// the number dcmdump prints; empty when the file lacks it.
inline std::string DumpValue(const std::string& file, const std::string& tag)
{
    std::string quoted = "'";
    for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const CommandResult r = RunCommand("dcmdump -q +P '" + tag + "' " + quoted);
    const std::size_t open = r.output.find('[');
    if (open != std::string::npos) return r.output.substr(open + 1, r.output.find(']', open) - open - 1);
    std::istringstream words(r.output);
    std::string w;
    words >> w >> w >> w;  // tag, VR, value
    return w;
}

}  // namespace testsupport
