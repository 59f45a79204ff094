/*
 * Fills a settings folder with built-in default files and leaves those already there alone.
 * WriteMissing makes the folder, skips names that are taken and passes the others to CreateNew,
 * which answers with an empty string or the text of a problem. The existence test only saves work;
 * the link in CreateNew decides when another process creates the file in between.
 */
#include "app/TabDefaultSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/IniFile.h"

namespace {

// Creates `path` with `text` unless a file of that name exists: the text
// goes into a private temporary file that is then linked to the name, which
// fails rather than replace a file that appeared meanwhile.
std::string CreateNew(const std::string& path, const std::string& text)
{
    // mkstemp replaces the six X's in place. The temporary file sits beside its target because a
    // hard link cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return "cannot write \"" + path + "\": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried, and a short one continues from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    // Synced before the link, so the final name is not given to text still unwritten.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    // Saved at once, since close may change errno.
    const int writeError = errno;
    ::close(fd);
    std::string problem;
    // EEXIST is no problem here: the file that appeared first stays.
    if (!written) {
        problem = "cannot write \"" + path + "\": " + std::strerror(writeError);
    } else if (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        problem = "cannot write \"" + path + "\": " + std::strerror(errno);
    }
    ::unlink(temporary.c_str());
    return problem;
}

}  // namespace

// In each preset s_id repeats the section number.
const char* TabDefaultSettings::PresetWLText()
{
    // A table: record 0 names the columns, every other record is one preset.
    return "[0]\ns_id=\ns_modality=\ns_caption=\ns_window=\ns_level=\n"
           "[1]\ns_id=1\ns_modality=CT\ns_caption=Brain\ns_window=80\ns_level=40\n"
           "[2]\ns_id=2\ns_modality=CT\ns_caption=Lung\ns_window=1500\ns_level=-600\n"
           "[3]\ns_id=3\ns_modality=CT\ns_caption=Mediastinum\ns_window=350\ns_level=50\n"
           "[4]\ns_id=4\ns_modality=CT\ns_caption=Abdomen\ns_window=400\ns_level=50\n"
           "[5]\ns_id=5\ns_modality=CT\ns_caption=Bone\ns_window=1800\ns_level=400\n";
}

std::vector<std::string> TabDefaultSettings::WriteMissing(const std::string& folder)
{
    std::vector<std::string> problems;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return {"cannot make the settings folder \"" + folder + "\": " + ec.message()};
    struct Default {
        const char* name;
        const char* text;
    };
    for (const Default& d : {Default{"PresetWL.ini", PresetWLText()}}) {
        const std::string path = platform::IniFile::FindInFolder(folder, d.name);
        // The link itself is tested, not its target, so even a dangling symbolic link counts as
        // present.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
        const std::string problem = CreateNew(path, d.text);
        if (!problem.empty()) problems.push_back(problem);
    }
    return problems;
}
