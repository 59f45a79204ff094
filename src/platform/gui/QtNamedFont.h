#pragma once
// The font the controls' SetFont calls ask for: a family by name, sans serif
// when the family is missing, its point size when one is given.

#include <QFont>
#include <QString>

#include <cstdint>
#include <string>

namespace platform {

inline QFont QtNamedFont(const std::string& family, std::int32_t pointSize, bool bold)
{
    QFont font(QString::fromStdString(family));
    font.setStyleHint(QFont::SansSerif);
    if (pointSize > 0) font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

}  // namespace platform
