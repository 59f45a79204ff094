#pragma once
// The main form as the viewer manager sees it: its Select Patient event, the
// close event it carries for the viewer manager, the orderly stop, and being
// shown in front of the patient list or hidden behind the viewer.

#include <functional>

class TiaMainForm {
public:
    virtual ~TiaMainForm() = default;
    // Both buttons off; the viewer is torn down on the next stop tick.
    virtual void StopViewer() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;

    std::function<void()> OnSelectPatient;
    std::function<void()> OnCloseViewer;
};
