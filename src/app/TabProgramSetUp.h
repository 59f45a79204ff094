// The program's wiring, shared by the program's entry and the whole-program
// benchmark: the code page of typed texts, the first-run settings defaults,
// the watchdog setting, the one translation table of every window, and the
// factories of the windows, sources and localizer the viewer core is given.
#pragma once

#include <memory>
#include <string>

#include "records/runtime/TvsLanguages.h"
#include "viewer/main/TUserInterface.h"

namespace platform {
class XmlChildTextReader;
}

class TabProgramSetUp {
public:
    // Takes the settings and the language; problems writing the defaults or
    // reading the environment go to standard error, prefixed with `who`.
    explicit TabProgramSetUp(const std::string& who);
    // Takes the translation table back from the windows and widgets.
    ~TabProgramSetUp();
    TabProgramSetUp(const TabProgramSetUp&) = delete;
    TabProgramSetUp& operator=(const TabProgramSetUp&) = delete;

    // The viewer core's factories: user interface, patient-list sources with
    // their windows (list, logon, question box) and the localizer.
    TabViewerFactories Factories() const;

private:
    std::unique_ptr<platform::XmlChildTextReader> FXml;
    std::unique_ptr<TvsLanguages> FLanguages;
};
