// The filter window.
#include "gui/listing/filter_fields_form.h"

#include "gui/guarded.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellum::gui {

// Double-clicking a field or pressing an operator button only appends text to the end of the
// editor; the text reaches the dataset only when Set filter is pressed.
TFAlt_FilterFields::TFAlt_FilterFields(core::Settings &settings, core::Interaction &interaction,
                                       QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FAlt_FilterFields"));
    setWindowTitle(QStringLiteral("Filter..."));
    // TitleHeight is added so that the client area itself keeps the 338 by 226 minimum.
    setMinimumSize(338, 226 + TitleHeight());

    m_editor = new QPlainTextEdit(ClientArea());
    m_editor->setObjectName(QStringLiteral("REFilter"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setToolTip(QStringLiteral("The filter: conditions on the fields, for example "
                                        "CITY = 'Paris' and AMOUNT > 100"));
    m_fields = new QListWidget(ClientArea());
    m_fields->setObjectName(QStringLiteral("LBoxFields"));
    m_fields->setToolTip(QStringLiteral("Double-click a field to add its name to the filter"));
    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { Append(item->text() + QLatin1Char(' ')); });
    auto *fieldsLabel = new QLabel(QStringLiteral("Field(s)"), ClientArea());
    fieldsLabel->setObjectName(QStringLiteral("LabFields"));
    fieldsLabel->setBuddy(m_fields);

    auto *operators = new QGridLayout;
    operators->setSpacing(2);
    // There are 19 operators, laid out 10 to a row, which gives two rows.
    const char *const kOperators[] = {"not", "and", "or", "xor", "=", "<>", "<", "<=", ">", ">=",
                                      "+",   "-",   "*",  "/",   "%", "(",  ")", "'",  "!"};
    int i = 0;
    for (const char *op : kOperators) {
        auto *b = new QPushButton(QString::fromLatin1(op), ClientArea());
        b->setObjectName(QStringLiteral("BtnOp%1").arg(i));
        // Turning off auto-default keeps Enter on Set filter, and NoFocus leaves the focus in the
        // editor while the buttons are clicked.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        // Every button takes the width of "xor" plus 16, so that the grid columns line up.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("xor")) + 16);
        connect(b, &QPushButton::clicked, this, [this, op] {
            // The operator is padded with spaces on both sides, so that pressing "and" after a
            // name gives "NAME and ".
            Append(QLatin1Char(' ') + QString::fromLatin1(op) + QLatin1Char(' '));
        });
        // The button's index gives its cell: for example, index 12 ("*") goes to row 1, column 2.
        operators->addWidget(b, i / 10, i % 10);
        ++i;
    }

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, ClientArea());
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QPushButton *set = button("BtnSetFilter", QStringLiteral("Set filter"));
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this,
            [this] { RunGuarded(m_interaction, [this] { SetFilter(); }); });
    QPushButton *cancel = button("BtnCancel", QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(QDialog::Rejected); });
    QPushButton *help = button("BtnHelp", QStringLiteral("Help"));
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("The help pages come with a later version"));

    auto *left = new QVBoxLayout;
    left->addWidget(m_editor, 1);
    left->addLayout(operators);
    auto *right = new QVBoxLayout;
    right->addWidget(fieldsLabel);
    right->addWidget(m_fields, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {set, cancel, help})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(ClientArea());
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(520, 320);
}

QPushButton *TFAlt_FilterFields::Button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Every showing rebuilds the window from the dataset set through SetDataset: the field list is
// refilled, the editor is cleared, and the editor is reloaded with the current filter only when
// the dataset is already filtered.
void TFAlt_FilterFields::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    // Without a dataset the whole client area is disabled and left empty.
    ClientArea()->setEnabled(m_dataset != nullptr);
    m_fields->clear();
    m_editor->clear();
    if (!m_dataset)
        return;
    for (int i = 0; i < m_dataset->FieldCount(); ++i)
        m_fields->addItem(QString::fromStdString(m_dataset->FieldAt(i).FieldName()));
    if (m_dataset->Filtered())
        m_editor->setPlainText(QString::fromStdString(m_dataset->Filter()));
    m_editor->setFocus();
}

void TFAlt_FilterFields::Append(const QString &text)
{
    // The cursor moves to the end first, so inserted text always goes after everything already
    // typed, whatever the caret position was.
    m_editor->moveCursor(QTextCursor::End);
    m_editor->insertPlainText(text);
    m_editor->setFocus();
}

// Sets the text and then switches filtering on; Finish is reached only if both calls return, and
// without a dataset the button only closes the window.
void TFAlt_FilterFields::SetFilter()
{
    if (m_dataset) {
        // A text the dataset cannot parse leaves the window open with the error shown.
        m_dataset->SetFilter(m_editor->toPlainText().toStdString());
        m_dataset->SetFiltered(true);
    }
    Finish(QDialog::Accepted);
}

} // namespace vellum::gui
