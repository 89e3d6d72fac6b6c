// The memo editor that a grid places over a memo cell: a borderless QTextEdit with both
// scroll bars and no word wrap. RTF memos are shown formatted. It tells the keys that end
// editing (Tab, Ctrl+Enter, Escape) and its leaving; the grid decides what they do.
#pragma once

#include "core/grids/rtf_runs.h"

#include <QTextEdit>

#include <string>
#include <vector>

class QTextDocument;

namespace vellum::gui {

class MemoCellEditor : public QTextEdit {
    Q_OBJECT

public:
    explicit MemoCellEditor(QWidget *parent = nullptr);

    // Shows a memo's text (formatted when it is RTF), told by no signal.
    void SetMemoText(const std::string &text);
    // The text to store: RTF of the formatted text, or the plain text.
    std::string MemoText(bool richText) const;

signals:
    void accepted();  // Tab or Ctrl+Enter
    void cancelled(); // Escape
    void left();      // the focus went elsewhere

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// RTF runs into a document's text with its character formats, and back.
void RunsToDocument(const std::vector<core::RtfRun> &runs, QTextDocument &document);
std::vector<core::RtfRun> DocumentToRuns(const QTextDocument &document);
// The text of a memo as a cell shows it: the runs' text of an RTF memo, else the memo.
std::string MemoPlainText(const std::string &memo);

} // namespace vellum::gui
