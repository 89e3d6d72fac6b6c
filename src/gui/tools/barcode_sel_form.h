// TFToolBarcodeSel ("Barcode selector"): works with a barcode scanner on the dataset of the
// window worked in last. Each scanned code is logged, then located in the dataset by the
// chosen key fields (and the grid's row marked) or, while the dataset is being edited, written
// into those fields. A code that cannot be used (control characters, not valid in the table's
// code page, longer than the key fields) is refused with a log line and nothing is written.
// The port settings and the options live in "BarCPort.ini" of the program folder.
#pragma once

#include "core/barcode/bar_code_settings.h"
#include "core/barcode/key_field_order.h"
#include "core/datasources/db_info.h"
#include "core/interaction.h"
#include "core/shell/recent_windows.h"
#include "gui/tool_form.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vellum::gui {

class TBarCodeScaner;
class TDBGridPlus;
class TFAlt_MainForm;

class TFToolBarcodeSel : public TFInh_ToolForm {
    Q_OBJECT
public:
    // The client widths with and without the options panel.
    static constexpr int kWidthWithOptions = 619;
    static constexpr int kWidthWithoutOptions = 355;

    TFToolBarcodeSel(core::Settings &settings, core::Interaction &interaction,
                     QWidget *parent = nullptr);
    ~TFToolBarcodeSel() override;

    // Where the recent window list comes from; activation walks it for data sources.
    std::function<const core::RecentWindowList &()> RecentWindows;
    // The data sources that a window owns, by name; the dataset is null while it is closed.
    std::function<std::vector<core::DbInfoSource>(QWidget &window)> DataSourcesOf;

    // Unless the dataset lock is down: forgets the chosen window and takes the first of the
    // recent windows (most recent first) that owns data sources; their names fill
    // "Datasets:", the first is chosen.
    void FindDataSources();
    // "Datasets:" chose a source (or "Clear"): its fields fill "Fields:", the search order is
    // emptied and the grid showing the source is looked for.
    void DataSourceChosen();
    QWidget *ChosenWindow() const { return m_window; }
    // The chosen source's dataset when the window still exists; nullptr otherwise.
    engine::Dataset *ChosenDataset() const;
    // The first data grid of the chosen window that shows the chosen dataset, or nullptr.
    TDBGridPlus *FindGrid() const;

    // A code from the scanner: logged, then located or written (only while the scanner is in
    // use). Refused codes get a log line of their own.
    void HandleBarCode(const std::string &code);

    // "BarCPort.ini": loading applies the values and reconnects the scanner; a missing file is
    // reported and created with the settings shown. Saving writes the settings shown.
    void LoadSettings();
    void SaveSettings();
    // Closes the port and, while the scanner is in use, opens it with the settings shown.
    void Reconnect();
    core::BarCodeSettings SettingsShown() const;
    void ShowSettings(const core::BarCodeSettings &settings);

    bool OptionsShown() const { return m_optionsShown; }
    void SetOptionsShown(bool shown);

    // The lines of the log, in order.
    QStringList LoggedLines() const;

    TBarCodeScaner &Scanner() const { return *m_scanner; }
    QComboBox *CBDBNames() const { return m_names; }
    QToolButton *BtnDSLock() const { return m_lock; }
    QListWidget *LbFields() const { return m_fields; }
    QListWidget *LbSortOrder() const { return m_order; }
    QToolButton *BtnRight() const { return m_right; }
    QToolButton *BtnLeft() const { return m_left; }
    QToolButton *BtnUp() const { return m_up; }
    QToolButton *BtnDown() const { return m_down; }
    QToolButton *BtnClear() const { return m_clear; }
    QPushButton *BtnAutoSelect() const { return m_selectRow; }
    QPlainTextEdit *MemoBarcodes() const { return m_log; }
    QPushButton *BtnSaveBars() const { return m_saveLog; }
    QPushButton *BtnClearBarsMem() const { return m_clearLog; }
    QToolButton *BtnBarCodeOpt() const { return m_optionsButton; }
    QWidget *OptionsPanel() const { return m_options; }
    QCheckBox *ChBBarcodeScan() const { return m_scan; }
    QGroupBox *PortGroup() const { return m_portGroup; }
    // PortCombo1 .. PortCombo6: port, baud rate, data bits, stop bits, parity, flow control.
    QComboBox *PortCombo(int number) const { return m_portCombos[number - 1]; }
    QCheckBox *ChBWWOnly() const { return m_wholeWords; }
    QCheckBox *ChBAutoSelect() const { return m_autoWindow; }
    QCheckBox *ChBSelectRow() const { return m_autoRow; }
    QPushButton *BtnOK() const { return m_ok; }
    QPushButton *BtnCancel() const { return m_cancel; }
    QPushButton *BtnHelp() const { return m_help; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *CreateOptionsPanel();
    void FillFieldLists();
    void ScannerUseClicked();
    void ToggleGridRow();
    void SaveLog();
    void Log(const QString &line);
    void Refuse(const QString &reason);
    void LayOut();
    void ApplyPortSettings();
    void RefreshPortList();
    // Locates or writes the code; true when the dataset's current record now holds it.
    bool ApplyCode(engine::Dataset &dataset, const std::string &code);
    void BringChosenWindowForward();

    core::Interaction &m_interaction;
    TBarCodeScaner *m_scanner;
    core::KeyFieldOrder m_keys;
    core::TStringHolder m_store; // SaveStringHolder
    QPointer<QWidget> m_window;  // the chosen window, not owned
    bool m_optionsShown = false;
    bool m_settingsLoaded = false;
    QStringList m_codes; // the logged codes, for saving

    QComboBox *m_names;
    QToolButton *m_lock;
    QListWidget *m_fields;
    QListWidget *m_order;
    QToolButton *m_right;
    QToolButton *m_left;
    QToolButton *m_up;
    QToolButton *m_down;
    QToolButton *m_clear;
    QPushButton *m_selectRow;
    QPlainTextEdit *m_log;
    QPushButton *m_saveLog;
    QPushButton *m_clearLog;
    QToolButton *m_optionsButton;
    QWidget *m_options = nullptr;
    QCheckBox *m_scan = nullptr;
    QGroupBox *m_portGroup = nullptr;
    QComboBox *m_portCombos[6] = {};
    QCheckBox *m_wholeWords = nullptr;
    QCheckBox *m_autoWindow = nullptr;
    QCheckBox *m_autoRow = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};

// Wires the selector into the main window: "Barcode selector" shows it, activation finds the
// data sources of the project window worked in last ("DbSource", "DbDest").
void InstallBarcodeSelector(TFAlt_MainForm &mainForm, TFToolBarcodeSel &selector);

} // namespace vellum::gui
