// Qt's texts from the language's message file.
#include "gui/message_translator.h"

#include <QCoreApplication>

namespace vellum::gui {

std::string MessageFileOf(const core::LanguagePaths &language)
{
    // The settings give the file with its folder; a language without one gives the folder.
    if (language.resFile.empty() || language.resFile == language.folder)
        return {};
    return language.resFile;
}

void MessageTranslator::Switch(const std::string &fileName)
{
    // The translator is removed while its texts change and then installed again. Reinstalling
    // makes Qt send LanguageChange to the widgets.
    QCoreApplication::removeTranslator(this);
    m_texts.Clear();
    // With no file, the table stays empty. Every lookup then returns a null string, and Qt keeps
    // the source text.
    if (!fileName.empty())
        m_texts.Load(fileName);
    QCoreApplication::installTranslator(this);
}

QString MessageTranslator::translate(const char *context, const char *sourceText,
                                     const char * /*disambiguation*/, int /*n*/) const
{
    if (!context || !sourceText)
        return {};
    const auto text = m_texts.Translate(context, sourceText);
    return text ? QString::fromStdString(*text) : QString();
}

QString TranslateLines(const char *context, const QString &text)
{
    // Each CRLF-separated line is looked up by its trimmed text. Only that text is replaced, so
    // the indentation stays: "  X" translated to "Y" becomes "  Y". Empty lines are skipped.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString &line : lines) {
        const QString key = line.trimmed();
        if (key.isEmpty())
            continue;
        const QString translated = QCoreApplication::translate(context, key.toUtf8().constData());
        if (translated != key)
            line.replace(key, translated);
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace vellum::gui
