// The SDF Creator project window: its pages (the SDF options with the layout, the ruler and the
// text above the schema source, and the dataset view), and the project file overrides. The
// commands are in torzs_sdf_creator_commands.cpp.
#include "gui/projects/torzs_sdf_creator.h"

#include "core/datasources/data_source_keys.h"
#include "core/settings/ui_text_tables.h"
#include "core/shell/project_type.h"
#include "gui/data_module.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/guarded.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/projects/sdf_ruler.h"
#include "gui/projects/sdf_text_view.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

// Makes a flat (auto-raised) tool button that carries an object name, so it can be found by name
// like the window's other widgets. The given parent owns it.
QToolButton *NewButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The order matters. The options panel, and with it the ruler, text view and layout list, must
// exist before ConnectOptions, ShowOptions and ShowLayout run, because those use its widgets. The
// project state is shown only after every page and command has been built.
TFTorzsSDFCreator::TFTorzsSDFCreator(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule)
    : TFInh_Torzs(mainForm, dataModule, QString::fromUtf8(core::kProjectTypes[3].windowCaption)),
      m_project(ProjectHolder)
{
    setObjectName(QStringLiteral("FTorzsSDFCreator"));
    // These captions hold unless the UI text table returned by TabCaptions supplies lines for the
    // tabs when the window is first shown.
    TSFotorzs()->setTabText(0, QStringLiteral("SDF options"));
    // The layout comes from one data source: the schema file or a table's fields.
    HideDestination();
    // Refreshing properties is not offered here. The source side still has its "Source database"
    // command.
    ActRefreshProps()->setVisible(false);
    SourceBox()->setTitle(QStringLiteral("Select schema as database/text file"));

    // The SDF options above the schema source, three quarters of the page.
    if (auto *sides = findChild<QSplitter *>(QStringLiteral("SplitterSides"))) {
        sides->insertWidget(0, CreateOptionsPanel());
        sides->setStretchFactor(0, 3);
        sides->setStretchFactor(1, 1);
    }

    // The grid frame lives on the second tab's page and shares the main form's interaction object.
    m_frame = new TFR_LxGrid(OtherPage());
    m_frame->setObjectName(QStringLiteral("FR_LxGridView"));
    m_frame->SetInteraction(&MainForm().Interaction());
    // The file is only read: nothing that edits, sorts or imports.
    for (const char *command : {"MGrFelvet", "MGrTorles", "MGrSzerkesztes", "MGrSort", "MGrSortasc",
                                "MGrSortdesc", "MGrImportClipB", "MgrImportCSV"})
        if (QAction *a = m_frame->Command(QString::fromLatin1(command)))
            a->setVisible(false);
    // A margin-free layout lets the grid fill the whole page. ShowOtherPage(true) then shows the
    // second tab, which the base keeps hidden.
    auto *viewLayout = new QVBoxLayout(OtherPage());
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->addWidget(m_frame);
    TSFotorzs()->setTabText(1, QStringLiteral("Dataset view"));
    ShowOtherPage(true);

    // The status bar shows a progress panel and a main panel. It joins the window's layout only
    // when that layout is a vertical box.
    m_status = new TLxStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBarSDF"));
    m_status->SetStatusItems(StatusItem(TStatusPanelOption::spoProgress) |
                             StatusItem(TStatusPanelOption::spoMain));
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addWidget(m_status);
    m_status->SetWhatIsSizing(1);

    CreateCommands();
    ConnectOptions();
    // A tab change runs PageChanged under the error handler. A failure while opening the dataset
    // for the view tab is then reported instead of escaping the slot.
    connect(TSFotorzs(), &QTabBar::currentChanged, this, [this](int index) {
        RunGuarded(MainForm().Interaction(), [this, index] { PageChanged(index); });
    });
    // Any focus move in the application re-evaluates the commands. The connection is tied to this
    // window, so it ends when the window is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommands(); });
    ShowOptions();
    ShowLayout();
    UpdateCommands();
}

// A running copy is stopped first. The frame is then detached before the dataset closes, so it
// never holds a closed dataset.
TFTorzsSDFCreator::~TFTorzsSDFCreator()
{
    if (m_copying)
        m_project.Stop();
    m_frame->SetDataset(nullptr);
    m_project.CloseDataSet();
}

// Returns a parentless panel. The constructor inserts it into the sides splitter, which takes
// ownership. It holds three parts: the file row, the option row, and the splitter with the layout
// box and the text box in a 1:4 stretch.
QWidget *TFTorzsSDFCreator::CreateOptionsPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanSDFOptions"));

    m_editFileDir = new QLineEdit(panel);
    m_editFileDir->setObjectName(QStringLiteral("EditFileNDir"));
    m_editFileDir->setToolTip(QStringLiteral("The SDF file with its folder"));
    auto *browse = NewButton("FBtnTxtBrowse", QStringLiteral("..."), panel);
    browse->setToolTip(QStringLiteral("Choose the SDF file"));
    // When the open dialog gives no file, nothing changes. A chosen file goes through SetSdfFile,
    // which marks the project modified and reloads the preview.
    connect(browse, &QToolButton::clicked, this, [this] {
        RunGuarded(MainForm().Interaction(), [this] {
            core::FileChoice choice;
            choice.title = "SDF file";
            choice.defaultExt = "csv";
            choice.filter = "Comma separated text file(*.csv)|*.csv|Text file (*.txt)|*.txt|All "
                            "files (*.*)|*.*";
            if (const auto file = MainForm().Interaction().ChooseOpenFile(choice))
                SetSdfFile(Q(*file));
        });
    });
    m_editFileName = new QLineEdit(panel);
    m_editFileName->setObjectName(QStringLiteral("EditFileN"));
    // Shows only the file-name part of the path in the edit beside it. It is filled by ShowOptions
    // and SetSdfFile, never by the user.
    m_editFileName->setReadOnly(true);

    m_trimSpace = new QCheckBox(QStringLiteral("Trim space on field values"), panel);
    m_trimSpace->setObjectName(QStringLiteral("ChBoxTrimSpace"));
    m_maxCharCol = new QSpinBox(panel);
    m_maxCharCol->setObjectName(QStringLiteral("SEditMaxCharCol"));
    // The value goes into Options.maxCharColumns, and each change passes it to ReadSdfPreview by
    // reloading the text view.
    m_maxCharCol->setRange(256, 262136);
    m_maxCharCol->setSingleStep(16);
    m_digitCount = new QSpinBox(panel);
    m_digitCount->setObjectName(QStringLiteral("SEditDigitCountG"));
    // The digit count and the leading-zero box are always stored together and handed to the text
    // view's SetGutter.
    m_digitCount->setRange(3, 12);
    m_leadZero = new QCheckBox(QStringLiteral("Leading zeros: (gutter)"), panel);
    m_leadZero->setObjectName(QStringLiteral("ChBoxLeadZeroG"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(NewLabel("LabFileN", QStringLiteral("SDF file:"), m_editFileDir, panel));
    fileRow->addWidget(m_editFileDir, 3);
    fileRow->addWidget(browse);
    fileRow->addWidget(m_editFileName, 1);

    auto *optionRow = new QHBoxLayout;
    optionRow->addWidget(m_trimSpace);
    optionRow->addSpacing(12);
    optionRow->addWidget(
        NewLabel("LabMaxCharCol", QStringLiteral("Max. char as column:"), m_maxCharCol, panel));
    optionRow->addWidget(m_maxCharCol);
    optionRow->addSpacing(12);
    optionRow->addWidget(
        NewLabel("LabDigitCountG", QStringLiteral("Digit count: (gutter)"), m_digitCount, panel));
    optionRow->addWidget(m_digitCount);
    optionRow->addSpacing(12);
    optionRow->addWidget(m_leadZero);
    optionRow->addStretch();

    auto *split = new QSplitter(Qt::Horizontal, panel);
    split->setObjectName(QStringLiteral("SplitterSDF"));
    split->addWidget(CreateLayoutBox(split));
    split->addWidget(CreateTextBox(split));
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fileRow);
    layout->addLayout(optionRow);
    layout->addWidget(split, 1);
    return panel;
}

QWidget *TFTorzsSDFCreator::CreateLayoutBox(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("Field layout"), parent);
    box->setObjectName(QStringLiteral("GBoxLayout"));
    m_layoutEdit = new QLineEdit(box);
    m_layoutEdit->setObjectName(QStringLiteral("EditSmlArrPos"));
    m_layoutEdit->setPlaceholderText(QStringLiteral("NAME=10"));
    m_layoutList = new QListWidget(box);
    m_layoutList->setObjectName(QStringLiteral("LBSmlArrPos"));

    auto *add = NewButton("SBSmlArrPos_Add", QStringLiteral("Add"), box);
    auto *del = NewButton("SBSmlArrPos_Del", QStringLiteral("Delete"), box);
    auto *delAll = NewButton("SBSmlArrPos_DelAll", QStringLiteral("Delete all"), box);
    // Wraps a member command into a slot that runs it under the application's error handler.
    // Pressing Enter in the position edit therefore takes the same guarded path as the Add button.
    auto guarded = [this](void (TFTorzsSDFCreator::*command)()) {
        return [this, command] {
            RunGuarded(MainForm().Interaction(), [this, command] { (this->*command)(); });
        };
    };
    connect(add, &QToolButton::clicked, this, guarded(&TFTorzsSDFCreator::AddLayoutItem));
    connect(m_layoutEdit, &QLineEdit::returnPressed, this,
            guarded(&TFTorzsSDFCreator::AddLayoutItem));
    connect(del, &QToolButton::clicked, this, guarded(&TFTorzsSDFCreator::DeleteLayoutItem));
    connect(delAll, &QToolButton::clicked, this, guarded(&TFTorzsSDFCreator::ClearLayout));
    // The row is taken from the clicked item before entering the guarded call, so the lambda
    // captures a plain int.
    connect(m_layoutList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_layoutList->row(item);
        RunGuarded(MainForm().Interaction(), [this, row] { ChooseLayoutItem(row); });
    });
    // The null check covers row changes that come before CreateTextBox has made the ruler, since
    // the layout box is built first.
    connect(m_layoutList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_ruler)
            m_ruler->SetSelected(row);
    });

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(NewLabel("LabSmlArrPos", QStringLiteral("Position:"), m_layoutEdit, box));
    editRow->addWidget(m_layoutEdit, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(add);
    buttonRow->addWidget(del);
    buttonRow->addWidget(delAll);
    buttonRow->addStretch();
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(editRow);
    layout->addLayout(buttonRow);
    layout->addWidget(m_layoutList, 1);
    return box;
}

QWidget *TFTorzsSDFCreator::CreateTextBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("PanSample"));
    m_textView = new TSdfTextView(box);
    m_textView->setObjectName(QStringLiteral("SynESample"));
    // The ruler is given the text view so that it can map its columns onto the text's columns.
    m_ruler = new TSdfRuler(m_textView, box);
    m_ruler->setObjectName(QStringLiteral("PtBSample"));
    // Layout lines are shown in the text view's font.
    m_layoutList->setFont(m_textView->font());

    auto *left = new QToolButton(box);
    left->setObjectName(QStringLiteral("FBtnScrollLeft"));
    left->setArrowType(Qt::LeftArrow);
    left->setAutoRaise(true);
    left->setToolTip(QStringLiteral("Scroll the text 10 columns to the left"));
    auto *right = new QToolButton(box);
    right->setObjectName(QStringLiteral("FBtnScrollRight"));
    right->setArrowType(Qt::RightArrow);
    right->setAutoRaise(true);
    right->setToolTip(QStringLiteral("Scroll the text 10 columns to the right"));
    connect(left, &QToolButton::clicked, this, [this] { m_textView->ScrollColumns(-10); });
    connect(right, &QToolButton::clicked, this, [this] { m_textView->ScrollColumns(10); });

    // Ruler actions change the layout, so each one runs under the error handler. LayoutChanged
    // then marks the project modified and redraws the list, ruler and text.
    auto run = [this](const std::function<void()> &work) {
        RunGuarded(MainForm().Interaction(), work);
    };
    connect(m_ruler, &TSdfRuler::ColumnClicked, this, [this, run](int column) {
        run([this, column] {
            m_project.ClickRuler(column);
            LayoutChanged();
        });
    });
    connect(m_ruler, &TSdfRuler::BoundaryMoved, this, [this, run](int from, int to) {
        run([this, from, to] {
            m_project.MoveBoundary(from, to);
            LayoutChanged();
        });
    });
    // The selected layout row indexes Positions. The signal is ignored when nothing is selected,
    // when the row lies past the positions, or when its position is zero or less. Otherwise it is
    // handled as a ruler click at that position. For example, row 2 with positions {10, 25, 40}
    // gives ClickRuler(40).
    connect(m_ruler, &TSdfRuler::RemoveSelected, this, [this, run] {
        run([this] {
            const int row = m_layoutList->currentRow();
            const std::vector<int> &positions = m_project.Positions();
            if (row < 0 || row >= static_cast<int>(positions.size()) ||
                positions[static_cast<std::size_t>(row)] <= 0)
                return;
            m_project.ClickRuler(positions[static_cast<std::size_t>(row)]);
            LayoutChanged();
        });
    });

    // The arrows beside the ruler; the ruler finds the text's columns wherever it stands.
    auto *rulerRow = new QHBoxLayout;
    // With no margins or spacing, the ruler sits directly on top of the text view, column for
    // column.
    rulerRow->setContentsMargins(0, 0, 0, 0);
    rulerRow->setSpacing(0);
    rulerRow->addWidget(left);
    rulerRow->addWidget(m_ruler, 1);
    rulerRow->addWidget(right);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(rulerRow);
    layout->addWidget(m_textView, 1);
    return box;
}

void TFTorzsSDFCreator::ConnectOptions()
{
    // Option handlers do nothing while m_showing is set, that is, while ShowOptions fills the
    // controls from the project. A user change sets Modified and applies the new value under the
    // error handler.
    auto changed = [this](const std::function<void()> &apply) {
        return [this, apply] {
            if (m_showing)
                return;
            Modified = true;
            RunGuarded(MainForm().Interaction(), apply);
        };
    };
    // Unlike the other options, the path is acted on only when it differs from the stored file
    // name. Leaving the field unchanged neither reloads the preview nor marks the project
    // modified. SetSdfFile sets Modified itself.
    connect(m_editFileDir, &QLineEdit::editingFinished, this, [this] {
        if (m_editFileDir->text().toStdString() != m_project.Options.fileName)
            RunGuarded(MainForm().Interaction(), [this] { SetSdfFile(m_editFileDir->text()); });
    });
    connect(m_trimSpace, &QCheckBox::toggled, this,
            changed([this] { m_project.Options.trimSpace = m_trimSpace->isChecked(); }));
    // The column count is a read parameter of the preview, so each change reloads the text view
    // from the file.
    connect(m_maxCharCol, &QSpinBox::valueChanged, this, changed([this] {
                m_project.Options.maxCharColumns = m_maxCharCol->value();
                LoadTextView();
            }));
    // One handler serves both gutter controls. Each call stores both values and hands them to the
    // text view.
    auto gutter = changed([this] {
        m_project.Options.gutterDigits = m_digitCount->value();
        m_project.Options.gutterLeadingZeros = m_leadZero->isChecked();
        m_textView->SetGutter(m_project.Options.gutterDigits, m_project.Options.gutterLeadingZeros);
    });
    connect(m_digitCount, &QSpinBox::valueChanged, this, gutter);
    connect(m_leadZero, &QCheckBox::toggled, this, gutter);
}

void TFTorzsSDFCreator::showEvent(QShowEvent *event)
{
    TFInh_Torzs::showEvent(event);
    m_textView->setStyleSheet(QString()); // on activation the text stays black on white
}

std::vector<std::string> TFTorzsSDFCreator::TabCaptions() const
{
    // Reads the DBSDF_TABSET table from the data module's SHSystem. The base applies the lines as
    // tab captions.
    return core::ReadUiTextTable(DataModule().SHSystem(), core::DBSDF_TABSET);
}

// ---- shown state --------------------------------------------------------------------------

void TFTorzsSDFCreator::ShowOptions()
{
    // The flag blocks the handlers of ConnectOptions, so filling the controls neither marks the
    // project modified nor reloads the preview. For that reason the gutter is passed to the text
    // view here explicitly, and callers reload the preview themselves, as OpenDataSets does.
    m_showing = true;
    const core::SdfOptions &o = m_project.Options;
    m_editFileDir->setText(Q(o.fileName));
    m_editFileName->setText(QFileInfo(Q(o.fileName)).fileName());
    m_trimSpace->setChecked(o.trimSpace);
    m_maxCharCol->setValue(o.maxCharColumns);
    m_digitCount->setValue(o.gutterDigits);
    m_leadZero->setChecked(o.gutterLeadingZeros);
    m_textView->SetGutter(o.gutterDigits, o.gutterLeadingZeros);
    m_showing = false;
}

void TFTorzsSDFCreator::ShowLayout()
{
    // The selected row survives the refill only if it still exists. With row 3 selected and a
    // layout of three lines, the list ends with no selection, and the ruler gets -1.
    const int row = m_layoutList->currentRow();
    m_layoutList->clear();
    for (const std::string &line : m_project.Layout())
        m_layoutList->addItem(Q(line));
    if (row >= 0 && row < m_layoutList->count())
        m_layoutList->setCurrentRow(row);
    m_ruler->SetSelected(m_layoutList->currentRow());
    m_ruler->SetPositions(m_project.Positions());
    m_textView->SetPositions(m_project.Positions());
    UpdateCommands();
}

void TFTorzsSDFCreator::LayoutChanged()
{
    Modified = true;
    ShowLayout();
}

// An empty file name just clears the view. Otherwise kShownLines lines are read with the current
// column limit, under a wait cursor.
void TFTorzsSDFCreator::LoadTextView()
{
    const std::string &file = m_project.Options.fileName;
    if (file.empty()) {
        m_textView->clear();
        return;
    }
    const WaitCursor busy;
    m_textView->setPlainText(
        Q(core::ReadSdfPreview(file, kShownLines, m_project.Options.maxCharColumns)));
}

void TFTorzsSDFCreator::SetSdfFile(const QString &path)
{
    // The path is stored before the edits are updated. For example, "in/orders.csv" shows
    // "orders.csv" in the read-only edit. The preview is then reloaded from the new file.
    m_project.Options.fileName = path.toStdString();
    m_showing = true;
    m_editFileDir->setText(path);
    m_editFileName->setText(QFileInfo(path).fileName());
    m_showing = false;
    Modified = true;
    LoadTextView();
}

void TFTorzsSDFCreator::ShowSchemaFileSource(const std::string &path)
{
    // Used when the source descriptor names no database. The property grid gets two rows, the full
    // path and the file name, with a tooltip on each value for long paths.
    QTableWidget *grid = StrGrSdb();
    grid->clearContents();
    grid->setRowCount(2);
    const QString captions[] = {QStringLiteral("Filename with directory:"),
                                QStringLiteral("Filename:")};
    const QString values[] = {Q(path), QFileInfo(Q(path)).fileName()};
    for (int r = 0; r < 2; ++r) {
        grid->setItem(r, 0,
                      new QTableWidgetItem(QCoreApplication::translate(
                          "TFInh_Torzs", captions[r].toUtf8().constData())));
        auto *value = new QTableWidgetItem(values[r]);
        value->setToolTip(values[r]);
        grid->setItem(r, 1, value);
    }
    // The key field list offers the schema's field names.
    QListWidget *keys = LBoxSdbFields();
    // Signals of the key list are blocked while it is emptied and refilled from the schema lines.
    // Each line contributes its layout name.
    const QSignalBlocker blocker(keys);
    keys->clear();
    std::vector<std::string> lines;
    try {
        core::ReadSchemaLines(path, lines);
    } catch (const std::exception &) {
        // The names read before a broken line are offered; the error shows when it is loaded.
    }
    for (const std::string &line : lines)
        keys->addItem(Q(core::LayoutName(line)));
}

// ---- project file -------------------------------------------------------------------------

int TFTorzsSDFCreator::SaveProject()
{
    // The SDF sections are stored into the project first, so the base's save includes them.
    m_project.SaveSections();
    return TFInh_Torzs::SaveProject();
}

int TFTorzsSDFCreator::OpenDataSets()
{
    // A negative result from the base is passed on untouched. After success, the schema file is
    // shown if the source descriptor has no type, the sections are loaded, and the options and
    // layout are shown. The dataset view is reopened only when its tab is showing, and the preview
    // is reloaded last, because ShowOptions suppresses that.
    const int result = TFInh_Torzs::OpenDataSets();
    if (result < 0)
        return result;
    if (core::ReadSourceKind(ProjectHolder, core::kDbSource) == core::SourceKind::None &&
        !m_project.SchemaFile().empty())
        ShowSchemaFileSource(m_project.SchemaFile());
    m_project.LoadSections();
    ShowOptions();
    ShowLayout();
    if (TSFotorzs()->currentIndex() == 1)
        ShowDataSet();
    LoadTextView();
    return result;
}

void TFTorzsSDFCreator::DataSourceChosen(Side side)
{
    // Only a confirmed source with a real type rebuilds the layout. The schema file is dropped and
    // the dataset is opened if needed. The flag tells LayoutFromDataset whether the source is a
    // table rather than another kind.
    if (side != Side::Source || Source().Kind() == core::SourceKind::None)
        return;
    // The layout follows the fields of the chosen table or query.
    m_project.ForgetSchemaFile();
    if (!SourceDataset())
        Source().Open();
    m_project.LayoutFromDataset(*SourceDataset(), Source().Kind() == core::SourceKind::Table);
    LayoutChanged();
}

void TFTorzsSDFCreator::SideClosing(Side)
{
    // The schema dataset goes away: a copy into it ends.
    if (m_copying)
        m_project.Stop();
}

// ---- pages --------------------------------------------------------------------------------

void TFTorzsSDFCreator::PageChanged(int index)
{
    // The dataset is open only while the view tab is showing. Leaving the tab detaches the frame
    // and closes it.
    if (index == 1) {
        ShowDataSet();
        return;
    }
    m_frame->SetDataset(nullptr);
    m_project.CloseDataSet();
    UpdateCommands();
}

void TFTorzsSDFCreator::ShowDataSet()
{
    // The Update guard runs UpdateCommands on every exit: after a failed OpenDataSet, after an
    // exception, and after success. On success, the read-only grid selects its first cell when it
    // has columns.
    m_frame->SetDataset(nullptr);
    struct Update {
        TFTorzsSDFCreator &window;
        ~Update() { window.UpdateCommands(); }
    } update{*this};
    if (!m_project.OpenDataSet())
        return;
    m_frame->SetDataset(&m_project.DataSet());
    m_frame->RebuildColumns();
    m_frame->SetGridReadonly(true);
    TDBGridPlus *grid = m_frame->MyDBSearchGrid();
    if (grid->model() && grid->model()->columnCount() > 0)
        grid->setCurrentIndex(grid->model()->index(0, 0));
}

} // namespace vellum::gui
