// The duplicate removal window.
#include "gui/listing/dupl_rec_form.h"

#include "core/error.h"
#include "gui/guarded.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vellum::gui {

// Only the key list can be edited here; Prepare fills it, and each button action runs through
// RunGuarded, so an error thrown by Move or Ok reaches m_interaction instead of escaping the slot.
TFAlt_DuplRec::TFAlt_DuplRec(core::Settings &settings, core::Interaction &interaction,
                             QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FAlt_DuplRec"));
    setWindowTitle(QStringLiteral("Remove duplicate fields"));
    // The minimum height adds TitleHeight to 252, so the client area keeps 252 pixels whatever the
    // title bar takes.
    setMinimumSize(252, 252 + TitleHeight());
    m_keys = new QListWidget(ClientArea());
    m_keys->setObjectName(QStringLiteral("lbFields"));
    auto *label = new QLabel(QStringLiteral("Key fields:"), ClientArea());
    label->setObjectName(QStringLiteral("LabKeyFields"));
    label->setBuddy(m_keys);
    auto button = [this](const char *name, const QString &text, const QIcon &icon,
                         const std::function<void()> &action) {
        auto *b = new QPushButton(icon, text, ClientArea());
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this,
                [this, action] { RunGuarded(m_interaction, action); });
        return b;
    };
    QStyle *st = style();
    // Up and Down reorder the current key field; the order of the list is the order of the keys
    // passed to the remover.
    QPushButton *up =
        button("BtnUp", {}, st->standardIcon(QStyle::SP_ArrowUp), [this] { Move(-1); });
    up->setToolTip(QStringLiteral("Earlier in the key"));
    QPushButton *down =
        button("BtnDown", {}, st->standardIcon(QStyle::SP_ArrowDown), [this] { Move(+1); });
    down->setToolTip(QStringLiteral("Later in the key"));
    m_caseSensitive = new QCheckBox(QStringLiteral("&Case sensitive"), ClientArea());
    m_caseSensitive->setObjectName(QStringLiteral("CBoxCaseSensitive"));
    QPushButton *ok = button("BtnOK", QStringLiteral("&OK"), {}, [this] { Ok(); });
    ok->setDefault(true);
    QPushButton *cancel =
        button("BtnCancel", QStringLiteral("&Cancel"), {}, [this] { Finish(QDialog::Rejected); });
    QPushButton *help = button("BtnHelp", QStringLiteral("&Help"), {}, [] {});
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("The help pages come with a later version"));

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    auto *list = new QHBoxLayout;
    list->addWidget(m_keys, 1);
    list->addLayout(arrows);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {ok, cancel, help})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(ClientArea());
    layout->addWidget(label);
    layout->addLayout(list, 1);
    layout->addWidget(m_caseSensitive);
    layout->addLayout(buttons);
    resize(360, 320);
}

QPushButton *TFAlt_DuplRec::Button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Copies only the selected items of the caller's list, in that list's order; a null list leaves
// the key list empty, and Ok then removes nothing.
void TFAlt_DuplRec::Prepare(const QListWidget *keyFieldList, Remover remover)
{
    m_remover = std::move(remover);
    m_keys->clear();
    if (!keyFieldList)
        return;
    for (int i = 0; i < keyFieldList->count(); ++i)
        if (keyFieldList->item(i)->isSelected())
            m_keys->addItem(keyFieldList->item(i)->text());
    m_keys->setCurrentRow(0);
}

// Example: with the current row 2 and by -1 the target is 1, so the item is taken out of row 2 and
// put back at row 1, and the selection follows it; moving the first row up or the last row down
// returns without any change.
void TFAlt_DuplRec::Move(int by)
{
    const int row = m_keys->currentRow();
    const int target = row + by;
    if (row < 0 || target < 0 || target >= m_keys->count())
        return;
    m_keys->insertItem(target, m_keys->takeItem(row));
    m_keys->setCurrentRow(target);
}

void TFAlt_DuplRec::Ok()
{
    // The error is thrown before any removal and before Finish, so the window stays open for the
    // user to drop fields.
    if (m_keys->count() > 5)
        throw core::Error("Too much fields!");
    // With no key fields, or no remover given, OK only closes the window.
    if (m_keys->count() > 0 && m_remover) {
        std::vector<std::string> keys;
        for (int i = 0; i < m_keys->count(); ++i)
            keys.push_back(m_keys->item(i)->text().toStdString());
        std::int64_t removed = 0;
        {
            const WaitCursor busy;
            removed = m_remover(keys, m_caseSensitive->isChecked());
        }
        m_interaction.ShowMessage("Records removed: " + std::to_string(removed));
    }
    Finish(QDialog::Accepted);
}

} // namespace vellum::gui
