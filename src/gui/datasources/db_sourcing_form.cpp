// The data source dialog: its three pages, the copying between controls and model, and the
// buttons and drop-down lists that run the model's actions.
#include "gui/datasources/db_sourcing_form.h"

#include "core/datasources/chooser_texts.h"
#include "gui/guarded.h"
#include "gui/options_form.h"
#include "gui/widget_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <array>

namespace vellum::gui {

namespace {

// The pages' panel names, in page order; the page rows of DBCHOOSE_PANELITEMS name them.
constexpr std::array kPanels = {"AdvScr_DBS1", "AdvScr_DBS2", "AdvScr_DBS3"};

// "Space" rather than a blank: a blank value would read back as no separator.
constexpr std::array kSeparators = {"Tab", ";", ",", ".", "Space", "|"};

// The std::string of a Qt text, UTF-8 encoded as QString::toStdString gives it.
std::string S(const QString &text)
{
    return text.toStdString();
}

// A combo box that fills its list just before it drops down.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeDropDown;

    void showPopup() override
    {
        // Without a hook the list drops down as it is; with one, it is refilled first, so it shows
        // the aliases, tables or indexes of the moment it opens.
        if (beforeDropDown)
            beforeDropDown();
        QComboBox::showPopup();
    }
};

// Sets the object name and returns the widget with its own type, so a creation, its name and its
// use fit in one expression; the names are the ones listed beside the members in the header.
template <typename T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An editable combo box whose typed text is not added to its list.
DropDownComboBox *EditCombo(const char *name)
{
    auto *combo = Named(new DropDownComboBox, name);
    combo->setEditable(true);
    // With NoInsert, Enter keeps the typed text in the edit but never adds it to the list, which
    // is refilled from the session on each drop-down anyway.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QComboBox *ListCombo(const char *name)
{
    auto *combo = Named(new QComboBox, name);
    // The list's size hint follows its widest item; FillListTexts uses that hint to give all lists
    // one width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

QListWidget *CheckList(const char *name)
{
    auto *list = Named(new QListWidget, name);
    // Items are changed only through their check boxes; the selection is never read.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

QToolButton *BrowseButton(const char *name)
{
    auto *button = Named(new QToolButton, name);
    button->setText(QStringLiteral("..."));
    return button;
}

QPushButton *PushButton(const char *name, const char *text)
{
    return Named(new QPushButton(QString::fromUtf8(text)), name);
}

// A row of a page's grid: the label naming the control in column 0, the control over columns
// 1 and 2 (or in column 1 beside a button); a narrow control keeps its own width.
void AddRow(QGridLayout *grid, int row, const char *labelName, const char *text, QWidget *control,
            QWidget *button = nullptr, bool narrow = false)
{
    auto *label = Named(new QLabel(QString::fromUtf8(text)), labelName);
    label->setBuddy(control);
    // A plain text edit is several lines tall, so its label sits at the top of the row instead of
    // in its middle.
    const bool tall = qobject_cast<QPlainTextEdit *>(control) != nullptr;
    grid->addWidget(label, row, 0, (tall ? Qt::AlignTop : Qt::AlignVCenter) | Qt::AlignLeft);
    if (button) {
        grid->addWidget(control, row, 1);
        grid->addWidget(button, row, 2);
    } else if (narrow) {
        grid->addWidget(control, row, 1, 1, 2, Qt::AlignLeft);
    } else {
        grid->addWidget(control, row, 1, 1, 2);
    }
}

void SetItems(QComboBox *combo, const std::vector<std::string> &items)
{
    combo->clear();
    for (const std::string &item : items)
        combo->addItem(Q(item));
}

// Replaces the list of an editable combo box; the typed text stays.
void SetItemsKeepingText(QComboBox *combo, const std::vector<std::string> &items)
{
    const QString text = combo->currentText();
    SetItems(combo, items);
    // findText gives -1 when the typed text is not in the new list, so no item is selected;
    // setEditText then puts the text back, since clear() emptied it. Example: typed "SALES" not
    // among the aliases: index -1, the edit still shows "SALES".
    combo->setCurrentIndex(combo->findText(text));
    combo->setEditText(text);
}

void SetCheckItems(QListWidget *list, const std::vector<std::string> &items)
{
    list->clear();
    for (const std::string &text : items) {
        auto *item = new QListWidgetItem(Q(text), list);
        // Without ItemIsSelectable, matching the list's NoSelection mode; each item starts
        // unchecked and StateToControls sets it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Room for the items and no more: the list sits among one-line controls.
    const int rows = std::max(1, list->count());
    list->setFixedHeight(rows * list->sizeHintForRow(0) + 2 * list->frameWidth() + 2);
}

bool Checked(const QListWidget *list, int row)
{
    // A row beyond the list's items reads as unchecked, so fewer filter option texts than rows
    // never index past the list.
    return row < list->count() && list->item(row)->checkState() == Qt::Checked;
}

void SetChecked(QListWidget *list, int row, bool checked)
{
    // A row beyond the list's items is ignored.
    if (row < list->count())
        list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The item index of a list; a value the list does not have shows no item and is kept.
void SetIndex(QComboBox *combo, int index)
{
    // An index outside the list shows no item (-1), and Index then returns the state's own value,
    // so an unknown value survives a round trip. Example: tableType 5 on a three-item list shows
    // nothing and is read back as 5.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int Index(const QComboBox *combo, int keep)
{
    // No item chosen: the state's value stays.
    return combo->currentIndex() >= 0 ? combo->currentIndex() : keep;
}

// Memo lines: the text's lines without the empty one after a final line break.
std::vector<std::string> Lines(const QPlainTextEdit *memo)
{
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // Example: "A\nB\n" splits into "A", "B", "" and gives A, B; an empty memo splits into one
    // empty line and gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    std::vector<std::string> result;
    for (const QString &line : lines)
        result.push_back(S(line));
    return result;
}

QString MemoText(const std::string &text)
{
    // A CR LF pair becomes one line break in the memo; the SQL text is read back with "\n" breaks,
    // so it is stored that way after a confirmation.
    return Q(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A filter of several lines shows as one line in the filter edit.
QString OneLine(const std::string &text)
{
    // A CR LF pair becomes a blank; the edit is read back as it shows, so the filter is stored as
    // one line after a confirmation.
    return Q(text).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

} // namespace

TFPar_DBSourcing::TFPar_DBSourcing(engine::Session &session, core::SecretStore &secrets,
                                   core::Interaction &interaction, QWidget *parent)
    : TFInh_ParamF(parent), m_session(session), m_secrets(secrets), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FPar_DBSourcing"));
    setWindowTitle(QStringLiteral("Database chooser"));
    setProperty("helpContext", 1200);
    // Pages are added in kPanels order, the order by which SelectPage, CurrentPageIndex and
    // FocusFirstControl count pages 0, 1 and 2.
    AddPage(QString::fromLatin1(kPanels[0]), CreateTextPage());
    AddPage(QString::fromLatin1(kPanels[1]), CreateTablePage());
    AddPage(QString::fromLatin1(kPanels[2]), CreateQueryPage());
    // Page rows from the default texts until FillListTexts below replaces them with those of the
    // language.
    SHPanelItems.Strings() = core::ChooserTexts().pageRows;

    // The base's apply button is this dialog's "Done", hidden here.
    QAbstractButton *done = Button(QStringLiteral("BtnApply"));
    // Removes the base's own handling of the apply button, so a click runs only the Done connected
    // below.
    disconnect(done, nullptr, this, nullptr);
    done->setText(QStringLiteral("Done"));
    done->hide();
    // Done lets errors propagate; RunGuarded shows them through the interaction instead of letting
    // them leave the slot.
    connect(done, &QAbstractButton::clicked, this,
            [this] { RunGuarded(m_interaction, [this] { Done(); }); });

    // Each change of page puts the focus on that page's first control.
    auto *pages = findChild<QStackedWidget *>(QStringLiteral("PChanger_opt"));
    connect(pages, &QStackedWidget::currentChanged, this,
            [this](int page) { FocusFirstControl(page); });
    FillListTexts();
    // The tab chain needs all pages' controls, which exist only from here.
    OrderTabs();
    resize(760, 540);
}

void TFPar_DBSourcing::AddFooterControl(QWidget *control)
{
    AddFooterWidget(control);
    m_footer << control;
    OrderTabs();
}

void TFPar_DBSourcing::OrderTabs()
{
    // setTabOrder(a, b) places b right after a; the chain is hooked on the query page's last
    // control, followed by the footer controls in the order they were added, then the four
    // buttons.
    QWidget *previous = m_queryFilterOptions;
    for (QWidget *next : m_footer) {
        setTabOrder(previous, next);
        previous = next;
    }
    for (const char *name : {"BtnOK", "BtnCancel", "BtnApply", "BtnHelp"}) {
        QWidget *button = Button(QString::fromLatin1(name));
        setTabOrder(previous, button);
        previous = button;
    }
}

QWidget *TFPar_DBSourcing::CreateTextPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    m_textFileName = Named(new QLineEdit, "EdTextFileName");
    QToolButton *browse = BrowseButton("BtnBrowseText");
    AddRow(grid, 0, "LblTextFileName", "Text filename:", m_textFileName, browse);

    m_separator = EditCombo("CBoxSeparator");
    for (const char *separator : kSeparators)
        m_separator->addItem(QString::fromLatin1(separator));
    // Keeps the edit wide enough for separators longer than one character, such as "Space".
    m_separator->setMinimumContentsLength(8);
    AddRow(grid, 1, "LblSeparator", "Character(s) separating", m_separator, nullptr, true);
    m_fieldSize = Named(new QSpinBox, "SpinFieldSize");
    // QSpinBox clamps to this range: a state field size of 5 shows as 10 and is read back as 10.
    m_fieldSize->setRange(10, 255);
    m_fieldSize->setMinimumWidth(80);
    AddRow(grid, 2, "LblFieldSize", "Field(s) size", m_fieldSize, nullptr, true);

    m_fields = Named(new QPlainTextEdit, "MemoFields");
    m_fields->setTabChangesFocus(true);
    // Focus entering the fields memo refreshes the field list (see eventFilter).
    m_fields->installEventFilter(this);
    AddRow(grid, 3, "LblFields", "Fields:", m_fields);
    // Row 3, the fields memo, takes the page's extra height.
    grid->setRowStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *clear = PushButton("BtnFileClear", "File clear");
    QPushButton *create = PushButton("BtnCreateFile", "Create file");
    buttons->addStretch(1);
    buttons->addWidget(clear);
    buttons->addWidget(create);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(browse, &QToolButton::clicked, this,
            [this] { RunAction([this] { m_chooser.BrowseText(m_interaction); }); });
    connect(clear, &QPushButton::clicked, this,
            [this] { RunAction([this] { m_chooser.FileClear(m_interaction); }); });
    connect(create, &QPushButton::clicked, this,
            [this] { RunAction([this] { m_chooser.CreateFile(m_interaction); }); });
    return page;
}

QWidget *TFPar_DBSourcing::CreateTablePage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    DropDownComboBox *alias = EditCombo("CBoxAlias");
    DropDownComboBox *table = EditCombo("CBoxTable");
    DropDownComboBox *index = EditCombo("CBoxIndex");
    m_tableAlias = alias;
    m_tableName = table;
    m_indexName = index;
    QToolButton *browse = BrowseButton("BtnBrowseTable");
    AddRow(grid, 0, "LblTableAlias", "Alias name:", alias, browse);
    AddRow(grid, 1, "LblTableName", "Table name:", table);
    AddRow(grid, 2, "LblIndexName", "Index Name:", index);

    m_tableType = ListCombo("CBoxTableType");
    m_tableUpdateMode = ListCombo("CBoxTableUpdMode");
    m_tableAutoRefresh = ListCombo("CBoxTableAutoRefresh");
    m_exclusive = ListCombo("CBoxExclusive");
    AddRow(grid, 3, "LblTableType", "Table type:", m_tableType, nullptr, true);
    AddRow(grid, 4, "LblTableUpdMode", "Update mode:", m_tableUpdateMode, nullptr, true);
    AddRow(grid, 5, "LblTableAutoRefresh", "Auto refresh:", m_tableAutoRefresh, nullptr, true);
    AddRow(grid, 6, "LblExclusive", "Exclusive open:", m_exclusive, nullptr, true);
    m_tableFilter = Named(new QLineEdit, "EdTableFilter");
    AddRow(grid, 7, "LblTableFilter", "Filter string:", m_tableFilter);
    m_tableFilterOptions = CheckList("ChkLstTableFilterOpt");
    AddRow(grid, 8, "LblTableFilterOpt", "Filter options:", m_tableFilterOptions);
    grid->setRowStretch(9, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *clear = PushButton("BtnClearTable", "Clear table");
    buttons->addStretch(1);
    buttons->addWidget(clear);
    grid->addLayout(buttons, 10, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    alias->beforeDropDown = [alias, this] {
        // Refilled from the session's aliases on every drop-down, keeping the typed alias.
        SetItemsKeepingText(alias, core::DataSourceChooser::AliasNames(m_session));
    };
    // Listing tables or indexes needs the alias connected first (see FillTableNames).
    table->beforeDropDown = [this] { FillTableNames(); };
    index->beforeDropDown = [this] { FillIndexNames(); };
    connect(browse, &QToolButton::clicked, this,
            [this] { RunAction([this] { m_chooser.BrowseTable(m_interaction); }); });
    connect(clear, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            // The alias is connected before the table is cleared; an error in connecting leaves
            // the lambda before ClearTable and is shown by RunAction.
            m_chooser.ConnectTableAlias(m_session, m_secrets, m_interaction);
            m_chooser.ClearTable(m_session, m_interaction);
        });
    });
    return page;
}

QWidget *TFPar_DBSourcing::CreateQueryPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    DropDownComboBox *alias = EditCombo("CBoxQueryAlias");
    m_queryAlias = alias;
    QToolButton *browse = BrowseButton("BtnBrowseQuery");
    AddRow(grid, 0, "LblQueryAlias", "Alias name:", alias, browse);
    m_sql = Named(new QPlainTextEdit, "MemoSQL");
    m_sql->setTabChangesFocus(true);
    m_sql->setLineWrapMode(QPlainTextEdit::NoWrap);
    AddRow(grid, 1, "LblSQL", "SQL text:", m_sql);
    grid->setRowStretch(1, 1);
    m_queryUpdateMode = ListCombo("CBoxQueryUpdMode");
    m_queryAutoRefresh = ListCombo("CBoxQueryAutoRefresh");
    m_requestLive = ListCombo("CBoxRequestLive");
    // Shows the state's value but cannot be changed; ControlsToState still reads it back through
    // Index.
    m_requestLive->setEnabled(false);
    AddRow(grid, 2, "LblQueryUpdMode", "Update mode:", m_queryUpdateMode, nullptr, true);
    AddRow(grid, 3, "LblQueryAutoRefresh", "Auto refresh:", m_queryAutoRefresh, nullptr, true);
    AddRow(grid, 4, "LblRequestLive", "Request live:", m_requestLive, nullptr, true);
    m_queryFilter = Named(new QLineEdit, "EdQueryFilter");
    AddRow(grid, 5, "LblQueryFilter", "Filter string:", m_queryFilter);
    m_queryFilterOptions = CheckList("ChkLstQueryFilterOpt");
    AddRow(grid, 6, "LblQueryFilterOpt", "Filter options:", m_queryFilterOptions);
    grid->setColumnStretch(1, 1);

    alias->beforeDropDown = [alias, this] {
        SetItemsKeepingText(alias, core::DataSourceChooser::AliasNames(m_session));
    };
    connect(browse, &QToolButton::clicked, this,
            [this] { RunAction([this] { m_chooser.BrowseQuery(m_interaction); }); });
    return page;
}

void TFPar_DBSourcing::FillListTexts()
{
    // The list texts in the language of the UI text tables; this runs again on each show step.
    const core::ChooserTexts texts = core::ChooserTexts::FromUiTexts(SHSystem());
    SHPanelItems.Strings() = texts.pageRows;
    SetItems(m_tableType, texts.tableTypes);
    SetItems(m_tableUpdateMode, texts.updateModes);
    SetItems(m_queryUpdateMode, texts.updateModes);
    // The four yes/no lists share one set of texts.
    for (QComboBox *yesNo : {m_tableAutoRefresh, m_exclusive, m_queryAutoRefresh, m_requestLive})
        SetItems(yesNo, texts.boolValues);
    SetCheckItems(m_tableFilterOptions, texts.filterOptions);
    SetCheckItems(m_queryFilterOptions, texts.filterOptions);
    // The lists line up: each as wide as the widest of them.
    const std::array lists = {m_tableType,  m_tableUpdateMode, m_tableAutoRefresh,
                              m_exclusive,  m_queryUpdateMode, m_queryAutoRefresh,
                              m_requestLive};
    int width = 0;
    for (QComboBox *list : lists) {
        // The widest size hint of the seven lists becomes every list's minimum width; since this
        // runs on every show step, the previous minimum is cleared before measuring.
        list->setMinimumWidth(0);
        width = std::max(width, list->sizeHint().width());
    }
    for (QComboBox *list : lists)
        list->setMinimumWidth(width);
}

void TFPar_DBSourcing::ShowStep()
{
    // The lists get their items before StateToControls sets their indexes, and the page list is
    // rebuilt from the fresh page rows before the tab order is set again, since its new widgets
    // join the chain at its end.
    FillListTexts();
    RebuildPageList();
    OrderTabs();
    m_chooser.Show();
    StateToControls();
    SelectPage(m_chooser.State().page);
}

bool TFPar_DBSourcing::Execute()
{
    // If the show step fails, the dialog is not shown and the result is false; otherwise it must
    // be accepted and the model must report a confirmation.
    bool read = RunGuarded(m_interaction, [this] { ShowStep(); });
    return read && Exec() == QDialog::Accepted && m_chooser.Confirmed();
}

void TFPar_DBSourcing::showEvent(QShowEvent *event)
{
    TFInh_ParamF::showEvent(event); // selects the first page
    // Shows coming from the window system, such as restoring a minimised window, keep the user's
    // current page.
    if (!event->spontaneous()) {
        OrderTabs();
        // The base selected the first page; the page chosen in the show step or before it is
        // selected again.
        SelectPage(m_pageToShow);
        FocusFirstControl(CurrentPageIndex());
    }
}

void TFPar_DBSourcing::SelectPage(int page)
{
    // Pages outside 0 to 2 are ignored and the remembered page stays.
    if (page < 0 || page >= static_cast<int>(kPanels.size()))
        return;
    m_pageToShow = page; // also when chosen before the dialog shows
    const std::string panel = kPanels[static_cast<std::size_t>(page)];
    // The page row whose field 0 names the panel gives, in field 2, the item chosen in the base's
    // page list. Example: page 1 is "AdvScr_DBS2"; its row's third field is chosen. Without such a
    // row nothing is chosen.
    for (std::size_t row = 0; row < SHPanelItems.Strings().size(); ++row)
        if (SHPanelItems.GetField(static_cast<int>(row), 0) == panel) {
            ChooseItem(Q(SHPanelItems.GetField(static_cast<int>(row), 2)));
            return;
        }
}

int TFPar_DBSourcing::CurrentPageIndex() const
{
    const QWidget *page = CurrentPage();
    // No current page or an unknown panel name counts as page 0.
    for (std::size_t i = 0; page && i < kPanels.size(); ++i)
        if (page->objectName() == QLatin1String(kPanels[i]))
            return static_cast<int>(i);
    return 0;
}

void TFPar_DBSourcing::FocusFirstControl(int page)
{
    // Indexed by page: text file name, table alias, query alias.
    QWidget *first[] = {m_textFileName, m_tableAlias, m_queryAlias};
    if (page >= 0 && page < 3)
        first[page]->setFocus(Qt::OtherFocusReason);
}

void TFPar_DBSourcing::ControlsToState()
{
    core::ChooserState &s = m_chooser.State();
    s.page = CurrentPageIndex();
    s.textFileName = S(m_textFileName->text());
    // The typed text, so a separator not in the list, such as "#", is kept.
    s.separator = S(m_separator->currentText());
    s.fieldSize = m_fieldSize->value();
    s.fields = Lines(m_fields);

    s.tableAlias = S(m_tableAlias->currentText());
    s.tableName = S(m_tableName->currentText());
    s.indexName = S(m_indexName->currentText());
    // A list showing no item keeps the state's value (see SetIndex).
    s.tableType = Index(m_tableType, s.tableType);
    s.tableUpdateMode = Index(m_tableUpdateMode, s.tableUpdateMode);
    s.tableAutoRefresh = Index(m_tableAutoRefresh, s.tableAutoRefresh);
    s.tableExclusive = Index(m_exclusive, s.tableExclusive);
    s.tableFilter = S(m_tableFilter->text());
    // Row 0 is case-insensitive, row 1 no partial compare; a missing row reads as false.
    s.tableCaseInsensitive = Checked(m_tableFilterOptions, 0);
    s.tableNoPartialCompare = Checked(m_tableFilterOptions, 1);

    s.queryAlias = S(m_queryAlias->currentText());
    // The whole text with "\n" breaks, while the fields memo is split into lines.
    s.sqlText = S(m_sql->toPlainText());
    s.queryUpdateMode = Index(m_queryUpdateMode, s.queryUpdateMode);
    s.queryAutoRefresh = Index(m_queryAutoRefresh, s.queryAutoRefresh);
    s.queryRequestLive = Index(m_requestLive, s.queryRequestLive);
    s.queryFilter = S(m_queryFilter->text());
    s.queryCaseInsensitive = Checked(m_queryFilterOptions, 0);
    s.queryNoPartialCompare = Checked(m_queryFilterOptions, 1);
}

void TFPar_DBSourcing::StateToControls()
{
    const core::ChooserState &s = m_chooser.State();
    m_textFileName->setText(Q(s.textFileName));
    m_separator->setEditText(Q(s.separator));
    m_fieldSize->setValue(s.fieldSize);
    QStringList fields;
    for (const std::string &field : s.fields)
        fields << Q(field);
    // Joined without a final break, so Lines reads the same list back.
    m_fields->setPlainText(fields.join(QLatin1Char('\n')));

    m_tableAlias->setEditText(Q(s.tableAlias));
    m_tableName->setEditText(Q(s.tableName));
    m_indexName->setEditText(Q(s.indexName));
    SetIndex(m_tableType, s.tableType);
    SetIndex(m_tableUpdateMode, s.tableUpdateMode);
    SetIndex(m_tableAutoRefresh, s.tableAutoRefresh);
    SetIndex(m_exclusive, s.tableExclusive);
    m_tableFilter->setText(OneLine(s.tableFilter));
    SetChecked(m_tableFilterOptions, 0, s.tableCaseInsensitive);
    SetChecked(m_tableFilterOptions, 1, s.tableNoPartialCompare);

    m_queryAlias->setEditText(Q(s.queryAlias));
    m_sql->setPlainText(MemoText(s.sqlText));
    SetIndex(m_queryUpdateMode, s.queryUpdateMode);
    SetIndex(m_queryAutoRefresh, s.queryAutoRefresh);
    SetIndex(m_requestLive, s.queryRequestLive);
    m_queryFilter->setText(OneLine(s.queryFilter));
    SetChecked(m_queryFilterOptions, 0, s.queryCaseInsensitive);
    SetChecked(m_queryFilterOptions, 1, s.queryNoPartialCompare);
}

void TFPar_DBSourcing::RunAction(const std::function<void()> &action)
{
    // The model acts on what the controls show; the state is copied back even after an error, so
    // whatever the model changed before failing is visible.
    ControlsToState();
    RunGuarded(m_interaction, action);
    StateToControls();
}

void TFPar_DBSourcing::FillTableNames()
{
    std::vector<std::string> names;
    // If connecting or listing fails, names stays empty: the list is emptied while the typed name
    // stays.
    RunAction([this, &names] {
        m_chooser.ConnectTableAlias(m_session, m_secrets, m_interaction);
        names = m_chooser.TableNames(m_session);
    });
    SetItemsKeepingText(m_tableName, names);
}

void TFPar_DBSourcing::FillIndexNames()
{
    std::vector<std::string> names;
    RunAction([this, &names] {
        m_chooser.ConnectTableAlias(m_session, m_secrets, m_interaction);
        names = m_chooser.IndexNames(m_session, m_interaction);
    });
    SetItemsKeepingText(m_indexName, names);
}

void TFPar_DBSourcing::Done()
{
    // Not guarded: errors reach the caller, the button's RunGuarded or ApplyPage.
    ControlsToState();
    m_chooser.Done();
    StateToControls();
}

bool TFPar_DBSourcing::ApplyChanges()
{
    ControlsToState();
    // False when writing failed; the error is shown, and the controls show the state either way.
    const bool written = RunGuarded(m_interaction, [this] { m_chooser.Ok(); });
    StateToControls();
    return written;
}

void TFPar_DBSourcing::CancelChanges()
{
    // Only the model is told; the controls are not copied into the state.
    m_chooser.Cancel();
}

bool TFPar_DBSourcing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_fields && event->type() == QEvent::FocusIn) {
        // Entered by the user; not when focus comes back from a message box or a popup.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Refreshing only on entry by the user: an error box shown by the refresh would otherwise
        // run it again when the focus comes back to the memo.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RunAction([this] { m_chooser.RefreshFieldList(); });
    }
    // The event is always passed on, never consumed here.
    return TFInh_ParamF::eventFilter(watched, event);
}

} // namespace vellum::gui
