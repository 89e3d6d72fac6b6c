// The editor's search dialog.
#include "gui/editor/find_replace_dialog.h"

#include "core/script/search_history.h"
#include "gui/save_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {
// The buddy makes the caption's & mnemonic move focus to the field; the object name lets the label
// be found by name.
QLabel *Label(const char *name, const QString &caption, QWidget *buddy)
{
    auto *label = new QLabel(caption);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}
} // namespace

TFAlt_FindReplace::TFAlt_FindReplace(const SearchState &state, bool replace, QWidget *parent)
    : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("TFAlt_FindReplace"));
    setWindowTitle(replace ? QCoreApplication::translate("TFAlt_ide_editor", "Replace text")
                           : QCoreApplication::translate("TFAlt_ide_editor", "Find text"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_text = new QComboBox(this);
    m_text->setObjectName(QStringLiteral("CBSearchText"));
    m_text->setEditable(true);
    // The history is added in its stored order, newest first; setEditText then fills the edit
    // without choosing a list item.
    for (const std::string &t : state.history)
        m_text->addItem(QString::fromStdString(t));
    m_text->setEditText(state.text);
    form->addRow(Label("LabSearchText", QStringLiteral("&Text to find:"), m_text), m_text);
    // The replacement box exists only in replace mode; otherwise m_replacement stays null, and
    // Result checks for that.
    if (replace) {
        m_replacement = new QComboBox(this);
        m_replacement->setObjectName(QStringLiteral("CBReplaceText"));
        m_replacement->setEditable(true);
        m_replacement->setEditText(state.replacement);
        form->addRow(Label("LabReplaceText", QStringLiteral("&Replace with:"), m_replacement),
                     m_replacement);
    }
    layout->addLayout(form);
    // Each box is added to the layout as it is made, so the call order below is the order on
    // screen.
    auto box = [this, layout](const char *name, const QString &caption, bool on) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(on);
        layout->addWidget(c);
        return c;
    };
    m_case = box("CBCaseSensitive", QStringLiteral("&Case sensitive"), state.caseSensitive);
    m_whole = box("CBWholeWords", QStringLiteral("&Whole words only"), state.wholeWords);
    m_backwards = box("CBBackwards", QStringLiteral("Search &backwards"), state.backwards);
    m_fromCaret = box("CBFromCaret", QStringLiteral("From c&ursor"), state.fromCaret);
    m_selected = box("CBSelectedOnly", QStringLiteral("&Selected text only"), state.selectedOnly);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Find"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnFind"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    if (replace) {
        QPushButton *all =
            buttons->addButton(QStringLiteral("Replace &all"), QDialogButtonBox::AcceptRole);
        all->setObjectName(QStringLiteral("BtnReplaceAll"));
        // Replace all has AcceptRole, so it closes the dialog like Find. The flag is set while the
        // same click is handled, before exec returns, so ReplaceAllChosen can be read afterwards;
        // Find leaves it false.
        connect(all, &QPushButton::clicked, this, [this] { m_replaceAll = true; });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs after every child widget is created and named, so the whole dialog is in place for it.
    TFInh_SaveForm::LoadTextsOf(*this);
}

SearchState TFAlt_FindReplace::Result() const
{
    // The replacement of the passed state is kept when there is no replacement box.
    SearchState s = m_state;
    s.text = m_text->currentText();
    if (m_replacement)
        s.replacement = m_replacement->currentText();
    s.backwards = m_backwards->isChecked();
    s.caseSensitive = m_case->isChecked();
    s.fromCaret = m_fromCaret->isChecked();
    s.selectedOnly = m_selected->isChecked();
    s.wholeWords = m_whole->isChecked();
    // The text goes into the copy's history only; m_state is left as it was, so each call starts
    // from the history passed in.
    core::script::PushSearchText(s.history, s.text.toStdString());
    return s;
}

} // namespace vellum::gui
