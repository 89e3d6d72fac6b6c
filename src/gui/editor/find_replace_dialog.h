// TFAlt_FindReplace: the editor's search dialog: the search text with its history, an
// optional replacement, and the direction, case, whole-word, from-caret and selection flags.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

namespace vellum::gui {

struct SearchState {
    QString text;
    QString replacement;
    bool backwards = false;
    bool caseSensitive = false;
    bool fromCaret = true;
    bool selectedOnly = false;
    bool wholeWords = false;
    std::vector<std::string> history; // newest first
};

class TFAlt_FindReplace : public QDialog {
    Q_OBJECT
public:
    // replace: with the replacement box and the "Replace all" button.
    TFAlt_FindReplace(const SearchState &state, bool replace, QWidget *parent = nullptr);

    // The dialog's choices; the confirmed text is put at the top of the history.
    SearchState Result() const;
    // The user chose "Replace all" rather than "Find".
    bool ReplaceAllChosen() const { return m_replaceAll; }

private:
    SearchState m_state;
    QComboBox *m_text = nullptr;
    QComboBox *m_replacement = nullptr;
    QCheckBox *m_backwards = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_fromCaret = nullptr;
    QCheckBox *m_selected = nullptr;
    QCheckBox *m_whole = nullptr;
    bool m_replaceAll = false;
};

} // namespace vellum::gui
