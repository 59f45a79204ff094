#pragma once
// One element's value as DCMTK's dcmdump prints it.

#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"

namespace testsupport {

// The value in one line of dcmdump's output: the text between brackets, or
// the number dcmdump prints.
inline std::string DumpedValue(const std::string& line)
{
    const std::size_t open = line.find('[');
    if (open != std::string::npos) return line.substr(open + 1, line.find(']', open) - open - 1);
    std::istringstream words(line);
    std::string w;
    words >> w >> w >> w;  // tag, VR, value
    return w;
}

inline std::string DumpQuoted(const std::string& file)
{
    std::string quoted = "'";
    for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The value of `tag` ("gggg,eeee") in `file`: the text between brackets, or
// the number dcmdump prints; empty when the file lacks it.
inline std::string DumpValue(const std::string& file, const std::string& tag)
{
    return DumpedValue(RunCommand("dcmdump -q +P '" + tag + "' " + DumpQuoted(file)).output);
}

// The same for several files in one run of dcmdump, in the order given.
inline std::vector<std::string> DumpValues(const std::vector<std::string>& files, const std::string& tag)
{
    std::vector<std::string> values(files.size());
    if (files.empty()) return values;
    // +F puts "# dcmdump (i/n): FILE" before each file's lines.
    std::string command = "dcmdump -q +F +P '" + tag + "'";
    for (const std::string& file : files) command += " " + DumpQuoted(file);
    std::istringstream lines(RunCommand(command).output);
    std::size_t index = 0;  // 1-based; 0 before the first file's mark
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# dcmdump (", 0) == 0) {
            index = std::strtoul(line.c_str() + 11, nullptr, 10);
            continue;
        }
        if (index >= 1 && index <= files.size() && line.rfind("(" + tag + ")", 0) == 0 && values[index - 1].empty())
            values[index - 1] = DumpedValue(line);
    }
    return values;
}

}  // namespace testsupport
