/*
 * Changes the case of a UTF-8 word through QString, so letters beyond ASCII change too and the
 * byte length may differ.
 */
#include "platform/PasswordWord.h"

#include <QString>

namespace platform {

std::string PasswordWordForm(std::string_view utf8, PasswordWordCase wordCase)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const QString cased = wordCase == PasswordWordCase::Upper ? text.toUpper() : text.toLower();
    const QByteArray bytes = cased.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace platform
