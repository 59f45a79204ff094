// The series list's dialogs: the access dialog and the series edit window,
// with their settings read from the settings folder.
#pragma once

#include <string>

#include "ui/patientlist/TabListDialogs.h"

class TabQueryListDialogs : public TabListDialogs {
public:
    // `folder`: the settings folder; the current directory when empty.
    explicit TabQueryListDialogs(std::string folder = std::string()) : FFolder(std::move(folder)) {}
    std::int32_t AskAccessLevel(std::int32_t left, std::int32_t top) override;
    bool EditSeries(TabEditContainer& texts) override;

private:
    std::string FFolder;
};
