#pragma once
// The box that tells the user that the images of a file are not loaded: the
// viewer's load queue refused the file at a read (written again with another
// patient's image, another image, a head that does not read). A warning box
// titled "Image not loaded: NAME" (the file's name), its text the file's
// path and why, with the value that differs from the file's record. The
// queue calls it once for each refusal, from the main loop.

#include <string>

class TabRefusalNotice {
public:
    static std::string Title(const std::string& path);
    static std::string Text(const std::string& path, const std::string& why);
    // Shows the box and returns when it is closed.
    static void Tell(const std::string& path, const std::string& why);
};
