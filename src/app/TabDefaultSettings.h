#pragma once
// The settings files the program starts from on a user's first run, written
// into the user's configuration folder (a file of the same name in the
// current folder is still read first). A file already there, in any case of
// its name, is never replaced.
//   "PresetWL.ini": the window/level presets of CT images.
// Settings whose mere presence changes what the program does at start (a
// "QVNQRClient.ini" asks for the remote-archive logon) are not written.

#include <string>
#include <vector>

class TabDefaultSettings {
public:
    // Writes the missing defaults into `folder` (created when missing);
    // returns the problems met (nothing written for those files), empty
    // when every default is in place.
    static std::vector<std::string> WriteMissing(const std::string& folder);

    static const char* PresetWLText();
};
