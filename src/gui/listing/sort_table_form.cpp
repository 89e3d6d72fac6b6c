// The sort window.
#include "gui/listing/sort_table_form.h"

#include "gui/guarded.h"
#include "gui/widget_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

} // namespace

// Builds the available-fields list and the sort-order list, with the arrow buttons stacked between
// them. Every button's action goes through Run, so a failure in m_list or in the sorter is
// reported through m_interaction. The minimum height adds TitleHeight() so that the client area
// keeps its 252 pixels under the title.
TFAlt_SortTable::TFAlt_SortTable(core::Settings &settings, core::Interaction &interaction,
                                 QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FAlt_SortTable"));
    setWindowTitle(QStringLiteral("Sort table..."));
    setMinimumSize(410, 252 + TitleHeight());
    QStyle *st = style();
    // Each button is parented to the client area. It gets an object name so that Button() can look
    // it up, and its click is routed through Run(action).
    auto button = [this](const char *name, const QString &text, const QIcon &icon,
                         const std::function<void()> &action) {
        auto *b = new QPushButton(icon, text, ClientArea());
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, action] { Run(action); });
        return b;
    };

    m_fields = new QListWidget(ClientArea());
    m_fields->setObjectName(QStringLiteral("lbFields"));
    m_order = new QListWidget(ClientArea());
    m_order->setObjectName(QStringLiteral("lbSortOrder"));
    auto *fieldsLabel = new QLabel(QStringLiteral("&Fields:"), ClientArea());
    fieldsLabel->setObjectName(QStringLiteral("LabFields"));
    fieldsLabel->setBuddy(m_fields);
    auto *orderLabel = new QLabel(QStringLiteral("Sort &order:"), ClientArea());
    orderLabel->setObjectName(QStringLiteral("LabSortOrder"));
    orderLabel->setBuddy(m_order);

    // When m_list accepts the row, the field selection stays on the same row, capped at the last
    // field of the refreshed list. For example, with 3 fields left and row 3 chosen, row min(3, 2)
    // = 2 is selected. The newly appended last entry of the sort order is also selected.
    QPushButton *add = button("BtnAdd", {}, st->standardIcon(QStyle::SP_ArrowRight), [this] {
        const int row = m_fields->currentRow();
        if (m_list.Add(row))
            Refill(std::min(row, static_cast<int>(m_list.Fields().size()) - 1),
                   static_cast<int>(m_list.Entries().size()) - 1);
    });
    add->setToolTip(QStringLiteral("Add the field to the sort order"));
    QPushButton *remove = button("BtnRemove", {}, st->standardIcon(QStyle::SP_ArrowLeft), [this] {
        // After a removal, the last field and the first sort entry are selected.
        if (m_list.Remove(m_order->currentRow()))
            Refill(static_cast<int>(m_list.Fields().size()) - 1, 0);
    });
    remove->setToolTip(QStringLiteral("Take the field out of the sort order"));
    QPushButton *up = button("BtnUp", {}, st->standardIcon(QStyle::SP_ArrowUp), [this] {
        // Move returns the row where the entry ended up, and that row becomes the selection in the
        // order list. The field selection stays where it was.
        Refill(m_fields->currentRow(), m_list.Move(m_order->currentRow(), -1));
    });
    up->setToolTip(QStringLiteral("Sort by this field earlier"));
    QPushButton *down = button("BtnDown", {}, st->standardIcon(QStyle::SP_ArrowDown), [this] {
        Refill(m_fields->currentRow(), m_list.Move(m_order->currentRow(), +1));
    });
    down->setToolTip(QStringLiteral("Sort by this field later"));
    // Flips the direction of the selected entry. Both selections are kept, so the same entry can
    // be toggled repeatedly. Double-clicking an order entry clicks this button.
    m_toggle = button("BtnSortOrder", QStringLiteral("&Sort order"), {}, [this] {
        const int row = m_order->currentRow();
        if (m_list.Toggle(row))
            Refill(m_fields->currentRow(), row);
    });
    m_toggle->setToolTip(QStringLiteral("Ascending (+) or descending (-)"));
    QPushButton *clear = button("BtnClear", QStringLiteral("C&lear"), {}, [this] { Clear(); });
    m_caseSensitive = new QCheckBox(QStringLiteral("&Case sensitive"), ClientArea());
    m_caseSensitive->setObjectName(QStringLiteral("CBoxCaseSensitive"));
    m_ok = button("BtnOK", QStringLiteral("&OK"), {}, [this] { Ok(); });
    // As the default button, OK is triggered by Enter.
    m_ok->setDefault(true);
    QPushButton *cancel =
        button("BtnCancel", QStringLiteral("&Cancel"), {}, [this] { Finish(QDialog::Rejected); });
    QPushButton *help = button("BtnHelp", QStringLiteral("&Help"), {}, [] {});
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("The help pages come with a later version"));
    // Double-clicks reuse the buttons' click paths, so they also pass through Run and RunGuarded.
    connect(m_order, &QListWidget::itemDoubleClicked, m_toggle, &QPushButton::click);
    connect(m_fields, &QListWidget::itemDoubleClicked, add, &QPushButton::click);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    for (QPushButton *b : {add, remove, up, down})
        arrows->addWidget(b);
    arrows->addStretch();
    auto *lists = new QGridLayout;
    lists->addWidget(fieldsLabel, 0, 0);
    lists->addWidget(orderLabel, 0, 2);
    lists->addWidget(m_fields, 1, 0);
    lists->addLayout(arrows, 1, 1);
    lists->addWidget(m_order, 1, 2);
    auto *options = new QHBoxLayout;
    options->addWidget(m_caseSensitive);
    options->addStretch();
    options->addWidget(m_toggle);
    options->addWidget(clear);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_ok, cancel, help})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(ClientArea());
    layout->addLayout(lists, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);
    resize(460, 330);
}

// Returns nullptr when no child push button carries that object name.
QPushButton *TFAlt_SortTable::Button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Field names are collected in dataset order. Clear then hands them to m_list, so the form starts
// with every field offered and an empty sort order.
void TFAlt_SortTable::Prepare(const engine::Dataset &dataset, Sorter sorter)
{
    m_sorter = std::move(sorter);
    m_allFields.clear();
    for (int i = 0; i < dataset.FieldCount(); ++i)
        m_allFields.push_back(dataset.FieldAt(i).FieldName());
    Clear();
}

void TFAlt_SortTable::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    // Each time the form is shown, it starts again from an empty sort order with the focus on the
    // fields list.
    Clear();
    m_fields->setFocus();
}

void TFAlt_SortTable::Clear()
{
    m_list.Reset(m_allFields);
    // An entry index of -1 fails Refill's range check, so no sort entry is selected.
    Refill(0, -1);
}

// Rebuilds both list widgets from m_list. A selection index that is negative or past the end is
// ignored rather than clamped. OK and the direction toggle are enabled only while m_list reports
// that it can sort.
void TFAlt_SortTable::Refill(int selectField, int selectEntry)
{
    m_fields->clear();
    for (const std::string &name : m_list.Fields())
        m_fields->addItem(Q(name));
    m_order->clear();
    for (const std::string &entry : m_list.Entries())
        m_order->addItem(Q(entry));
    if (selectField >= 0 && selectField < m_fields->count())
        m_fields->setCurrentRow(selectField);
    if (selectEntry >= 0 && selectEntry < m_order->count())
        m_order->setCurrentRow(selectEntry);
    m_ok->setEnabled(m_list.CanSort());
    m_toggle->setEnabled(m_list.CanSort());
}

void TFAlt_SortTable::Run(const std::function<void()> &action)
{
    RunGuarded(m_interaction, action);
}

void TFAlt_SortTable::Ok()
{
    // Without a sortable order or a sorter from Prepare, OK does nothing and the form stays open.
    if (!m_list.CanSort() || !m_sorter)
        return;
    {
        // The wait cursor lives only in this block, so it is gone before Finish closes the form as
        // accepted. The case option is read at the moment OK is pressed.
        const WaitCursor busy;
        m_sorter(m_list.SortFields(m_caseSensitive->isChecked()));
    }
    Finish(QDialog::Accepted);
}

} // namespace vellum::gui
