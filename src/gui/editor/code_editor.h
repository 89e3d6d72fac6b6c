// CodeEditor: the program's text editor for SQL and scripts: QScintilla with line numbers in
// the margin, colouring by a chosen language (SQL, Pascal or none), no word wrap, and the
// caret place as line and column counted from 1.
#pragma once

#include <Qsci/qsciscintilla.h>

namespace vellum::gui {

class CodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    enum class Language { Plain, Sql, Pascal };

    explicit CodeEditor(QWidget *parent = nullptr);

    Language CurrentLanguage() const { return m_language; }
    void SetLanguage(Language language);

    // The text as plain lines (LF between lines, whatever the document's line ends).
    QString PlainText() const;
    void SetPlainText(const QString &text);

    // The caret's line and column, both from 1.
    int CaretLine() const;
    int CaretColumn() const;
    // "line : column", as the editor's status panel shows it.
    QString CaretPlaceText() const;

signals:
    // The caret moved (by a key, a click or an edit).
    void CaretPlaceChanged(const QString &placeText);

private:
    void FitLineNumberMargin();

    Language m_language = Language::Plain;
};

} // namespace vellum::gui
