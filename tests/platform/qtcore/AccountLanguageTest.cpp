/*
 * Checks which language name results from a stored setting, an override variable and the locale
 * variables. For each row an Environment object clears the four variables, the row sets its own,
 * and the destructor puts the former values back. Neither the machine's locale nor an earlier row
 * can therefore affect a result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AccountLanguage.h"

namespace {

// Sets the locale variables for one case and restores them afterwards.
class Environment {
 public:
  Environment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv removes it. An empty optional records that the
      // variable was not set, so the destructor removes it again instead of leaving it empty.
      Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~Environment() {
    for (auto& [name, value] : Saved) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }
  // The variable that the test sets through kLanguageEnvironmentVariable must be in this list, or
  // its value would stay for the next row.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "ORVENIX_LANGUAGE"};
  std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
};

TEST(AccountLanguage, FromLocaleSettingAndOverride) {
  // Null leaves a variable unset. The rows fix the order of precedence: the setting, the override,
  // LC_ALL, LC_MESSAGES, then LANG. An override is returned as written, while "C", "POSIX" and no
  // locale at all give English.
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* overrideName;
    const char* setting;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "he_IL.UTF-8", nullptr, "", "Hebrew"},
      {nullptr, "ru_RU.UTF-8", "he_IL.UTF-8", nullptr, "", "Russian"},
      {"de_DE.UTF-8", "ru_RU.UTF-8", "he_IL.UTF-8", nullptr, "", "German"},
      {nullptr, nullptr, "en_US.UTF-8", nullptr, "", "English"},
      {nullptr, nullptr, "fr_FR@euro", nullptr, "", "French"},
      {nullptr, nullptr, "C", nullptr, "", "English"},
      {nullptr, nullptr, "POSIX", nullptr, "", "English"},
      {nullptr, nullptr, nullptr, nullptr, "", "English"},
      {nullptr, nullptr, "he_IL.UTF-8", "Russian (Russia)", "", "Russian (Russia)"},
      {nullptr, nullptr, "he_IL.UTF-8", "", "", "Hebrew"},  // an empty override counts as none
      {nullptr, nullptr, "he_IL.UTF-8", "Russian", "German", "German"},
  };
  for (const Case& c : cases) {
    // Made inside the loop, so the variables are restored after each row.
    Environment env;
    if (c.lcAll) setenv("LC_ALL", c.lcAll, 1);
    if (c.lcMessages) setenv("LC_MESSAGES", c.lcMessages, 1);
    if (c.lang) setenv("LANG", c.lang, 1);
    if (c.overrideName) setenv(platform::kLanguageEnvironmentVariable, c.overrideName, 1);
    EXPECT_EQ(platform::AccountLanguageName(c.setting), c.expected)
        << (c.lang ? c.lang : "-") << " / " << (c.setting ? c.setting : "");
  }
}

}  // namespace
