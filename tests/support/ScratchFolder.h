// A new folder under the temporary folder, removed with everything in it
// when the object goes: a test's own place for the files it makes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class ScratchFolder {
public:
    // `prefix` begins the folder's name.
    explicit ScratchFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        const char* made = ::mkdtemp(pattern.data());
        FPath = made ? made : "";
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool Made() const { return !FPath.empty(); }
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

}  // namespace testsupport
