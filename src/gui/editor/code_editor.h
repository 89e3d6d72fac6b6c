// CodeEditor: the program's text editor for SQL and scripts: QScintilla with line numbers in
// the margin, colouring by a chosen language (SQL, Pascal or none), no word wrap, and the
// caret place as line and column counted from 1. For scripts it also has a gutter of
// breakpoints and draws the breakpoint lines, the line where a paused run stands and the line
// of an error in their own colours.
#pragma once

#include "core/script/styled_text_export.h"

#include <Qsci/qsciscintilla.h>

#include <map>
#include <set>
#include <vector>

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

    // Words offered for completion after three typed letters (with the colouring's own
    // keywords); kept across changes of colouring.
    void SetCompletionWords(const QStringList &words);

    // Puts the caret at the line and column (both from 1) and shows it.
    void GoToLine(int line, int column = 1);

    // The breakpoint gutter: shown or hidden; a click in it (or on a line number) while shown
    // emits GutterClicked.
    void SetBreakpointGutter(bool on);
    // The lines (from 1) drawn as breakpoint lines.
    void SetBreakpointLines(const std::set<int> &lines);
    const std::set<int> &BreakpointLines() const { return m_breakpoints; }
    // The line where a paused run stands (0: none); it is scrolled into view.
    void SetActiveLine(int line);
    int ActiveLine() const { return m_activeLine; }
    // The line of a compile or run-time error (0: none).
    void SetErrorLine(int line);
    int ErrorLine() const { return m_errorLine; }
    // The colours a line is drawn in now: its text and background (the editor's own colours
    // for an ordinary line).
    QColor LineForeground(int line) const;
    QColor LineBackground(int line) const;

    // The coloured text as runs of one style each and the styles' colours, for the exporters.
    std::vector<core::script::StyledRun> StyledRuns();
    std::map<int, core::script::TextStyle> StyleTable() const;

signals:
    // The caret moved (by a key, a click or an edit).
    void CaretPlaceChanged(const QString &placeText);
    // A click in the breakpoint gutter or on a line number (line from 1).
    void GutterClicked(int line);

private:
    enum LineKind { Ordinary, Breakpoint, Active, ActiveBreakpoint, Error };
    LineKind KindOfLine(int line) const;
    void PaintLineMarks();
    void FitLineNumberMargin();

    void ApplyCompletion();
    void OfferCompletion();

    Language m_language = Language::Plain;
    QStringList m_completionWords;
    std::set<int> m_breakpoints;
    int m_activeLine = 0;
    int m_errorLine = 0;
};

} // namespace vellum::gui
