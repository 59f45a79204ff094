#pragma once
// The box that tells the user that the images of a file are not loaded: the
// viewer's load queue refused the file at a read (its head shows another
// patient's image, another image, or does not read as its record does). A
// warning box titled "Image not loaded: NAME" (the file's name), its text
// the file's path and why, with the value that differs from the file's
// record, and that the other files of its series refused for the same cause
// are not drawn either: the queue calls it once for each series and cause,
// from the main loop. It is raised above the program's stay-on-top windows
// and takes the keyboard.

#include <string>

class TabRefusalNotice {
public:
    static std::string Title(const std::string& path);
    static std::string Text(const std::string& path, const std::string& why);
    // Shows the box and returns when it is closed.
    static void Tell(const std::string& path, const std::string& why);
};
