/*
 * Supplies the fixed captions and dark colours of a filter frame and switches its entries on and
 * off. The entries, their layout and their conversion to a filter come from TabFilterFrameBasis,
 * which calls back through SeriesUidStateChanged so that the series label can match its edit.
 */
#include "ui/query/filters/TabFilterFrame.h"

#include "platform/gui/PlatformListControls.h"

namespace {
TabFilterFrameBasis::Captions FixedCaptions()
{
    TabFilterFrameBasis::Captions c;
    c.patient = "Patient :";
    c.name = "Name";
    c.id = "ID";
    c.sex = "Sex";
    c.study = "Study :";
    c.modality = "Modality";
    c.accNumber = "Acc. Number";
    c.physician = "Reffering physicion";
    c.studyUid = "UID";
    c.description = "Description";
    c.series = "Series :";
    c.seriesUid = "UID";
    c.verify = "Verify";
    c.days = "days";
    c.month = "month";
    c.before = "before";
    c.mode = "Mode";
    c.from = "Data from";
    c.to = "to";
    c.verifyEntries = {"All", "Verified", "Notverified"};
    return c;
}
}  // namespace

TabFilterFrame::TabFilterFrame(platform::PlatformControl* parent) : TabFilterFrameBasis(parent, FixedCaptions(), 340, 345)
{
    platform::SetControlName(*this, "FilterFrame");
    SetColor(0x6A240A);
    for (platform::PlatformLabel* l : Labels()) l->SetFontColor(kWhite);
}

std::string TabFilterFrame::Initialization(bool studyUidRequired, bool verificationShown)
{
    // With the flag false, the next StatusRule on an empty frame counts as a change and is
    // reported. The study UID requirement is merely stored here; edSeriesUID follows it when
    // SeriesUidRule next runs, for instance from Clear.
    FCleared = false;
    FStudyUIDRequired = studyUidRequired;
    cbVerify->SetVisible(verificationShown);
    lblVerify->SetVisible(verificationShown);
    return std::string();
}

void TabFilterFrame::FSetInterfaceEnable(bool enabled)
{
    // Entries also holds the controls of the hidden date mode, so a later mode switch shows them
    // in the right state.
    for (platform::PlatformControl* c : Entries()) platform::PlatformSetEnabled(*c, enabled);
    for (platform::PlatformLabel* l : Labels()) l->SetFontColor(enabled ? kWhite : kGrey);
    // Enabled again, the series UID still waits for a required study UID.
    if (enabled) SeriesUidRule();
}

void TabFilterFrame::SeriesUidStateChanged(bool enabled) { lblSeriesUID->SetFontColor(enabled ? kWhite : kGrey); }
