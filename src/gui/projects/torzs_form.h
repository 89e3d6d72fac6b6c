// TFInh_Torzs: the base of the project windows. Every project has a source and a destination
// data source, each described by a descriptor of the project ("DbSource", "DbDest"), shown in
// a property grid, opened into a dataset, and offered as a list of fields from which the user
// picks key fields. The project classes add their own pages on top.
#pragma once

#include "core/datasources/data_source.h"
#include "gui/mdi_child_form.h"

#include <functional>
#include <string>

class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolBar;
class QGroupBox;

namespace vellum::gui {

class TFDM_Compo;
class TPanelChanger;

class TFInh_Torzs : public TFInh_MDIChildForm {
    Q_OBJECT
public:
    enum class Side { Source, Destination };

    TFInh_Torzs(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule, const QString &caption);
    ~TFInh_Torzs() override;

    int LoadProject(const std::string &fileName) override;
    // LoadProject, then the properties shown and the datasets opened once more: for classes
    // whose field grids need the open datasets, which the base's load opens after showing.
    int LoadProjectAndFillFields(const std::string &fileName);
    // Stores the key field choices of the open sides, then saves.
    int SaveProject() override;
    int ShowProperties() override;
    int OpenDataSets() override;

    // "Source database" / "Destination database": the data source dialog on the side's
    // descriptor; true when the user confirmed it and the side was opened again.
    bool ChooseDataSource(Side side);
    // "Refresh properties".
    void RefreshProperties();

    // True when that tab is showing; otherwise shows it and gives false, so that a command
    // bound to a page first only brings its page forward.
    bool RequireTab(int tabIndex);

    void FillPropertyGrid(Side side);
    // Connects and configures the side's dataset from its descriptor (nothing for a
    // descriptor without a type).
    void BindDataSource(Side side);
    // Opens the side's dataset afresh and refills its key field list.
    void ReopenSide(Side side);
    void StoreKeyFields(QListWidget *list);
    void RestoreKeyFields(QListWidget *list);

    core::DataSource &Source() { return m_source; }
    core::DataSource &Destination() { return m_dest; }
    // The side's dataset while it is open; nullptr otherwise ("the data link").
    engine::Dataset *SourceDataset() const;
    engine::Dataset *DestinationDataset() const;

    QTableWidget *StrGrSdb() const { return m_grids[0]; }
    QTableWidget *StrGrDdb() const { return m_grids[1]; }
    QListWidget *LBoxSdbFields() const { return m_keyLists[0]; }
    QListWidget *LBoxDdbFields() const { return m_keyLists[1]; }
    QTabBar *TSFotorzs() const { return m_tabs; }
    TPanelChanger *PChanger_Fotorzs() const { return m_changer; }
    QAction *ActSourceDB() const { return m_actSource; }
    QAction *ActDestDB() const { return m_actDest; }
    QAction *ActRefreshProps() const { return m_actRefresh; }
    QMenuBar *TorzsMenu() const { return m_menuBar; }
    QToolBar *DatabaseToolBar() const { return m_toolBar; }

    // A command of the window by its name ("Act_SourceDB", "DataSetFirst", ...).
    QAction *Command(const QString &name) const;

    // The descriptor name of a side ("DbSource", "DbDest").
    static std::string DescriptorName(Side side);

    // Scratch lines for the project classes (separator NUL).
    core::TStringHolder SHPasteFields;

signals:
    // A dataset of the window is about to be closed or replaced: windows that show it (the
    // database info tool window) let go of it.
    void DataSetsClosing();

public:
protected:
    TFDM_Compo &DataModule() const { return m_dm; }
    // The page shown by the second tab; empty in the base, which hides that tab until a
    // project class puts something on it and calls ShowOtherPage.
    QWidget *OtherPage() const { return m_otherPage; }
    void ShowOtherPage(bool shown);
    // Adds a page with its tab at the end.
    int AddPage(const QString &objectName, const QString &caption, QWidget *page);
    // The captions of the tabs from the project class's UI text table, set when the window is
    // first shown (missing lines keep their captions).
    virtual std::vector<std::string> TabCaptions() const { return {}; }
    // A command of the window: its action, named, with the caption (without "&") as status tip,
    // run under the application's error handler, added to the menu when one is given.
    QAction *AddCommand(const char *name, const QString &caption, QMenu *menu,
                        const std::function<void()> &run);
    // Hides the destination half of the data source page and its command.
    void HideDestination();
    QGroupBox *SourceBox() const { return m_boxes[0]; }
    QGroupBox *DestinationBox() const { return m_boxes[1]; }
    // Runs after "Source database" or "Destination database" was confirmed and opened.
    virtual void DataSourceChosen(Side) {}
    // Runs before the side's dataset is closed or replaced: views let go of it.
    virtual void SideClosing(Side) {}
    void showEvent(QShowEvent *event) override;

private:
    QWidget *CreateDataSourcePage();
    QWidget *CreateSideBox(Side side, QWidget *parent);
    void ShowTab(int index);
    void LoadTabCaptions();
    void ShowGridHint(QTableWidget *grid, int row, int column);
    core::DataSource &DataSourceOf(Side side) { return side == Side::Source ? m_source : m_dest; }
    int Index(Side side) const { return side == Side::Source ? 0 : 1; }

    TFDM_Compo &m_dm;
    core::DataSource m_source;
    core::DataSource m_dest;
    QMenuBar *m_menuBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    TPanelChanger *m_changer = nullptr;
    QWidget *m_otherPage = nullptr;
    QSplitter *m_sidesSplitter = nullptr;
    QGroupBox *m_boxes[2] = {};
    QTableWidget *m_grids[2] = {};
    QListWidget *m_keyLists[2] = {};
    QAction *m_actSource = nullptr;
    QAction *m_actDest = nullptr;
    QAction *m_actRefresh = nullptr;
    bool m_activated = false;
};

} // namespace vellum::gui
