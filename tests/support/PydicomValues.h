#pragma once
// Element values as pydicom reads them, by keyword: the oracle the source
// tests compare decoded texts with.
#include <map>
#include <string>
#include <vector>

#include "support/ConfigParserOracle.h"

namespace testsupport {

// KEYWORD -> pydicom's text of the value ("" when absent); "error" holds
// pydicom's output when it failed.
inline std::map<std::string, std::string> PydicomValues(const std::string& file, const std::vector<std::string>& keywords)
{
    std::string script =
        "import sys,pydicom\n"
        "d=pydicom.dcmread(sys.argv[1])\n"
        "for k in [";
    for (const std::string& k : keywords) script += "'" + k + "',";
    script +=
        "]:\n"
        "  v=d.get(k,'')\n"
        "  v='' if v is None else str(v.value if hasattr(v,'value') else v)\n"
        "  sys.stdout.write(k+'\\t'+v.replace('\\n',' ')+'\\n')\n";
    std::map<std::string, std::string> values;
    testsupport::CommandResult r = testsupport::RunPythonScript(script, file);
    std::size_t pos = 0;
    while (pos < r.output.size()) {
        std::size_t end = r.output.find('\n', pos);
        if (end == std::string::npos) end = r.output.size();
        const std::string line = r.output.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    if (r.status != 0) values["error"] = r.output;
    return values;
}

}  // namespace testsupport
