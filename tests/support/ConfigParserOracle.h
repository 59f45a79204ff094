// Python's configparser (strict=False, no interpolation) as an independent
// INI reader and writer for tests of files the system writes and reads.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/RunCommand.h"

namespace testsupport {

// Runs a Python script given as text with /usr/bin/python3 (the text travels
// hex-encoded, so no shell quoting applies to it).
inline CommandResult RunPythonScript(const std::string& script, const std::string& argument)
{
    static const char* hex = "0123456789abcdef";
    std::string encoded;
    for (unsigned char ch : script) {
        encoded += hex[ch >> 4];
        encoded += hex[ch & 15];
    }
    return RunCommand("/usr/bin/python3 -c \"exec(bytes.fromhex('" + encoded + "').decode())\" '" + argument + "'");
}

struct ConfigParserSection {
    std::string name;
    std::map<std::string, std::string> values;  // keys lower-cased, as configparser keeps them
};

struct ConfigParserResult {
    bool ok = false;
    std::string error;
    std::vector<ConfigParserSection> sections;  // in file order
};

// Reads `path` with configparser and gives its sections, keys and values.
inline ConfigParserResult ReadWithConfigParser(const std::string& path)
{
    static const char* script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
        "c.read(sys.argv[1],encoding='latin-1')\n"
        "out=sys.stdout.buffer\n"
        "for s in c.sections():\n"
        "  out.write(b'S\\t'+s.encode('latin-1')+b'\\n')\n"
        "  for k,v in c.items(s,raw=True):\n"
        "    out.write(b'K\\t'+k.encode('latin-1')+b'\\t'+v.encode('latin-1')+b'\\n')\n";
    ConfigParserResult result;
    CommandResult run = RunPythonScript(script, path);
    if (run.status != 0) {
        result.error = run.output;
        return result;
    }
    std::size_t pos = 0;
    while (pos < run.output.size()) {
        std::size_t end = run.output.find('\n', pos);
        if (end == std::string::npos) end = run.output.size();
        const std::string line = run.output.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("S\t", 0) == 0) {
            result.sections.push_back(ConfigParserSection{line.substr(2), {}});
        } else if (line.rfind("K\t", 0) == 0 && !result.sections.empty()) {
            const std::size_t tab = line.find('\t', 2);
            if (tab == std::string::npos) continue;
            result.sections.back().values[line.substr(2, tab - 2)] = line.substr(tab + 1);
        }
    }
    result.ok = true;
    return result;
}

// Writes `sections` (name, then key and value pairs) to `path` with configparser.
inline bool WriteWithConfigParser(const std::string& path,
                                  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& sections)
{
    std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
        "c.optionxform=str\n";
    auto quoted = [](const std::string& s) {
        std::string q = "bytes.fromhex('";
        static const char* hex = "0123456789abcdef";
        for (unsigned char ch : s) {
            q += hex[ch >> 4];
            q += hex[ch & 15];
        }
        return q + "').decode('latin-1')";
    };
    for (const auto& [name, entries] : sections) {
        script += "c.add_section(" + quoted(name) + ")\n";
        for (const auto& [key, value] : entries)
            script += "c.set(" + quoted(name) + "," + quoted(key) + "," + quoted(value) + ")\n";
    }
    script += "with open(sys.argv[1],'w',encoding='latin-1') as f: c.write(f)\n";
    return RunPythonScript(script, path).status == 0;
}

}  // namespace testsupport
