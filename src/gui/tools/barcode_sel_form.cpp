// The barcode selector tool window.
#include "gui/tools/barcode_sel_form.h"

#include "core/abort.h"
#include "core/barcode/bar_code_rules.h"
#include "core/datasources/dataset_helpers.h"
#include "core/error.h"
#include "engine/file_io.h"
#include "gui/active_window_tracker.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/guarded.h"
#include "gui/main_form.h"
#include "gui/projects/torzs_form.h"
#include "gui/shell_links.h"
#include "gui/tools/bar_code_scaner.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vellum::gui {

namespace {

// Filter text for the save dialog in SaveLog, made of pairs separated by "|": a description, then
// its pattern. It passes through Tr like the other captions before use.
constexpr const char *kLogFilter =
    "Comma separated text file(*.csv)|*.csv|Text file (*.txt)|*.txt|All files (*.*)|*.*";

QString Tr(const char *text)
{
    return QCoreApplication::translate("TFToolBarcodeSel", text);
}

// The parent must not be null, because its style supplies the standard icon. Auto-raise is off, so
// the button keeps its frame even when the mouse is not over it.
QToolButton *NewArrow(const char *name, QStyle::StandardPixmap glyph, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setAutoRaise(false);
    return button;
}

QComboBox *NewList(const char *name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    return combo;
}

// The items in the language's words ("None", "Custom"); numbers stay as they are.
template <std::size_t N> void FillList(QComboBox &combo, const std::array<const char *, N> &items)
{
    // Items are added in array order, so a combo's index is the position in the core array.
    // SettingsShown stores that index, ShowSettings restores it, and ApplyPortSettings maps it
    // through its own tables.
    for (const char *item : items)
        combo.addItem(Tr(item));
}

// The selected row of a list box, or -1.
int SelectedRow(const QListWidget &list)
{
    // When several items are selected, the first one wins. The -1 for no selection is handed to
    // m_keys as is by the arrow buttons.
    const QList<QListWidgetItem *> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

void FillListBox(QListWidget &list, const std::vector<std::string> &names, int selected)
{
    list.clear();
    for (const std::string &name : names)
        list.addItem(Q(name));
    // A selection outside the list's range leaves no row current. For example, FillFieldLists
    // passes -1 for the search order, and 0 for an empty field list selects nothing.
    if (selected >= 0 && selected < list.count())
        list.setCurrentRow(selected);
}

} // namespace

// Builds the main panel and the options panel side by side in the client area, wires the controls
// and the scanner's signals, then fixes the width through LayOut. Settings are not read here; the
// first showEvent reads them.
TFToolBarcodeSel::TFToolBarcodeSel(core::Settings &settings, core::Interaction &interaction,
                                   QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_interaction(interaction),
      m_scanner(new TBarCodeScaner(this))
{
    setObjectName(QStringLiteral("FToolBarcodeSel"));
    setWindowTitle(QStringLiteral("Barcode selector"));
    // The settings store uses "|" as its separator, both when LoadSettings reads it and when
    // SaveSettings writes it.
    m_store.SeparateChar = '|';
    QWidget *client = ClientArea();

    auto *main = new QWidget(client);
    main->setObjectName(QStringLiteral("PanMain"));
    m_names = new QComboBox(main);
    m_names->setObjectName(QStringLiteral("CBDBNames"));
    m_lock = new QToolButton(main);
    m_lock->setObjectName(QStringLiteral("BtnDSLock"));
    // While checked, the combo is disabled and FindDataSources returns at once, so activating the
    // window no longer replaces the chosen dataset.
    m_lock->setCheckable(true);
    m_lock->setText(QStringLiteral("Lock"));
    m_lock->setToolTip(QStringLiteral("Keep the dataset chosen"));
    m_fields = new QListWidget(main);
    m_fields->setObjectName(QStringLiteral("lbFields"));
    m_order = new QListWidget(main);
    m_order->setObjectName(QStringLiteral("lbSortOrder"));
    m_right = NewArrow("BtnRight", QStyle::SP_ArrowRight, main);
    m_left = NewArrow("BtnLeft", QStyle::SP_ArrowLeft, main);
    m_clear = NewArrow("BtnClear", QStyle::SP_DialogResetButton, main);
    m_up = NewArrow("BtnUp", QStyle::SP_ArrowUp, main);
    m_down = NewArrow("BtnDown", QStyle::SP_ArrowDown, main);
    m_selectRow = new QPushButton(QStringLiteral("&Select row"), main);
    m_selectRow->setObjectName(QStringLiteral("BtnAutoSelect"));
    // Stays disabled until DataSourceChosen or FindDataSources finds a grid that shows the chosen
    // dataset.
    m_selectRow->setEnabled(false);
    m_log = new QPlainTextEdit(main);
    m_log->setObjectName(QStringLiteral("MemoBarcodes"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_saveLog = new QPushButton(QStringLiteral("Sa&ve"), main);
    m_saveLog->setObjectName(QStringLiteral("BtnSaveBars"));
    m_clearLog = new QPushButton(QStringLiteral("Clear &log"), main);
    m_clearLog->setObjectName(QStringLiteral("BtnClearBarsMem"));
    m_optionsButton = new QToolButton(main);
    m_optionsButton->setObjectName(QStringLiteral("BtnBarCodeOpt"));
    m_optionsButton->setText(QStringLiteral("Options"));
    m_optionsButton->setCheckable(true);
    m_optionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto *namesRow = new QHBoxLayout;
    namesRow->addWidget(NewLabel("LabDBNames", QStringLiteral("Datasets:"), m_names, main));
    namesRow->addWidget(m_names, 1);
    namesRow->addWidget(m_lock);
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(NewLabel("LabFields", QStringLiteral("&Fields:"), m_fields, main));
    fieldColumn->addWidget(m_fields, 1);
    auto *moveColumn = new QVBoxLayout;
    moveColumn->addStretch();
    moveColumn->addWidget(m_right);
    moveColumn->addWidget(m_left);
    moveColumn->addWidget(m_clear);
    moveColumn->addStretch();
    auto *orderColumn = new QVBoxLayout;
    orderColumn->addWidget(
        NewLabel("LabSortOrder", QStringLiteral("Search &order:"), m_order, main));
    orderColumn->addWidget(m_order, 1);
    auto *upDownColumn = new QVBoxLayout;
    upDownColumn->addStretch();
    upDownColumn->addWidget(m_up);
    upDownColumn->addWidget(m_down);
    upDownColumn->addStretch();
    auto *listsRow = new QHBoxLayout;
    listsRow->addLayout(fieldColumn, 1);
    listsRow->addLayout(moveColumn);
    listsRow->addLayout(orderColumn, 1);
    listsRow->addLayout(upDownColumn);
    auto *logButtons = new QHBoxLayout;
    logButtons->addWidget(m_saveLog);
    logButtons->addWidget(m_clearLog);
    logButtons->addStretch();
    logButtons->addWidget(m_optionsButton);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(6, 6, 6, 6);
    mainLayout->addLayout(namesRow);
    mainLayout->addLayout(listsRow, 3);
    auto *selectRow = new QHBoxLayout;
    selectRow->addWidget(m_selectRow);
    selectRow->addStretch();
    mainLayout->addLayout(selectRow);
    mainLayout->addWidget(m_log, 2);
    mainLayout->addLayout(logButtons);
    // The main panel's fixed width, plus the options panel's fixed width (the difference), makes
    // up kWidthWithOptions.
    main->setFixedWidth(kWidthWithoutOptions);

    m_options = CreateOptionsPanel();
    auto *clientLayout = new QHBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    clientLayout->addWidget(main);
    clientLayout->addWidget(m_options);

    // FindDataSources blocks this signal while it refills the combo, so DataSourceChosen runs at
    // most once per refill, called explicitly there.
    connect(m_names, &QComboBox::currentIndexChanged, this, [this] { DataSourceChosen(); });
    connect(m_lock, &QToolButton::toggled, this,
            [this](bool locked) { m_names->setEnabled(!locked); });
    connect(m_right, &QToolButton::clicked, this, [this] {
        // The field lists are refilled only when m_keys reports that the selected field was moved
        // into the search order.
        if (m_keys.Add(SelectedRow(*m_fields)))
            FillFieldLists();
    });
    connect(m_left, &QToolButton::clicked, this, [this] {
        if (m_keys.Remove(SelectedRow(*m_order)))
            FillFieldLists();
    });
    // Resetting the keys from the dataset's fields empties the search order.
    connect(m_clear, &QToolButton::clicked, this, [this] { DataSourceChosen(); });
    // Both buttons share one lambda; the init-capture gives each its own direction, -1 or +1. Move
    // returns the new row, or a negative value when nothing moved. The refill loses the selection,
    // so the moved row is selected again.
    for (auto [button, by] : {std::pair{m_up, -1}, std::pair{m_down, +1}})
        connect(button, &QToolButton::clicked, this, [this, by = by] {
            const int moved = m_keys.Move(SelectedRow(*m_order), by);
            if (moved < 0)
                return;
            FillFieldLists();
            m_order->setCurrentRow(moved);
        });
    connect(m_selectRow, &QPushButton::clicked, this, [this] { ToggleGridRow(); });
    // Clearing m_codes as well makes a later Save do nothing until new codes arrive.
    connect(m_clearLog, &QPushButton::clicked, this, [this] {
        m_log->clear();
        m_codes.clear();
    });
    connect(m_saveLog, &QPushButton::clicked, this,
            [this] { RunGuarded(m_interaction, [this] { SaveLog(); }); });
    connect(m_optionsButton, &QToolButton::toggled, this,
            [this](bool shown) { SetOptionsShown(shown); });
    connect(m_scanner, &TBarCodeScaner::BarCode, this,
            [this](const std::string &code) { HandleBarCode(code); });
    // The message is written to the log with a "! " prefix and also shown as an error. The port
    // stays open.
    connect(m_scanner, &TBarCodeScaner::LineError, this, [this](const QString &message) {
        Log(QStringLiteral("! ") + message);
        m_interaction.ShowError(message.toStdString());
    });
    connect(m_scanner, &TBarCodeScaner::PortLost, this, [this](const QString &message) {
        // The window keeps working; the user can plug the scanner in and reconnect.
        Log(QStringLiteral("! ") + message);
        m_interaction.ShowError(message.toStdString());
    });

    LayOut();
    // Gives the client area 440 pixels of height below the painted title bar.
    resize(width(), 440 + TitleHeight());
}

TFToolBarcodeSel::~TFToolBarcodeSel() = default;

QWidget *TFToolBarcodeSel::CreateOptionsPanel()
{
    auto *panel = new QWidget(ClientArea());
    panel->setObjectName(QStringLiteral("PanOptions"));
    // Together with the main panel's fixed width, this makes up kWidthWithOptions.
    panel->setFixedWidth(kWidthWithOptions - kWidthWithoutOptions);

    m_scan = new QCheckBox(QStringLiteral("&Barcode scanner"), panel);
    m_scan->setObjectName(QStringLiteral("ChBBarcodeScan"));
    m_scan->setChecked(true);
    m_portGroup = new QGroupBox(QStringLiteral("Port settings"), panel);
    m_portGroup->setObjectName(QStringLiteral("GroupBox1"));
    // Three parallel tables in the order port, baud rate, data bits, stop bits, parity, flow
    // control. m_portCombos follows the same order, and SettingsShown and ApplyPortSettings rely
    // on it.
    const char *comboNames[] = {"PortCombo1", "PortCombo2", "PortCombo3",
                                "PortCombo4", "PortCombo5", "PortCombo6"};
    const char *labelNames[] = {"LabPort",     "LabBaudRate", "LabDataBits",
                                "LabStopBits", "LabParity",   "LabFlowControl"};
    const char *captions[] = {
        "&Port:", "&Bits per second:", "&Data bits:", "&Stop bits:", "P&arity:", "&Flow control:"};
    auto *form = new QFormLayout(m_portGroup);
    for (int i = 0; i < 6; ++i) {
        m_portCombos[i] = NewList(comboNames[i], m_portGroup);
        form->addRow(
            NewLabel(labelNames[i], QString::fromLatin1(captions[i]), m_portCombos[i], m_portGroup),
            m_portCombos[i]);
    }
    // A port that is not found (a pseudo-terminal, a device plugged in later) can be typed.
    m_portCombos[0]->setEditable(true);
    FillList(*m_portCombos[1], core::kBaudRateItems);
    FillList(*m_portCombos[2], core::kDataBitsItems);
    FillList(*m_portCombos[3], core::kStopBitsItems);
    FillList(*m_portCombos[4], core::kParityItems);
    FillList(*m_portCombos[5], core::kFlowControlItems);
    // The port list must be filled before ShowSettings tries to select a port from it.
    RefreshPortList();

    m_wholeWords = new QCheckBox(QStringLiteral("Whole words only"), panel);
    m_wholeWords->setObjectName(QStringLiteral("ChBWWOnly"));
    m_wholeWords->setChecked(true);
    m_autoWindow = new QCheckBox(QStringLiteral("&Auto select dataset"), panel);
    m_autoWindow->setObjectName(QStringLiteral("ChBAutoSelect"));
    m_autoRow = new QCheckBox(QStringLiteral("A&uto select grid row"), panel);
    m_autoRow->setObjectName(QStringLiteral("ChBSelectRow"));
    m_autoRow->setChecked(true);
    // Until the first showEvent loads the file, the controls show the core's default settings.
    // ShowSettings calls setChecked, which does not emit clicked, so no port is opened here.
    ShowSettings(core::BarCodeSettings{});

    m_ok = new QPushButton(QStringLiteral("&OK"), panel);
    m_ok->setObjectName(QStringLiteral("BtnOK"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), panel);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_help = new QPushButton(QStringLiteral("&Help"), panel);
    m_help->setObjectName(QStringLiteral("BtnHelp"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_scan);
    layout->addWidget(m_portGroup);
    layout->addWidget(m_wholeWords);
    layout->addWidget(m_autoWindow);
    layout->addWidget(m_autoRow);
    layout->addStretch();
    layout->addLayout(buttons);

    // Only a user's click reaches this, not setChecked. It reopens or closes the port, and an
    // opening failure is handed to RunGuarded.
    connect(m_scan, &QCheckBox::clicked, this,
            [this] { RunGuarded(m_interaction, [this] { ScannerUseClicked(); }); });
    // Saves the shown settings and then hides the panel through the toggle. The port is not
    // reconnected, so changed port settings take effect at the next ScannerUseClicked.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        RunGuarded(m_interaction, [this] { SaveSettings(); });
        m_optionsButton->setChecked(false);
    });
    // Discards edits by reloading the file. When the file can be read, LoadSettings also
    // reconnects the scanner with the reloaded settings.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        LoadSettings();
        m_optionsButton->setChecked(false);
    });
    connect(m_help, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(WindowHelpTopicOf(this)); });
    return panel;
}

void TFToolBarcodeSel::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    // LayOut reapplies the fixed width on every showing.
    LayOut();
    // Only the first showing loads the settings, so later showings do not reopen the port.
    if (!m_settingsLoaded) {
        m_settingsLoaded = true;
        LoadSettings();
    }
}

void TFToolBarcodeSel::changeEvent(QEvent *event)
{
    TFInh_ToolForm::changeEvent(event);
    // Each activation looks for data sources again, so coming back from another window picks that
    // window up.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FindDataSources();
}

// ---- The dataset worked on ----

void TFToolBarcodeSel::FindDataSources()
{
    // Nothing changes while the lock is on, or before InstallBarcodeSelector has set both hooks.
    if (m_lock->isChecked() || !RecentWindows || !DataSourcesOf)
        return;
    // Kept so that choosing the same window and dataset again keeps the current search order.
    QWidget *previous = m_window;
    const QString previousName = m_names->currentText();
    m_window = nullptr;
    const core::RecentWindowList &recent = RecentWindows();
    for (int i = 0; i < core::RecentWindowList::kSize; ++i) {
        // Walks the recent list from index 0. Ids that no longer resolve to a window, and this
        // window itself, are skipped; the first window offering a dataset wins.
        QWidget *window = FindFormById(recent.At(i));
        if (!window || window == this)
            continue;
        QStringList names;
        for (const core::DbInfoSource &source : DataSourcesOf(*window))
            if (source.dataset)
                names << Q(source.name);
        if (names.isEmpty())
            continue;
        m_window = window;
        // The same source as before keeps its search order.
        if (window == previous && names.contains(previousName)) {
            const QSignalBlocker block(m_names);
            m_names->clear();
            m_names->addItems(names);
            m_names->setCurrentText(previousName);
            m_selectRow->setEnabled(FindGrid() != nullptr);
            return;
        }
        // For a new window or a dataset no longer offered, the first name is chosen and the keys
        // are reset to its fields, once.
        const QSignalBlocker block(m_names);
        m_names->clear();
        m_names->addItems(names);
        m_names->setCurrentIndex(0);
        DataSourceChosen();
        return;
    }
    const QSignalBlocker block(m_names);
    m_names->clear();
    // With m_window null, DataSourceChosen empties both lists and disables Select row.
    DataSourceChosen();
}

engine::Dataset *TFToolBarcodeSel::ChosenDataset() const
{
    // The sources are fetched again on each call, so the dataset is looked up by its current name
    // in the combo. With duplicate names the first match wins; no match gives null.
    if (!m_window || !DataSourcesOf)
        return nullptr;
    const std::string name = m_names->currentText().toStdString();
    for (const core::DbInfoSource &source : DataSourcesOf(*m_window))
        if (source.name == name)
            return source.dataset;
    return nullptr;
}

void TFToolBarcodeSel::DataSourceChosen()
{
    std::vector<std::string> names;
    // Field names are taken in the dataset's field order.
    if (engine::Dataset *dataset = ChosenDataset())
        for (int i = 0; i < dataset->FieldCount(); ++i)
            names.push_back(dataset->FieldAt(i).FieldName());
    m_keys.Reset(std::move(names));
    FillFieldLists();
    m_selectRow->setEnabled(FindGrid() != nullptr);
}

TDBGridPlus *TFToolBarcodeSel::FindGrid() const
{
    engine::Dataset *dataset = ChosenDataset();
    // A non-null dataset implies m_window is set, so searching its children below is valid.
    if (!dataset)
        return nullptr;
    // Returns the first grid among the window's descendants whose dataset is the same object as
    // the chosen one.
    for (TDBGridPlus *grid : m_window->findChildren<TDBGridPlus *>())
        if (grid->Dataset() == dataset)
            return grid;
    return nullptr;
}

void TFToolBarcodeSel::FillFieldLists()
{
    // The field list gets row 0 selected, and the search order gets no selection.
    FillListBox(*m_fields, m_keys.Fields(), 0);
    FillListBox(*m_order, m_keys.Keys(), -1);
}

void TFToolBarcodeSel::ToggleGridRow()
{
    TDBGridPlus *grid = FindGrid();
    if (!grid || !grid->currentIndex().isValid())
        return;
    // Toggles the whole current row, so a second click deselects it. Without a current index,
    // nothing happens.
    grid->selectionModel()->select(grid->currentIndex(),
                                   QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// ---- Scanned codes ----

void TFToolBarcodeSel::Log(const QString &line)
{
    m_log->appendPlainText(line);
}

void TFToolBarcodeSel::Refuse(const QString &reason)
{
    // Indented by two spaces beneath the code line that HandleBarCode logged just before it.
    Log(QStringLiteral("  ") + Tr("Refused: %1").arg(reason));
}

QStringList TFToolBarcodeSel::LoggedLines() const
{
    // An empty editor gives "" and so a single empty piece after the split; clearing it makes an
    // empty log yield no lines.
    QStringList lines = m_log->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() == 1 && lines.front().isEmpty())
        lines.clear();
    return lines;
}

void TFToolBarcodeSel::HandleBarCode(const std::string &code)
{
    // Codes arriving while the scanner box is unchecked are dropped without being logged.
    if (!m_scan->isChecked())
        return;
    const QString shown = Q(core::BarCodeLogText(code));
    Log(shown);
    // Logged and kept for SaveLog even when no key, dataset or active dataset lets the code be
    // applied.
    m_codes << shown;
    engine::Dataset *dataset = ChosenDataset();
    if (m_keys.Keys().empty() || !dataset || !dataset->Active())
        return;
    bool placed = false;
    try {
        placed = ApplyCode(*dataset, code);
    } catch (const core::Abort &) {
        // core::Abort comes from a failed Locate and ends quietly, without a Refused line. Other
        // exceptions, including a failing Coerce, are logged as Refused.
        return;
    } catch (const std::exception &e) {
        Refuse(Q(e.what()));
        return;
    }
    if (!placed)
        return;
    // Uses Select rather than Toggle, so scanning the same row twice leaves it selected, unlike
    // the Select row button.
    if (m_autoRow->isChecked())
        if (TDBGridPlus *grid = FindGrid(); grid && grid->currentIndex().isValid())
            grid->selectionModel()->select(grid->currentIndex(),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (m_autoWindow->isChecked())
        BringChosenWindowForward();
}

// Returns true when the code was written into the edited record or a matching record was located.
// Refusals are logged here and return false.
bool TFToolBarcodeSel::ApplyCode(engine::Dataset &dataset, const std::string &code)
{
    std::vector<engine::Field *> fields;
    std::vector<core::BarCodeKeyField> keys;
    for (const std::string &name : m_keys.Keys()) {
        engine::Field *field = dataset.FindField(name);
        // One key field missing from the dataset refuses the whole code.
        if (!field) {
            Refuse(Tr("The field %1 is no longer in the dataset.").arg(Q(name)));
            return false;
        }
        fields.push_back(field);
        keys.push_back({name, field->Size()});
    }
    // Field sizes guide the split into one piece per key field, in the key order. The dataset's
    // code page is also passed; pieces[i] belongs to fields[i].
    const core::BarCodeSplit split = core::SplitBarCode(code, keys, core::DatasetCodePage(dataset));
    if (!split.Ok()) {
        Refuse(Tr(core::BarCodeFaultText(split.fault)));
        return false;
    }
    const engine::DatasetState state = dataset.State();
    // Only when a record is being edited or inserted is the code written into it; in any other
    // state the dataset is searched instead.
    if (state == engine::DatasetState::Edit || state == engine::DatasetState::Insert) {
        // Every value is converted before any is written: a code is never written in half.
        std::vector<engine::Value> values;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i]->CanModify()) {
                Refuse(Tr("The field %1 cannot be written.").arg(Q(fields[i]->FieldName())));
                return false;
            }
            // A Coerce failure propagates to HandleBarCode before any SetValue runs.
            values.push_back(fields[i]->Coerce(engine::Value::Str(split.pieces[i])));
        }
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i]->SetValue(std::move(values[i]));
        return true;
    }
    std::vector<engine::Value> values;
    for (const std::string &piece : split.pieces)
        values.push_back(engine::Value::Str(piece));
    engine::LocateOptions options;
    // With Whole words unchecked, partialKey is set for the search.
    options.caseInsensitive = true;
    options.partialKey = !m_wholeWords->isChecked();
    bool found = false;
    try {
        found = dataset.Locate(core::BarCodeKeyList(keys), values, options);
    } catch (const std::exception &) {
        throw core::Abort(); // a key that the dataset cannot compare ends the handling
    }
    if (!found)
        Log(QStringLiteral("  ") + Tr("Not found."));
    return found;
}

void TFToolBarcodeSel::BringChosenWindowForward()
{
    if (!m_window)
        return;
    // For an MDI child, its top-level window is activated and the subwindow made active in its
    // area. Any other window is activated directly; focus is then moved to it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget())) {
        sub->window()->activateWindow();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        m_window->activateWindow();
    }
    m_window->setFocus();
}

void TFToolBarcodeSel::SaveLog()
{
    // With no codes, no dialog is shown. A cancelled dialog writes nothing.
    if (m_codes.isEmpty())
        return;
    core::FileChoice choice;
    choice.defaultExt = "csv";
    choice.filter = Tr(kLogFilter).toStdString();
    const std::optional<std::string> path = m_interaction.ChooseSaveFile(choice);
    if (!path)
        return;
    // A header line, then one line per code with CRLF endings; two codes give three lines.
    // Refusals and "Not found." lines are not saved.
    std::string text = "Barcodes\r\n";
    for (const QString &code : m_codes)
        text += code.toStdString() + "\r\n";
    try {
        engine::WriteFileAtomically(*path, text);
    } catch (const std::exception &e) {
        // Any write failure is rethrown as core::Error with the same message.
        throw core::Error(e.what());
    }
}

// ---- Options and settings ----

void TFToolBarcodeSel::SetOptionsShown(bool shown)
{
    m_optionsShown = shown;
    // setChecked re-emits toggled and so calls back here. The inequality check lets that second
    // call find the button already in step and go no further.
    if (m_optionsButton->isChecked() != shown)
        m_optionsButton->setChecked(shown);
    LayOut();
}

void TFToolBarcodeSel::LayOut()
{
    m_options->setVisible(m_optionsShown);
    m_options->setEnabled(m_optionsShown);
    // Borrows the arrow buttons' icons: left while the panel is shown, right while it is hidden.
    m_optionsButton->setIcon((m_optionsShown ? m_left : m_right)->icon());
    const int width = m_optionsShown ? kWidthWithOptions : kWidthWithoutOptions;
    ClientArea()->setFixedWidth(width);
    // Fixing both widths makes the window grow or shrink with the options panel.
    setFixedWidth(width);
}

void TFToolBarcodeSel::RefreshPortList()
{
    QComboBox &ports = *m_portCombos[0];
    // The text, typed or chosen, is kept across the refill; an editable combo keeps it even when
    // the name is no longer listed.
    const QString typed = ports.currentText();
    const QSignalBlocker block(&ports);
    ports.clear();
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.systemLocation();
    names.sort();
    ports.addItems(names);
    ports.setCurrentText(typed);
}

core::BarCodeSettings TFToolBarcodeSel::SettingsShown() const
{
    core::BarCodeSettings s;
    // A typed name that is not in the list gives index -1, stored as 0; portName keeps the actual
    // text. For example, a typed name not listed stores port 0 and that name.
    s.port = std::max(m_portCombos[0]->currentIndex(), 0);
    s.portName = m_portCombos[0]->currentText().toStdString();
    s.baudRate = m_portCombos[1]->currentIndex();
    s.dataBits = m_portCombos[2]->currentIndex();
    s.stopBits = m_portCombos[3]->currentIndex();
    s.parity = m_portCombos[4]->currentIndex();
    s.flowControl = m_portCombos[5]->currentIndex();
    s.scannerInUse = m_scan->isChecked();
    s.wholeWordsOnly = m_wholeWords->isChecked();
    s.autoSelectDataset = m_autoWindow->isChecked();
    s.autoSelectRow = m_autoRow->isChecked();
    return s;
}

void TFToolBarcodeSel::ShowSettings(const core::BarCodeSettings &s)
{
    QComboBox &ports = *m_portCombos[0];
    // A stored name takes precedence over the index. The index is used only when it is below the
    // item count; otherwise the port field is left as it is.
    if (!s.portName.empty())
        ports.setCurrentText(Q(s.portName));
    else if (s.port < ports.count())
        ports.setCurrentIndex(s.port);
    m_portCombos[1]->setCurrentIndex(s.baudRate);
    m_portCombos[2]->setCurrentIndex(s.dataBits);
    m_portCombos[3]->setCurrentIndex(s.stopBits);
    m_portCombos[4]->setCurrentIndex(s.parity);
    m_portCombos[5]->setCurrentIndex(s.flowControl);
    // setChecked does not emit clicked, so no reconnect happens here; LoadSettings calls
    // ScannerUseClicked itself.
    m_scan->setChecked(s.scannerInUse);
    m_wholeWords->setChecked(s.wholeWordsOnly);
    m_autoWindow->setChecked(s.autoSelectDataset);
    m_autoRow->setChecked(s.autoSelectRow);
}

void TFToolBarcodeSel::LoadSettings()
{
    const std::string file = core::BarCodeSettingsFile();
    const QString shortName = QFileInfo(Q(file)).fileName();
    // The file's short name replaces "%s" in the translated text. The same message is used for a
    // read failure, a missing file and bad contents.
    const QString badFile = Tr("%s file bad position!").replace(QStringLiteral("%s"), shortName);
    bool exists = false;
    try {
        // A false result is taken as a missing file.
        exists = m_store.LoadFromFile(file, false);
    } catch (const std::exception &) {
        m_interaction.ShowError(badFile.toStdString());
        return;
    }
    if (!exists) {
        m_interaction.ShowError(badFile.toStdString());
        // A missing file is recreated from the controls as they are, and the port group is enabled
        // to match the checkbox. No port is opened in this case.
        RunGuarded(m_interaction, [this] { SaveSettings(); });
        m_portGroup->setEnabled(m_scan->isChecked());
        return;
    }
    try {
        RefreshPortList();
        ShowSettings(core::ReadBarCodeSettings(m_store));
    } catch (const std::exception &) {
        m_interaction.ShowError(badFile.toStdString());
        return;
    }
    // Opening the port with the loaded settings may throw, which RunGuarded handles.
    RunGuarded(m_interaction, [this] { ScannerUseClicked(); });
}

void TFToolBarcodeSel::SaveSettings()
{
    const std::string file = core::BarCodeSettingsFile();
    // The shown settings are written into the store first, so a failed save leaves the store ahead
    // of the file.
    core::WriteBarCodeSettings(m_store, SettingsShown());
    if (!m_store.SaveToFile(file, false))
        throw core::Error(Tr("%s file saving is unsuccessful!")
                              .replace(QStringLiteral("%s"), QFileInfo(Q(file)).fileName())
                              .toStdString());
}

void TFToolBarcodeSel::ScannerUseClicked()
{
    const bool inUse = m_scan->isChecked();
    m_portGroup->setEnabled(inUse);
    for (QComboBox *combo : m_portCombos)
        combo->setEnabled(inUse);
    // Callers wrap this in RunGuarded, because Reconnect can throw from Open.
    Reconnect();
}

void TFToolBarcodeSel::Reconnect()
{
    // Always closes first, so new settings apply to a fresh opening; with the box unchecked the
    // port stays closed. Open also drops any unfinished scan.
    m_scanner->Close();
    if (!m_scan->isChecked())
        return;
    ApplyPortSettings();
    m_scanner->Open();
}

void TFToolBarcodeSel::ApplyPortSettings()
{
    const core::BarCodeSettings s = SettingsShown();
    QSerialPort &port = m_scanner->Port();
    port.setPortName(Q(s.portName));
    // A rate of 0 or less from BaudRateOfIndex leaves the port's current rate.
    if (const int rate = core::BaudRateOfIndex(s.baudRate); rate > 0)
        port.setBaudRate(rate);
    // Relies on the data-bit values being consecutive from Data5: index 0 gives Data5 and index 3
    // gives Data8.
    port.setDataBits(static_cast<QSerialPort::DataBits>(QSerialPort::Data5 + s.dataBits));
    const QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                           QSerialPort::TwoStop};
    port.setStopBits(stops[s.stopBits]);
    const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                            QSerialPort::EvenParity, QSerialPort::MarkParity,
                                            QSerialPort::SpaceParity};
    port.setParity(parities[s.parity]);
    // "Custom" keeps no flow control, as the scanner is set up.
    const QSerialPort::FlowControl flows[] = {
        QSerialPort::HardwareControl, QSerialPort::SoftwareControl, QSerialPort::NoFlowControl,
        QSerialPort::NoFlowControl};
    // TBarCodeScaner::Open leaves RTS alone only for HardwareControl, which is entry 0 here.
    port.setFlowControl(flows[s.flowControl]);
}

// ---- Wiring ----

void InstallBarcodeSelector(TFAlt_MainForm &mainForm, TFToolBarcodeSel &selector)
{
    mainForm.SetToolWindow(TFAlt_MainForm::Barcode, &selector);
    // The lambda holds mainForm by reference, so the main form must outlive any call to these
    // hooks. The returned list is the tracker's own.
    selector.RecentWindows = [&mainForm]() -> const core::RecentWindowList & {
        return mainForm.Tracker().RecentWindows();
    };
    // Only project windows offer sources: two, named by side, source then destination. Any other
    // window offers none, and FindDataSources skips it.
    selector.DataSourcesOf = [](QWidget &window) {
        std::vector<core::DbInfoSource> sources;
        if (auto *project = qobject_cast<TFInh_Torzs *>(&window)) {
            sources.push_back(
                {TFInh_Torzs::DescriptorName(TFInh_Torzs::Side::Source), project->SourceDataset()});
            sources.push_back({TFInh_Torzs::DescriptorName(TFInh_Torzs::Side::Destination),
                               project->DestinationDataset()});
        }
        return sources;
    };
    // Invoking the menu action refreshes the selector's data sources.
    QObject::connect(mainForm.Action(QStringLiteral("Act_ToolBarcode")), &QAction::triggered,
                     &selector, [&selector] { selector.FindDataSources(); });
}

} // namespace vellum::gui
