/*
 * Gives the shared filter frame translated captions and adds an Apply and a Clear button beneath
 * the entries. The captions are looked up once, while the frame is being constructed, and handed
 * to TabFilterFrameBasis, which builds the entries before the buttons are added here.
 */
#include "ui/query/filters/TabTelmoraFilterFrame.h"

#include "widgets/TabWidgetServices.h"

namespace {
TabFilterFrameBasis::Captions TranslatedCaptions()
{
    auto tr = [](const char* key) { return TabWidgetServices::Translate(key); };
    TabFilterFrameBasis::Captions c;
    c.patient = tr("Patient_data");
    c.name = tr("Name");
    c.id = tr("ID");
    c.sex = tr("Gender");
    c.study = tr("Study") + " :";
    c.modality = tr("Modality");
    c.accNumber = tr("Acc_Number");
    c.physician = tr("Reffering_physician");
    c.studyUid = tr("UID");
    c.description = tr("Description");
    c.series = tr("Series_data");
    c.seriesUid = tr("UID");
    c.verify = tr("Verify");
    c.days = tr("days");
    c.month = tr("month");
    c.before = tr("before");
    c.mode = tr("Mode");
    c.from = tr("Data_from");
    c.to = tr("to");
    // Translates the keys in their own order, so an entry's index still finds its key when the
    // filter is read.
    for (std::size_t i = 0; i < 3; ++i) c.verifyEntries[i] = tr(TabFilterFrameBasis::kVerifyKeys[i]);
    return c;
}
}  // namespace

TabTelmoraFilterFrame::TabTelmoraFilterFrame(platform::PlatformControl* parent)
    : TabFilterFrameBasis(parent, TranslatedCaptions(), 336, 377)
{
    platform::SetControlName(*this, "TelmoraFilterFrame");
    // Each button is a child of its sunken panel and leaves a 2-pixel edge on every side: 64 by 26
    // outside, 60 by 22 inside.
    auto button = [this](std::unique_ptr<platform::PlatformPanel>& shape,
                         std::unique_ptr<platform::PlatformToolButton>& bt, const char* name, const char* key,
                         std::int32_t left) {
        shape = std::make_unique<platform::PlatformPanel>(this);
        shape->SetBounds(left, 346, 64, 26);
        shape->SetColor(0xC0C0C0);
        shape->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Lowered, 1);
        bt = std::make_unique<platform::PlatformToolButton>(shape.get());
        platform::SetControlName(*bt, name);
        bt->SetCaption(TabWidgetServices::Translate(key));
        bt->SetBounds(2, 2, 60, 22);
    };
    // The verification row ends at 339, so buttons from 346 to 372 fit below it within the height
    // of 377.
    button(Shape3, btApply, "btApply", "Apply", 8);
    button(Shape4, btClear, "btClear", "Clear", 80);
}
