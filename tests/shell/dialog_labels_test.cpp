// The native file dialogs' own labels follow the language of the toolkit's labels beside them: the locale
// of messages first (the "C" locale is English whatever LANGUAGE says), then the first language listed.
#ifndef VARNO_NO_SHELL
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog_labels.h"

namespace varno::platform {
namespace {

struct LanguageCase {
  const char* name;
  const char* locale;
  std::vector<std::string> names;
  DialogLanguage language;
};

TEST(DialogLabels, TheLanguageIsTheToolkits) {
  using L = DialogLanguage;
  const LanguageCase cases[] = {
      {"russian_system", "ru_RU.UTF-8", {"ru_RU.UTF-8", "ru_RU", "ru.UTF-8", "ru", "C"}, L::Russian},
      {"kazakh_system", "kk_KZ.UTF-8", {"kk_KZ.UTF-8", "kk_KZ", "kk.UTF-8", "kk", "C"}, L::Kazakh},
      {"english_system", "en_US.UTF-8", {"en_US.UTF-8", "en_US", "en", "C"}, L::English},
      {"german_system_has_english", "de_DE.UTF-8", {"de_DE.UTF-8", "de", "C"}, L::English},
      {"language_list_first_wins", "ru_RU.UTF-8", {"kk", "ru_RU.UTF-8", "ru", "C"}, L::Kazakh},
      {"a_first_language_without_labels_is_english", "ru_RU.UTF-8", {"de", "ru_RU.UTF-8", "ru", "C"}, L::English},
      {"c_locale_ignores_language", "C", {"ru", "C"}, L::English},
      {"c_utf8_locale_ignores_language", "C.UTF-8", {"kk", "C"}, L::English},
      {"posix_locale", "POSIX", {"ru", "C"}, L::English},
      {"modifier_and_codeset", "ru_RU.UTF-8", {"ru_RU.UTF-8@euro", "C"}, L::Russian},
      {"nothing_known", "", {}, L::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dialog_language(c.locale, c.names), c.language);
  }
}

TEST(DialogLabels, EveryLabelInEachLanguage) {
  using L = DialogLanguage;
  struct Row {
    const char* english;
    const char* russian;
    const char* kazakh;
  };
  const Row rows[] = {
      {"_Cancel", "_Отмена", "_Болдырмау"},
      {"_Save", "_Сохранить", "_Сақтау"},
      {"_Open", "_Открыть", "_Ашу"},
      {"SQLite Database", "База данных SQLite", "SQLite дерекқоры"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.english);
    EXPECT_EQ(dialog_label(r.english, L::English), r.english);
    EXPECT_EQ(dialog_label(r.english, L::Russian), r.russian);
    EXPECT_EQ(dialog_label(r.english, L::Kazakh), r.kazakh);
  }
  // A file type nobody translated keeps its name rather than losing it.
  EXPECT_EQ(dialog_label("CSV File", L::Russian), "CSV File");
}

}  // namespace
}  // namespace varno::platform
#endif
