// The native dialogs' labels in the three languages, and the choice among them by the toolkit's locale.
#include "platform/dialog_labels.h"

#include <array>

namespace varno::platform {

namespace {

struct Label {
  std::string_view english, russian, kazakh;
};

// The mnemonic's underscore stands before the first letter, as in the toolkit's own labels.
constexpr std::array kLabels{
    Label{"_Cancel", "_Отмена", "_Болдырмау"},
    Label{"_Save", "_Сохранить", "_Сақтау"},
    Label{"_Open", "_Открыть", "_Ашу"},
    Label{"SQLite Database", "База данных SQLite", "SQLite дерекқоры"},
};

// "ru_RU.UTF-8@euro" → "ru".
std::string_view language_part(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

}  // namespace

DialogLanguage dialog_language(std::string_view messages_locale, const std::vector<std::string>& language_names) {
  if (messages_locale.empty() || messages_locale == "C" || messages_locale == "POSIX" ||
      messages_locale.starts_with("C."))
    return DialogLanguage::English;
  for (const std::string& name : language_names) {
    const std::string_view language = language_part(name);
    if (language.empty()) continue;
    if (language == "ru") return DialogLanguage::Russian;
    if (language == "kk") return DialogLanguage::Kazakh;
    return DialogLanguage::English;
  }
  return DialogLanguage::English;
}

std::string dialog_label(std::string_view english, DialogLanguage language) {
  for (const Label& label : kLabels) {
    if (label.english != english) continue;
    switch (language) {
      case DialogLanguage::Russian: return std::string(label.russian);
      case DialogLanguage::Kazakh: return std::string(label.kazakh);
      case DialogLanguage::English: break;
    }
  }
  return std::string(english);
}

}  // namespace varno::platform
