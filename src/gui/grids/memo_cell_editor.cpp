/*
 * Converts memo text between RTF run lists and QTextDocument character formats, and provides the
 * grid's in-cell memo editor. RunsToDocument inserts each run with a format built from its flags,
 * colour and half-point size. DocumentToRuns walks blocks and fragments back into runs, merging
 * neighbours of the same format and adding a newline run between blocks. MemoCellEditor loads a
 * memo through these when it looks like RTF, or else as plain text. It turns Tab, Ctrl+Enter,
 * Escape and loss of focus into signals for the grid.
 */
#include "gui/grids/memo_cell_editor.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vellum::gui {

namespace {

QTextCharFormat FormatOf(const core::RtfRun &run)
{
    QTextCharFormat format;
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    // A colour of 0 sets no foreground, so the document's default colour applies.
    if (run.color != 0)
        format.setForeground(QColor::fromRgb(run.color));
    if (run.halfPoints > 0)
        format.setFontPointSize(run.halfPoints / 2.0);
    return format;
}

core::RtfRun RunOf(const QTextCharFormat &format, const QColor &defaultColor)
{
    core::RtfRun run;
    run.bold = format.fontWeight() >= QFont::Bold;
    run.italic = format.fontItalic();
    run.underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor color = format.foreground().color();
        // Black, the default, is not stored and reads back as 0 in FormatOf; the mask drops the
        // alpha byte.
        if (color != defaultColor)
            run.color = color.rgb() & 0xFFFFFF;
    }
    if (format.hasProperty(QTextFormat::FontPointSize))
        run.halfPoints = static_cast<int>(format.fontPointSize() * 2 + 0.5);
    return run;
}

void Append(std::vector<core::RtfRun> &runs, core::RtfRun run, const QString &text)
{
    if (text.isEmpty())
        return;
    // Adjacent pieces with the same format merge into one run, so a format split across fragments
    // is written once.
    if (!runs.empty() && runs.back().SameFormat(run)) {
        runs.back().text += text.toStdString();
        return;
    }
    run.text = text.toStdString();
    runs.push_back(std::move(run));
}

} // namespace

void RunsToDocument(const std::vector<core::RtfRun> &runs, QTextDocument &document)
{
    document.clear();
    QTextCursor cursor(&document);
    for (const core::RtfRun &run : runs)
        cursor.insertText(QString::fromStdString(run.text), FormatOf(run));
}

std::vector<core::RtfRun> DocumentToRuns(const QTextDocument &document)
{
    std::vector<core::RtfRun> runs;
    const QColor defaultColor = Qt::black;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Every block after the first starts with a newline run in that block's format; no newline
        // follows the last block.
        if (block != document.begin())
            Append(runs, RunOf(block.charFormat(), defaultColor), QStringLiteral("\n"));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                Append(runs, RunOf(fragment.charFormat(), defaultColor), fragment.text());
        }
    }
    return runs;
}

std::string MemoPlainText(const std::string &memo)
{
    // Memos that do not look like RTF are returned unchanged.
    if (!core::LooksLikeRtf(memo))
        return memo;
    std::string text;
    for (const core::RtfRun &run : core::ReadRtf(memo))
        text += run.text;
    return text;
}

MemoCellEditor::MemoCellEditor(QWidget *parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::NoWrap);
}

void MemoCellEditor::SetMemoText(const std::string &text)
{
    // The blocker keeps loading from emitting textChanged and the other signals.
    const QSignalBlocker quiet(this);
    if (core::LooksLikeRtf(text))
        RunsToDocument(core::ReadRtf(text), *document());
    else
        setPlainText(QString::fromStdString(text));
    moveCursor(QTextCursor::End);
}

std::string MemoCellEditor::MemoText(bool richText) const
{
    return richText ? core::WriteRtf(DocumentToRuns(*document())) : toPlainText().toStdString();
}

bool MemoCellEditor::event(QEvent *event)
{
    // Tab ends editing; a memo holds no tabs typed in a grid.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Caught in event(), which sees Tab before QWidget's focus handling can move focus away.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            emit accepted();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void MemoCellEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        emit accepted();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QTextEdit::keyPressEvent(event); // Enter alone breaks the line
}

void MemoCellEditor::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && isVisible())
        emit left(); // not for its own context menu
}

} // namespace vellum::gui
