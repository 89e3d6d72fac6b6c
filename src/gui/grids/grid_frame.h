// The grid frames' common part: a grid with a status bar above it (record count, dataset
// state, messages) and the popup menu of dataset commands (insert, delete, edit, go to
// record, find, sort, print, import, export, refresh), and the mouse wheel that moves the
// record. TFR_GridPlus and TFR_LxGrid put their own grid in it.
#pragma once

#include "core/interaction.h"
#include "engine/dataset.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

class QAction;
class QMenu;
class QPushButton;

namespace vellum::gui {

class TDBGridPlus;
class TLxStatusBar;

class TFR_GridFrame : public QWidget {
    Q_OBJECT
public:
    // The dataset kinds of the sort commands: delimited text, table, query.
    static int DatasetTypeNumber(const engine::Dataset &dataset);
    // The name of a dataset state as the status bar shows it ("Browse", ...).
    static QString StateText(engine::DatasetState state);

    ~TFR_GridFrame() override;

    TDBGridPlus *Grid() const { return m_grid; }
    TLxStatusBar *MainStatusBar() const { return m_mainStatus; }
    QMenu *Popup() const { return m_popup; }
    // Shown while an import or export runs; a click stops it between records.
    QPushButton *StopButton() const { return m_stopButton; }
    // A popup command by its name ("MGrFelvet", "MGrExportCSV", ...); nullptr when none.
    QAction *Command(const QString &name) const;

    // Where questions, messages and file choices go (not owned).
    void SetInteraction(core::Interaction *interaction) { m_interaction = interaction; }

    // The dataset the frame shows (not owned; nullptr detaches).
    virtual void SetDataset(engine::Dataset *dataset);
    engine::Dataset *Dataset() const;

    bool GridReadonly() const { return m_gridReadonly; }
    virtual void SetGridReadonly(bool readOnly);

    // Panel 0: "Records: N" when dataset is the grid's dataset.
    void ShowRecordCount(const engine::Dataset *dataset);
    // Panel 1: the name of the dataset's state (nothing without dataset).
    void ShowDataSetState();
    // Reads the grid's columns from the fields again: visibility, read-only by the field's
    // tag, 64 pixels wide for delimited text.
    void RebuildColumns();
    // Panel 2: messages of imports, exports and the search grid.
    void ShowMessage(const QString &text);
    QString PanelText(int panel) const { return m_panelTexts.value(panel); }

    // The commands whose windows other parts of the program own: each stays disabled, with
    // the reason in its tip, until its owner sets the hook.
    std::function<void(engine::Dataset &)> OnFind;
    std::function<void(engine::Dataset &, int typeNumber)> OnSort;
    std::function<void(engine::Dataset &, const std::string &field, bool descending)> OnSortTable;
    std::function<void()> OnPrint;

protected:
    explicit TFR_GridFrame(QWidget *parent = nullptr);
    // Puts the grid under the status bar(s); called once by the frame's constructor.
    void PlaceGrid(TDBGridPlus *grid, QWidget *searchBar = nullptr);
    // Enables the commands by the dataset's state and the hooks set.
    virtual void UpdateCommands();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QAction *AddCommand(QMenu *menu, const char *name, const QString &caption,
                        void (TFR_GridFrame::*slot)());
    void BuildPopup();
    void FitStripes();
    bool DatasetOpen() const;
    void Run(const std::function<void()> &work);
    // Runs an import or export: progress in panel 2, the grid disabled, Stop shown.
    void RunLong(const std::function<void()> &work);
    std::function<void(const std::string &)> Progress();

    void InsertRecord();
    void DeleteRecord();
    void EditRecord();
    void GotoRecord();
    void Find();
    void Sort();
    void SortAscending();
    void SortDescending();
    void Print();
    void ImportClipboard();
    void ImportCsv();
    void ExportClipboard();
    void ExportCsv();
    void ExportExcel();
    void ExportXml();
    void Refresh();

    TDBGridPlus *m_grid = nullptr;
    TLxStatusBar *m_mainStatus;
    QPushButton *m_stopButton;
    QMenu *m_popup;
    QStringList m_panelTexts{QString(), QString(), QString()};
    core::Interaction *m_interaction = nullptr;
    bool m_gridReadonly = false;
    bool m_textsLoaded = false;
    bool m_busy = false;
    bool m_stopRequested = false;
};

} // namespace vellum::gui
