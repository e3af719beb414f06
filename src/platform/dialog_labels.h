// The labels the program puts on the native file dialogs (their buttons, the file type's name) in the
// language the desktop toolkit's own labels in the same dialog are in: Russian, Kazakh, else English.
// GTK-free: the toolkit's locale comes in as text, so the rule is tested without a display or a locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varno::platform {

enum class DialogLanguage { English, Russian, Kazakh };

// The language of the toolkit's own messages: `messages_locale` is the process's LC_MESSAGES locale as
// setlocale answers it, `language_names` the system's list of languages for messages, in order (LANGUAGE,
// then LC_ALL, LC_MESSAGES, LANG, as g_get_language_names gives it). As gettext does, the "C" locale means
// English whatever LANGUAGE says, and the first language of the list is the one whose texts are shown.
DialogLanguage dialog_language(std::string_view messages_locale, const std::vector<std::string>& language_names);

// `english` (a button's label with its mnemonic, "_Cancel", or a file type's name, "SQLite Database") in
// `language`; a text it has no translation of stays as it is.
std::string dialog_label(std::string_view english, DialogLanguage language);

}  // namespace varno::platform
