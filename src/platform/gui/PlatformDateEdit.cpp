#include "platform/gui/PlatformDateEdit.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <cmath>

#include "platform/gui/PlatformKeyCharFilter.h"

namespace platform {

namespace {
// The Julian day of day number 0 (30 December 1899).
constexpr qint64 kJulianOfDayZero = 2415019;
// The picker's minimum (the earliest date the picker takes) stands for
// "unset" and shows as an empty text.
const QDate kUnset(100, 1, 1);

QDateEdit* EditOf(const PlatformControl& c) { return static_cast<QDateEdit*>(c.Native()); }
}  // namespace

PlatformDateEdit::PlatformDateEdit(PlatformControl* parent)
{
    auto* w = new QDateEdit(parent ? parent->Native() : nullptr);
    w->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    w->setCalendarPopup(true);
    w->setMinimumDate(kUnset);
    w->setMaximumDate(QDate(9999, 12, 31));
    w->setSpecialValueText(QStringLiteral(" "));
    w->setDate(kUnset);
    w->installEventFilter(new PlatformKeyCharFilter(w, &OnKeyPress));
    QObject::connect(w, &QDateEdit::dateChanged, [this](const QDate&) {
        if (!FQuiet && OnChange) OnChange();
    });
    Adopt(w, parent);
}

PlatformDateEdit::~PlatformDateEdit()
{
    if (QWidget* w = Native()) QObject::disconnect(w, nullptr, nullptr, nullptr);
}

void PlatformDateEdit::SetDate(std::optional<DateTimeValue> date)
{
    QDateEdit* w = EditOf(*this);
    if (!w) return;
    QDate d = kUnset;
    if (date) {
        const QDate q = QDate::fromJulianDay(kJulianOfDayZero + qint64(std::floor(*date)));
        if (q.isValid() && q > kUnset && q.year() <= 9999) d = q;
    }
    FQuiet = true;
    w->setDate(d);
    // The calendar (half a megabyte a picker) is made when it first opens,
    // at the date shown; one already made follows the date.
    if (auto* calendar = w->findChild<QCalendarWidget*>(); calendar && d != kUnset) calendar->setSelectedDate(d);
    FQuiet = false;
}

std::optional<DateTimeValue> PlatformDateEdit::GetDate() const
{
    QDateEdit* w = EditOf(*this);
    if (!w || w->date() == kUnset) return std::nullopt;
    return DateTimeValue(w->date().toJulianDay() - kJulianOfDayZero);
}

std::string PlatformDateEdit::GetShownText() const
{
    return IsUnset() || !Native() ? std::string() : EditOf(*this)->date().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
}

void PlatformDateEdit::SetFocus()
{
    if (QWidget* w = Native()) w->setFocus(Qt::OtherFocusReason);
}

}  // namespace platform
