// The DataBase Import - Export project window: its pages, commands, field grids, Boolean types,
// run options and the project file overrides. The conversion rows and their editors are in
// torzs_db_impexp_rows.cpp, the character change page in torzs_db_impexp_charchg.cpp, the run
// and the log in torzs_db_impexp_run.cpp.
#include "gui/projects/torzs_db_impexp.h"

#include "core/datasources/table_maintenance.h"
#include "core/settings/ui_text_tables.h"
#include "core/shell/project_type.h"
#include "core/string_helpers.h"
#include "gui/data_module.h"
#include "gui/guarded.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/message_translator.h"
#include "gui/projects/field_grids.h"
#include "gui/widget_text.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace vellum::gui {

namespace {

// The window's own messages in the chosen language.
std::string Tr(const char *text)
{
    // Passes the text through TranslateLines under the context "TFTorzsDBImpExp" and returns the
    // result as a std::string; SaveProject and ShowProperties use it for the Boolean types error.
    return TranslateLines("TFTorzsDBImpExp", QString::fromUtf8(text)).toStdString();
}

// Wraps one widget in a group box with the given title and object name and 4-pixel margins. Adding
// the content to the box's layout reparents it into the box, even when it was created with another
// parent. CreateOptionsPanel later reaches this layout through box->layout() to align its content.
QGroupBox *TitledBox(const char *name, const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    return box;
}

// A push button that has only a caption and an object name; callers connect its clicked signal
// themselves.
QPushButton *Button(const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// A function-local static set, built on the first call and kept for the rest of the program. Every
// caller gets a reference to the same set, so an entry added by one caller is seen by all the
// others.
std::set<std::string> &AllowedPluginLibraries()
{
    static std::set<std::string> allowed;
    return allowed;
}

// Builds the window in a fixed order: pages first, then the status bar, the commands, the UI texts
// and the values read from the project. The base class gets the caption of project type 0, and
// m_project is bound to ProjectHolder.
TFTorzsDBImpExp::TFTorzsDBImpExp(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule)
    : TFInh_Torzs(mainForm, dataModule, QString::fromUtf8(core::kProjectTypes[0].windowCaption)),
      m_project(ProjectHolder)
{
    setObjectName(QStringLiteral("FTorzsDBImpExp"));
    TSFotorzs()->setTabText(0, QStringLiteral("Data sources"));

    // The conversion page fills the base class's other page edge to edge. Its tab text is set only
    // after the page exists, and ShowOtherPage makes it visible.
    auto *conversion = new QVBoxLayout(OtherPage());
    conversion->setContentsMargins(0, 0, 0, 0);
    conversion->addWidget(CreateConversionPage());
    TSFotorzs()->setTabText(1, QStringLiteral("Field conversion"));
    ShowOtherPage(true);
    // The character change and log pages are built before CreateCommands runs. Its command helper
    // adds an action to m_charBar or m_logBar only when that bar is not null; otherwise the action
    // appears in the menu alone.
    AddPage(QStringLiteral("TSCharChange"), QStringLiteral("Character change"),
            CreateCharChangePage());
    AddPage(QStringLiteral("TSLog"), QStringLiteral("Log"), CreateLogPage());

    // A progress panel and a main text panel. The bar joins the window only when the window's
    // layout is a QVBoxLayout.
    m_status = new TLxStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBarImpExp"));
    m_status->SetStatusItems(StatusItem(TStatusPanelOption::spoProgress) |
                             StatusItem(TStatusPanelOption::spoMain));
    m_status->SetWhatIsSizing(1);
    m_status->SetPanelWidth(0, 220);
    m_status->hide(); // shown while a conversion is checked and run
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addWidget(m_status);

    // CreateCommands needs the pages and their toolbars. ApplyUiTexts needs m_modes, the grids and
    // the character table to exist. The Show calls then copy the project's rows, Boolean types and
    // options into the widgets.
    CreateCommands();
    ApplyUiTexts();
    ShowRows();
    ShowBoolTypes();
    ShowOptions();
    UpdateRunCommands();
}

TFTorzsDBImpExp::~TFTorzsDBImpExp()
{
    // A running walk is told to stop before the window's members go away.
    if (m_run != nullptr)
        m_run->Stop();
}

// ---- pages --------------------------------------------------------------------------------

QWidget *TFTorzsDBImpExp::CreateConversionPage()
{
    // Left: the field grids, the row editors and the conversion rows above each other; right:
    // the Boolean types and the run options, the whole height.
    auto *page = new QWidget;
    // Outer horizontal splitter: the left side holds the grids and editors, the right side the
    // options panel over the full height.
    auto *columns = new QSplitter(Qt::Horizontal, page);
    auto *split = new QSplitter(Qt::Vertical, columns);
    split->setObjectName(QStringLiteral("SplitConversion"));

    // The two field grids sit side by side. Each grid is created with the splitter as parent and
    // then moved into its titled box.
    auto *top = new QSplitter(Qt::Horizontal, split);
    m_fieldGrids[0] = NewStringGrid("StrGridSourceDB", 6, top);
    m_fieldGrids[1] = NewStringGrid("StrGridDestDB", 6, top);
    top->addWidget(TitledBox("PanelSourceDB", QStringLiteral("Source filelds:"), m_fieldGrids[0]));
    top->addWidget(TitledBox("PanelDestDB", QStringLiteral("Destination filelds and events:"),
                             m_fieldGrids[1]));

    // Result grid. Cells can be edited by double click, the edit key or typing, and selection is
    // by single cell. Its minimum height is five rows of font height plus 6 pixels; with a
    // 14-pixel font that is 5 × 20 = 100 pixels.
    m_result = NewStringGrid("StrGrResult", 8, split);
    m_result->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    m_result->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_result->setMinimumHeight(5 * (m_result->fontMetrics().height() + 6));

    split->addWidget(top);
    split->addWidget(CreateEditorsPanel());
    split->addWidget(TitledBox("PanelResult", QStringLiteral("Result:"), m_result));
    // Extra height is split 3:2:3 between the field grids, the editors and the result grid, so 800
    // spare pixels give 300, 200 and 300.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 3);
    columns->addWidget(split);
    columns->addWidget(CreateOptionsPanel());
    // Only the left side grows when the window widens; the options panel keeps its own width.
    columns->setStretchFactor(0, 1);
    columns->setStretchFactor(1, 0);

    // Both field grids can start drags and accept drops. Events on their viewports pass through
    // this window's event filter.
    for (QTableWidget *grid : m_fieldGrids) {
        grid->setDragEnabled(true);
        grid->setDragDropMode(QAbstractItemView::DragDrop);
        grid->viewport()->setAcceptDrops(true);
        grid->viewport()->installEventFilter(this);
    }
    // The editors are reloaded only when the current row really changes to a valid row, never
    // while m_filling is set during a programmatic refill. Moving between cells of the same row,
    // or to row -1, leaves the editors as they are.
    connect(m_result, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                if (!m_filling && row >= 0 && row != previousRow)
                    LoadRowIntoEditors(row);
            });
    // User edits of a result cell go to RowCellEdited. Cell changes made while the grid is being
    // filled are ignored.
    connect(m_result, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_filling)
            RowCellEdited(row, column);
    });

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(columns);
    return page;
}

// Four group boxes side by side with widths 2:3:3:3: the value line, the macro memo, the plug-in
// chooser and the script memo. Each button runs its member through RunGuarded with the main form's
// interaction.
QWidget *TFTorzsDBImpExp::CreateEditorsPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelEditors"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    // Value.
    auto *valueBox = new QGroupBox(QStringLiteral("Value assign:"));
    valueBox->setObjectName(QStringLiteral("LabFldValue"));
    auto *valueLayout = new QVBoxLayout(valueBox);
    m_value = new QLineEdit;
    m_value->setObjectName(QStringLiteral("EditFldValue"));
    m_value->setAcceptDrops(false);
    // The value line's events also pass through the window's event filter, as do the field grid
    // viewports.
    m_value->installEventFilter(this);
    valueLayout->addWidget(m_value);
    valueLayout->addStretch();
    row->addWidget(valueBox, 2);

    // Macro.
    auto *macroBox = new QGroupBox(QStringLiteral("Parse function:"));
    macroBox->setObjectName(QStringLiteral("LabParse"));
    auto *macroLayout = new QVBoxLayout(macroBox);
    // NoWrap keeps each macro line on one visual line, so lines in the memo match lines of the
    // text.
    m_macro = new QPlainTextEdit;
    m_macro->setObjectName(QStringLiteral("MemParse"));
    m_macro->setLineWrapMode(QPlainTextEdit::NoWrap);
    macroLayout->addWidget(m_macro, 1);
    auto *macroButtons = new QHBoxLayout;
    QPushButton *testMacro = Button("BtnTestParse", QStringLiteral("Test it"));
    QPushButton *saveMacro = Button("BtnSaveParse", QStringLiteral("Save it"));
    macroButtons->addWidget(testMacro);
    macroButtons->addWidget(saveMacro);
    macroButtons->addStretch();
    macroLayout->addLayout(macroButtons);
    row->addWidget(macroBox, 3);

    // Plug-in function.
    auto *dllBox = new QGroupBox(QStringLiteral("DLL function"));
    dllBox->setObjectName(QStringLiteral("GBoxDll"));
    auto *dllForm = new QFormLayout(dllBox);
    auto *fileRow = new QHBoxLayout;
    m_dllName = new QLineEdit;
    m_dllName->setObjectName(QStringLiteral("EditDllname"));
    QToolButton *browse = new QToolButton;
    browse->setObjectName(QStringLiteral("BtnDllBrowse"));
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    fileRow->addWidget(m_dllName, 1);
    fileRow->addWidget(browse);
    auto *dllNameLabel = new QLabel(QStringLiteral("DLL name:"));
    dllNameLabel->setObjectName(QStringLiteral("LabDllname"));
    dllForm->addRow(dllNameLabel, fileRow);
    m_dllFunction = new QComboBox;
    m_dllFunction->setObjectName(QStringLiteral("CBDLLfuncname"));
    auto *functionLabel = new QLabel(QStringLiteral("DLL function name:"));
    functionLabel->setObjectName(QStringLiteral("LabDllFunc"));
    dllForm->addRow(functionLabel, m_dllFunction);
    m_assignToField = new QCheckBox(QStringLiteral("Assign to one field"));
    m_assignToField->setObjectName(QStringLiteral("ChBoxAssToFld"));
    dllForm->addRow(m_assignToField);
    m_dllField = new QComboBox;
    m_dllField->setObjectName(QStringLiteral("CBDLLtoAssFld"));
    m_dllFieldLabel = new QLabel(QStringLiteral("Source field name:"));
    m_dllFieldLabel->setObjectName(QStringLiteral("LabDllToAssFld"));
    dllForm->addRow(m_dllFieldLabel, m_dllField);
    QPushButton *testDll = Button("BtnTestDll", QStringLiteral("Test it"));
    dllForm->addRow(testDll);
    row->addWidget(dllBox, 3);

    // Pascal script.
    auto *scriptBox = new QGroupBox(QStringLiteral("Pascal script:"));
    scriptBox->setObjectName(QStringLiteral("LabScript"));
    auto *scriptLayout = new QVBoxLayout(scriptBox);
    m_script = new QPlainTextEdit;
    m_script->setObjectName(QStringLiteral("MemScript"));
    m_script->setLineWrapMode(QPlainTextEdit::NoWrap);
    scriptLayout->addWidget(m_script, 1);
    auto *scriptButtons = new QHBoxLayout;
    QPushButton *testScript = Button("BtnTestScript", QStringLiteral("Test it"));
    QPushButton *saveScript = Button("BtnSaveScript", QStringLiteral("Save it"));
    scriptButtons->addWidget(testScript);
    scriptButtons->addWidget(saveScript);
    scriptButtons->addStretch();
    scriptLayout->addLayout(scriptButtons);
    row->addWidget(scriptBox, 3);

    // Drops land on the memos' viewports; the memos themselves take no text drops.
    for (QPlainTextEdit *memo : {m_macro, m_script}) {
        memo->setAcceptDrops(false);
        memo->viewport()->setAcceptDrops(true);
        memo->viewport()->installEventFilter(this);
    }
    // A QLineEdit has no separate viewport, so the value line itself takes drops, unlike the
    // memos.
    m_value->setAcceptDrops(true);

    // Turns a pointer to a no-argument member into a slot: the slot captures this and the member
    // and calls the member inside RunGuarded.
    const auto guarded = [this](void (TFTorzsDBImpExp::*member)()) {
        return [this, member] { RunGuarded(MainForm().Interaction(), [&] { (this->*member)(); }); };
    };
    connect(testMacro, &QPushButton::clicked, this, guarded(&TFTorzsDBImpExp::TestMacro));
    connect(saveMacro, &QPushButton::clicked, this, guarded(&TFTorzsDBImpExp::SaveMacro));
    connect(testDll, &QPushButton::clicked, this, guarded(&TFTorzsDBImpExp::TestPlugin));
    connect(testScript, &QPushButton::clicked, this, guarded(&TFTorzsDBImpExp::EditScript));
    connect(saveScript, &QPushButton::clicked, this, guarded(&TFTorzsDBImpExp::SaveScript));
    connect(browse, &QToolButton::clicked, this, guarded(&TFTorzsDBImpExp::BrowsePlugin));
    // Every change to the plug-in name, each keystroke included, lists the plug-in's functions
    // again.
    connect(m_dllName, &QLineEdit::textChanged, this, [this] { ListPluginFunctions(); });
    connect(m_assignToField, &QCheckBox::toggled, this, [this](bool on) {
        m_dllFieldLabel->setEnabled(on);
        m_dllField->setEnabled(on);
    });
    m_dllFieldLabel->setEnabled(false);
    m_dllField->setEnabled(false);
    return panel;
}

QWidget *TFTorzsDBImpExp::CreateOptionsPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelOptions"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    // Four rows by three columns: column 0 holds the row titles, columns 1 and 2 the false and
    // true values.
    m_boolTypes = new QTableWidget(4, 3);
    m_boolTypes->setObjectName(QStringLiteral("StrGrBoolTyps"));
    m_boolTypes->verticalHeader()->hide();
    m_boolTypes->horizontalHeader()->setStretchLastSection(true);
    m_boolTypes->verticalHeader()->setDefaultSectionSize(m_boolTypes->fontMetrics().height() + 6);
    // The whole table shows: a header and four rows, no scroll bars.
    m_boolTypes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_boolTypes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header height, plus four rows, plus two frame widths, plus 2 pixels. With a 24-pixel header,
    // 20-pixel rows and a 1-pixel frame: 24 + 80 + 2 + 2 = 108 pixels.
    m_boolTypes->setFixedHeight(m_boolTypes->horizontalHeader()->sizeHint().height() +
                                4 * m_boolTypes->verticalHeader()->defaultSectionSize() +
                                2 * m_boolTypes->frameWidth() + 2);
    // Edits reach BoolTypeEdited only while m_filling is clear; ShowBoolTypes also blocks the
    // grid's signals while it fills.
    connect(m_boolTypes, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_filling)
            BoolTypeEdited(row, column);
    });
    QGroupBox *boolBox = TitledBox("GBoxBoolTyps", QStringLiteral("Bool types"), m_boolTypes);
    // Top alignment keeps the fixed-height grid at the top of its box instead of centred in it.
    boolBox->layout()->setAlignment(m_boolTypes, Qt::AlignTop);
    layout->addWidget(boolBox);

    auto *modes = new QGroupBox(QStringLiteral("Modes"));
    modes->setObjectName(QStringLiteral("RGMode"));
    auto *modeLayout = new QVBoxLayout(modes);
    // Button ids 0 to 3 equal the values stored in Options.mode. ApplyUiTexts may later replace
    // these English captions.
    m_modes = new QButtonGroup(modes);
    const char *modeTexts[] = {"Append", "Append and edit", "Edit", "Delete"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QRadioButton(QString::fromLatin1(modeTexts[i]));
        button->setObjectName(QStringLiteral("RGMode%1").arg(i));
        m_modes->addButton(button, i);
        modeLayout->addWidget(button);
    }
    layout->addWidget(modes);

    m_moveData = new QCheckBox(QStringLiteral("Move datas"));
    m_moveData->setObjectName(QStringLiteral("ChBoxMoveData"));
    layout->addWidget(m_moveData);
    m_interval = new QCheckBox(QStringLiteral("Set record intervals"));
    m_interval->setObjectName(QStringLiteral("ChBoxGetRecsInterval"));
    layout->addWidget(m_interval);
    m_intervalPanel = new QWidget;
    m_intervalPanel->setObjectName(QStringLiteral("PanelRecStaSto"));
    auto *intervalForm = new QFormLayout(m_intervalPanel);
    intervalForm->setContentsMargins(16, 0, 0, 0);
    m_fromRec = new QSpinBox;
    m_fromRec->setObjectName(QStringLiteral("SEFromRec"));
    m_recCount = new QSpinBox;
    m_recCount->setObjectName(QStringLiteral("SESelRecCou"));
    // The range starts at 1, so a zero or negative record number or count cannot be entered.
    for (QSpinBox *spin : {m_fromRec, m_recCount})
        spin->setRange(1, INT_MAX);
    auto *fromLabel = new QLabel(QStringLiteral("From record number:"));
    fromLabel->setObjectName(QStringLiteral("LabFromRec"));
    auto *countLabel = new QLabel(QStringLiteral("Selected record count:"));
    countLabel->setObjectName(QStringLiteral("LabSelRecCou"));
    intervalForm->addRow(fromLabel, m_fromRec);
    intervalForm->addRow(countLabel, m_recCount);
    layout->addWidget(m_intervalPanel);
    layout->addStretch();

    // Every option widget calls OptionsChanged, which enables the interval panel and writes the
    // values back to the project.
    connect(m_modes, &QButtonGroup::idClicked, this, [this] { OptionsChanged(); });
    for (QCheckBox *box : {m_moveData, m_interval})
        connect(box, &QCheckBox::toggled, this, [this] { OptionsChanged(); });
    for (QSpinBox *spin : {m_fromRec, m_recCount})
        connect(spin, &QSpinBox::valueChanged, this, [this] { OptionsChanged(); });
    return panel;
}

// Creates the field, character change and log menus under the window's menu, plus a field toolbar.
// Each command becomes one action shared by its menu and, when given, a toolbar.
void TFTorzsDBImpExp::CreateCommands()
{
    QStyle *st = style();
    QMenu *fieldMenu = TorzsMenu()->addMenu(QStringLiteral("Field controll"));
    fieldMenu->setObjectName(QStringLiteral("Act_FieldControll"));
    auto *fieldBar = new QToolBar(QStringLiteral("Fields controll"), this);
    fieldBar->setObjectName(QStringLiteral("TBFieldsControll"));
    fieldBar->setIconSize(QSize(16, 16));
    fieldBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The two toolbars share one row above the tabs.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout())) {
        const int at = box->indexOf(DatabaseToolBar());
        box->removeWidget(DatabaseToolBar());
        auto *bars = new QWidget(this);
        bars->setObjectName(QStringLiteral("PanelToolBars"));
        auto *row = new QHBoxLayout(bars);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(DatabaseToolBar());
        row->addWidget(fieldBar);
        row->addStretch();
        box->insertWidget(at, bars);
    }

    // AddCommand makes the named action with its menu entry and handler. This helper adds a
    // standard icon and puts the action on the bar when the bar is not null. It captures st by
    // reference and is used only inside this method.
    auto command = [&](const char *name, const QString &caption, QMenu *menu, QToolBar *bar,
                       QStyle::StandardPixmap icon, const std::function<void()> &run) {
        QAction *a = AddCommand(name, caption, menu, run);
        a->setIcon(st->standardIcon(icon));
        if (bar != nullptr)
            bar->addAction(a);
        return a;
    };
    DatabaseToolBar()->addSeparator();
    command("Act_CloneTable", QStringLiteral("Clone database table"), fieldMenu, DatabaseToolBar(),
            QStyle::SP_FileDialogNewFolder, [this] {
                // Only after CloneTable reports success are the properties shown again and the
                // datasets reopened, so the grids show the new destination table.
                if (core::CloneTable(Source().Table(), Destination().Table(),
                                     MainForm().Interaction())) {
                    ShowProperties();
                    OpenDataSets();
                }
            });
    command("Act_StartConv", QStringLiteral("Start the conversion"), fieldMenu, DatabaseToolBar(),
            QStyle::SP_MediaPlay, [this] { StartConversion(); });
    command("Act_StopConv", QStringLiteral("Stop conversion"), fieldMenu, DatabaseToolBar(),
            QStyle::SP_MediaStop, [this] { StopConversion(); });
    fieldMenu->addSeparator();
    command("Act_AddField", QStringLiteral("Add field"), fieldMenu, fieldBar, QStyle::SP_ArrowDown,
            [this] { AddFieldRow(); });
    command("Act_AddValue", QStringLiteral("Add value"), fieldMenu, fieldBar,
            QStyle::SP_FileDialogContentsView, [this] { AddValueRow(); });
    command("Act_AddMacro", QStringLiteral("Add macro"), fieldMenu, fieldBar,
            QStyle::SP_FileDialogDetailedView, [this] { AddMacroRow(); });
    command("Act_AddDll", QStringLiteral("Add DLL function"), fieldMenu, fieldBar,
            QStyle::SP_DriveHDIcon, [this] { AddPluginRow(); });
    command("Act_AddScript", QStringLiteral("Add pascal script"), fieldMenu, fieldBar,
            QStyle::SP_FileIcon, [this] { AddScriptRow(); });
    command("Act_BestConv", QStringLiteral("Get \"best\" conversion"), fieldMenu, fieldBar,
            QStyle::SP_DialogApplyButton, [this] { GetBestConversion(); });
    command("Act_DelResult", QStringLiteral("Delete result item"), fieldMenu, fieldBar,
            QStyle::SP_TrashIcon, [this] { DeleteRow(); });

    QMenu *charMenu = TorzsMenu()->addMenu(QStringLiteral("Characters change"));
    charMenu->setObjectName(QStringLiteral("Act_CharsChange"));
    command("Act_CharNew", QStringLiteral("New name"), charMenu, m_charBar,
            QStyle::SP_FileDialogNewFolder, [this] { CharNewName(); });
    command("Act_CharModify", QStringLiteral("Modify name"), charMenu, m_charBar,
            QStyle::SP_FileDialogDetailedView, [this] { CharModifyName(); });
    command("Act_CharDelete", QStringLiteral("Delete name"), charMenu, m_charBar,
            QStyle::SP_TrashIcon, [this] { CharDeleteName(); });
    command("Act_CharSave", QStringLiteral("Save values"), charMenu, m_charBar,
            QStyle::SP_DialogSaveButton, [this] { CharSaveValues(); });
    charMenu->addSeparator();
    command("Act_CharAssign", QStringLiteral("Assign values"), charMenu, m_charBar,
            QStyle::SP_ArrowRight, [this] { CharAssign(false); });
    command("Act_CharAssignAll", QStringLiteral("Assign values to all"), charMenu, m_charBar,
            QStyle::SP_MediaSeekForward, [this] { CharAssign(true); });

    QMenu *logMenu = TorzsMenu()->addMenu(QStringLiteral("Log"));
    logMenu->setObjectName(QStringLiteral("Act_LogMenu"));
    command("Act_LogSaveTxt", QStringLiteral("Log save to text file"), logMenu, m_logBar,
            QStyle::SP_DialogSaveButton, [this] { SaveLogFile("txt"); });
    command("Act_LogSaveRtf", QStringLiteral("Log save to Rich Text File"), logMenu, m_logBar,
            QStyle::SP_DialogSaveButton, [this] { SaveLogFile("rtf"); });
    // The clone action and the two actions whose names end in "Conv" (start and stop) show only
    // their icons on the database toolbar; the other buttons keep the toolbar's style.
    for (QAction *a : DatabaseToolBar()->actions())
        if (auto *button = qobject_cast<QToolButton *>(DatabaseToolBar()->widgetForAction(a)))
            if (a->objectName() == QLatin1String("Act_CloneTable") ||
                a->objectName().endsWith(QLatin1String("Conv")))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Texts of the window's grids and lists from the UI text tables of the chosen language.
void TFTorzsDBImpExp::ApplyUiTexts()
{
    // All texts come from the SHSystem string holder. A table that has fewer lines leaves the
    // remaining widgets with the captions they already have.
    const core::TStringHolder &uiTexts = DataModule().SHSystem();
    auto list = [](const std::vector<std::string> &lines) {
        QStringList out;
        for (const std::string &line : lines)
            out << Q(line);
        return out;
    };
    m_kindNames = list(core::ReadUiTextTable(uiTexts, core::CONVRESULTTYPE));
    m_letterNames = list(core::ReadUiTextTable(uiTexts, core::FIELDCONV));
    const QStringList modes = list(core::ReadUiTextTable(uiTexts, core::RGUpdateModes));
    // At most four lines are used, one per mode button.
    for (int i = 0; i < 4 && i < modes.size(); ++i)
        m_modes->button(i)->setText(modes[i]);
    for (QTableWidget *grid : m_fieldGrids)
        ApplyGridTitles(grid, core::ReadUiTextTable(uiTexts, core::FIELDS_STRGRIDDBS));
    // The copy of the result grid gets the same titles as m_result.
    for (QTableWidget *grid : {m_result, m_resultCopy})
        ApplyGridTitles(grid, core::ReadUiTextTable(uiTexts, core::CONVRES_STRGRID));
    ApplyGridTitles(m_charTable, core::ReadUiTextTable(uiTexts, core::CHARSCHG_STRGRID));
}

// Tab captions come from the DBIMPEXP_TABSET table of the UI texts.
std::vector<std::string> TFTorzsDBImpExp::TabCaptions() const
{
    return core::ReadUiTextTable(DataModule().SHSystem(), core::DBIMPEXP_TABSET);
}

// The trimmed kind text is read as an index into m_kindNames: " 2 " gives m_kindNames[2]. Text
// that is not a number, a negative number or an index past the list gives an empty string.
QString TFTorzsDBImpExp::KindName(const QString &kind) const
{
    bool ok = false;
    const int k = kind.trimmed().toInt(&ok);
    return ok && k >= 0 && k < m_kindNames.size() ? m_kindNames[k] : QString();
}

// The lowercased first character is looked up in "bcdfist", and its position indexes
// m_letterNames: "D" gives 'd' at position 2, so m_letterNames[2]. A letter not in the string
// (indexOf gives -1), or a position past the list, gives an empty string.
QString TFTorzsDBImpExp::LetterName(const QString &letter) const
{
    static const QString kLetters = QStringLiteral("bcdfist");
    if (letter.isEmpty())
        return {};
    const auto i = kLetters.indexOf(letter.front().toLower());
    return i >= 0 && i < m_letterNames.size() ? m_letterNames[static_cast<int>(i)] : QString();
}

// ---- project file -------------------------------------------------------------------------

int TFTorzsDBImpExp::LoadProject(const std::string &fileName)
{
    // Loading is passed on whole to LoadProjectAndFillFields.
    return LoadProjectAndFillFields(fileName);
}

// The row numbers of the selected items in each field list become the key fields, so selected
// items 0 and 3 give {0, 3}. An empty list leaves the stored keys unchanged. A list that has items
// but no selection clears them.
void TFTorzsDBImpExp::TakeKeyFields()
{
    auto keys = [](QListWidget *list, std::vector<int> &out) {
        if (list->count() == 0)
            return;
        out.clear();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                out.push_back(i);
    };
    keys(LBoxSdbFields(), m_project.SourceKeys);
    keys(LBoxDdbFields(), m_project.DestKeys);
}

int TFTorzsDBImpExp::SaveProject()
{
    // The keys are taken first so that Save writes the current selection.
    TakeKeyFields();
    // When Save throws, the Boolean types message is shown and the exception goes on to the
    // caller, so the base SaveProject is not reached.
    try {
        m_project.Save();
    } catch (const std::exception &) {
        MainForm().Interaction().ShowError(Tr("Please fill right the bool types!"));
        throw;
    }
    return TFInh_Torzs::SaveProject();
}

// A negative result from the base dialog returns at once without reloading. Otherwise the project
// is read again and every grid and option is refilled from it.
int TFTorzsDBImpExp::ShowProperties()
{
    const int result = TFInh_Torzs::ShowProperties();
    if (result < 0)
        return result;
    m_project.Load();
    FillFieldGrid(Side::Source);
    FillFieldGrid(Side::Destination);
    ShowRows();
    ShowOptions();
    ShowBoolTypes();
    // ReadBoolTypes fills a scratch record only to check the stored Boolean types. When it throws,
    // the message is shown, the exception goes on, and LoadCharTable is not reached.
    core::TConvValueRec check;
    try {
        m_project.ReadBoolTypes(check);
    } catch (const std::exception &) {
        MainForm().Interaction().ShowError(Tr("Please fill right the bool types!"));
        throw;
    }
    LoadCharTable();
    return result;
}

int TFTorzsDBImpExp::OpenDataSets()
{
    // The field grids are refilled and the commands updated whatever the base OpenDataSets
    // returned.
    const int result = TFInh_Torzs::OpenDataSets();
    FillFieldGrid(Side::Source);
    FillFieldGrid(Side::Destination);
    MarkUsedFields();
    UpdateRunCommands();
    return result;
}

void TFTorzsDBImpExp::DataSourceChosen(Side side)
{
    // Only the chosen side's grid is refilled; the used-field marks of both grids are then
    // redrawn.
    FillFieldGrid(side);
    MarkUsedFields();
    UpdateRunCommands();
}

void TFTorzsDBImpExp::SideClosing(Side)
{
    // A walk on a dataset that goes away ends after its record.
    if (m_run != nullptr)
        m_run->Stop();
}

void TFTorzsDBImpExp::closeEvent(QCloseEvent *event)
{
    // The walk runs inside this window's event loop turns: it is stopped first, and the
    // window closes once it has ended.
    if (m_run != nullptr) {
        m_run->Stop();
        event->ignore();
        return;
    }
    TFInh_Torzs::closeEvent(event);
}

// ---- field grids --------------------------------------------------------------------------

void TFTorzsDBImpExp::FillFieldGrid(Side side)
{
    // Without a dataset on that side, the grid keeps what it showed before.
    engine::Dataset *dataset = side == Side::Source ? SourceDataset() : DestinationDataset();
    if (dataset == nullptr)
        return;
    QTableWidget *grid = m_fieldGrids[side == Side::Source ? 0 : 1];
    gui::FillFieldGrid(grid, *dataset, DataModule().SHSystem());
    // The source side also refills the plug-in field chooser and restores the earlier choice by
    // its text. When that field is gone, findText gives -1 and nothing is selected.
    if (side == Side::Source) {
        const QString kept = m_dllField->currentText();
        m_dllField->clear();
        for (int i = 0; i < dataset->FieldCount(); ++i)
            m_dllField->addItem(Q(dataset->FieldAt(i).FieldName()));
        m_dllField->setCurrentIndex(m_dllField->findText(kept));
    }
    MarkUsedFields();
}

void TFTorzsDBImpExp::MarkUsedFields()
{
    // Column 0 of a field row shows whether some conversion row names that field: the source
    // grid by the rows' sources (kind 0), the destination grid by their destinations.
    for (int side = 0; side < 2; ++side) {
        QTableWidget *grid = m_fieldGrids[side];
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString name = CellText(grid, r, 1);
            bool used = false;
            for (const core::ConvRow &row : m_project.Rows) {
                const std::string &named = side == 0 ? row.source : row.destination;
                // A source field "Name" is marked when a kind "0" row has source "NAME", because
                // the match ignores case. The destination grid counts rows of any kind. A field
                // row with an empty name is never marked.
                if (!name.isEmpty() && (side == 1 || row.kind == "0") &&
                    Q(named).compare(name, Qt::CaseInsensitive) == 0) {
                    used = true;
                    break;
                }
            }
            // A new item replaces column 0 on every call. Its UserRole holds "1" or "0", and used
            // fields also get an up-arrow icon.
            auto *item = new QTableWidgetItem;
            item->setData(Qt::UserRole, used ? QStringLiteral("1") : QStringLiteral("0"));
            if (used)
                item->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
            grid->setItem(r, 0, item);
        }
    }
}

// ---- Boolean types and run options --------------------------------------------------------

void TFTorzsDBImpExp::ShowBoolTypes()
{
    // The blocker keeps cellChanged from reaching BoolTypeEdited while the grid is filled; the
    // blocking ends when the method returns.
    const QSignalBlocker blocker(m_boolTypes);
    const std::vector<std::string> lines =
        core::ReadUiTextTable(DataModule().SHSystem(), core::BOOLTYPS_STRGRID);
    // Line 0 holds the column titles, lines 1 to 4 the row titles (column 1 of each line).
    const char *titles[] = {"Values", "False", "True"};
    std::vector<std::string> head =
        lines.empty() ? std::vector<std::string>{} : core::SplitText(lines[0], '|');
    for (int c = 0; c < 3; ++c) {
        const auto piece = static_cast<std::size_t>(c + 1);
        m_boolTypes->setHorizontalHeaderItem(
            c, new QTableWidgetItem(piece < head.size() && !head[piece].empty()
                                        ? Q(head[piece])
                                        : QString::fromLatin1(titles[c])));
    }
    for (int r = 0; r < 4; ++r) {
        const auto line = static_cast<std::size_t>(r + 1);
        std::vector<std::string> pieces =
            line < lines.size() ? core::SplitText(lines[line], '|') : std::vector<std::string>{};
        // Row r takes piece 1 of line r + 1, or kBoolTypeRows[r] when that piece is missing or
        // empty. Title cells are only enabled, so they can be neither edited nor selected.
        auto *title = new QTableWidgetItem(pieces.size() > 1 && !pieces[1].empty()
                                               ? Q(pieces[1])
                                               : QString::fromLatin1(core::kBoolTypeRows[r]));
        title->setFlags(Qt::ItemIsEnabled);
        m_boolTypes->setItem(r, 0, title);
        for (int c = 0; c < 2; ++c)
            m_boolTypes->setItem(r, c + 1, new QTableWidgetItem(Q(m_project.BoolTypes[r][c])));
    }
    m_boolTypes->resizeColumnToContents(0);
    // Column 0 fits its titles and column 1 is fixed at 72 pixels; the last column stretches to
    // the grid's width.
    m_boolTypes->setColumnWidth(1, 72);
}

void TFTorzsDBImpExp::BoolTypeEdited(int row, int column)
{
    // Title column edits and rows outside 0 to 3 are ignored. Column 1 writes BoolTypes[row][0]
    // and column 2 writes BoolTypes[row][1].
    if (row < 0 || row >= 4 || column < 1)
        return;
    m_project.BoolTypes[row][column - 1] = CellText(m_boolTypes, row, column).toStdString();
    Modified = true;
}

void TFTorzsDBImpExp::ShowOptions()
{
    // m_filling makes the widget signals fired below skip writing back into the project. A stored
    // mode outside 0 to 3 shows as mode 0.
    m_filling = true;
    const core::CompValues &o = m_project.Options;
    const int mode = o.mode >= 0 && o.mode <= 3 ? o.mode : 0;
    m_modes->button(mode)->setChecked(true);
    m_moveData->setChecked(o.moveData);
    m_interval->setChecked(o.recordInterval);
    m_fromRec->setValue(o.fromRec);
    m_recCount->setValue(o.selRecCount);
    // The panel is set directly here as well, because toggled does not fire when the checkbox
    // already has the stored state.
    m_intervalPanel->setEnabled(o.recordInterval);
    m_filling = false;
}

void TFTorzsDBImpExp::OptionsChanged()
{
    // The interval panel follows the checkbox even during ShowOptions, since this line runs before
    // the m_filling check.
    m_intervalPanel->setEnabled(m_interval->isChecked());
    if (m_filling)
        return;
    core::CompValues &o = m_project.Options;
    // After ShowOptions one button in the group is always checked, so checkedId gives the 0 to 3
    // mode.
    o.mode = m_modes->checkedId();
    o.moveData = m_moveData->isChecked();
    o.recordInterval = m_interval->isChecked();
    o.fromRec = m_fromRec->value();
    o.selRecCount = m_recCount->value();
    Modified = true;
}

} // namespace vellum::gui
