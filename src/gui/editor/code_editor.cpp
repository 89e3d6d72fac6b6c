#include "gui/editor/code_editor.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>

#include <QFontDatabase>

namespace vellum::gui {

CodeEditor::CodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    setMarginsFont(font);
    setMarginType(0, QsciScintilla::NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginWidth(1, 0);
    setWrapMode(QsciScintilla::WrapNone);
    setEolMode(QsciScintilla::EolUnix);
    setUtf8(true);
    setAutoIndent(true);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setBraceMatching(QsciScintilla::SloppyBraceMatch);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xf0, 0xf4, 0xff));
    FitLineNumberMargin();
    connect(this, &QsciScintilla::linesChanged, this, [this] { FitLineNumberMargin(); });
    connect(this, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { emit CaretPlaceChanged(CaretPlaceText()); });
}

void CodeEditor::SetLanguage(Language language)
{
    m_language = language;
    QsciLexer *lexer = nullptr;
    switch (language) {
    case Language::Sql:
        lexer = new QsciLexerSQL(this);
        break;
    case Language::Pascal:
        lexer = new QsciLexerPascal(this);
        break;
    case Language::Plain:
        break;
    }
    QsciLexer *old = this->lexer();
    if (lexer) {
        lexer->setDefaultFont(font());
        lexer->setFont(font());
    }
    setLexer(lexer);
    delete old;
    setMarginsFont(font());
    FitLineNumberMargin();
}

QString CodeEditor::PlainText() const
{
    QString value = text();
    value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return value;
}

void CodeEditor::SetPlainText(const QString &text)
{
    setText(text);
}

int CodeEditor::CaretLine() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

int CodeEditor::CaretColumn() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return index + 1;
}

QString CodeEditor::CaretPlaceText() const
{
    return QStringLiteral("%1 : %2").arg(CaretLine()).arg(CaretColumn());
}

void CodeEditor::FitLineNumberMargin()
{
    // Room for one digit more than the line count has, so that the margin rarely changes.
    setMarginWidth(0, QString(QString::number(lines()).size() + 1, QLatin1Char('9')) +
                          QLatin1Char('9'));
}

} // namespace vellum::gui
