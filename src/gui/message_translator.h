// gui::MessageTranslator: gives Qt's own texts (standard buttons, text field menus, file
// dialog labels) in the chosen language, from the language folder's message file.
#pragma once

#include "core/settings.h"
#include "core/settings/message_translations.h"

#include <QTranslator>

#include <string>

namespace vellum::gui {

// The message file of a language: its full path, or "" when the language names none.
std::string MessageFileOf(const core::LanguagePaths &language);

// A message of the program in the chosen language, line by line (the message file holds one
// line per entry; each line is looked up without its surrounding blanks, which it keeps).
QString TranslateLines(const char *context, const QString &text);

class MessageTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Loads the message file (none: no translations) and installs the translator again, so
    // that every open window is told that the language changed.
    void Switch(const std::string &fileName);

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return m_texts.Entries().empty(); }

private:
    core::MessageTranslations m_texts;
};

} // namespace vellum::gui
