#include "platform/AccountLanguage.h"

#include <QLocale>
#include <QString>

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// The locale name that decides the language of messages, as POSIX orders them.
std::string MessagesLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

std::string AccountLanguageName(const std::string& setting) {
  if (!setting.empty()) return setting;
  const char* overridden = std::getenv(kLanguageEnvironmentVariable);
  if (overridden != nullptr && *overridden != '\0') return overridden;

  std::string name = MessagesLocaleName();
  // "he_IL.UTF-8@euro": QLocale takes the part before the encoding and modifier.
  std::size_t cut = name.find_first_of(".@");
  if (cut != std::string::npos) name.resize(cut);
  if (name.empty() || name == "C" || name == "POSIX") return "English";
  QLocale::Language language = QLocale(QString::fromStdString(name)).language();
  if (language == QLocale::C || language == QLocale::AnyLanguage) return "English";
  return QLocale::languageToString(language).toStdString();
}

}  // namespace platform
