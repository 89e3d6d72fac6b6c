// The commands of the SDF Creator window: the schema file, the layout edits, moving in the
// dataset, the copy into the schema dataset with its progress and stop, the exports and the
// schema saved.
#include "core/error.h"
#include "gui/data_module.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/guarded.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/projects/sdf_ruler.h"
#include "gui/projects/torzs_sdf_creator.h"

#include "core/datasources/data_source_keys.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <climits>

namespace vellum::gui {

namespace {

// Pairs of description and pattern separated by '|', passed as the filter of the open dialog for a
// schema file.
constexpr const char *kFileFilter =
    "Comma separated text file(*.csv)|*.csv|Text file (*.txt)|*.txt|All files (*.*)|*.*";

// The commands that move in or read the fixed-width dataset.
const char *const kDataSetCommands[] = {"DataSetFirst", "DataSetPrior", "DataSetNext",
                                        "DataSetLast", "DataSetRefresh"};
// The export commands and the grid frame commands they run.
const std::pair<const char *, const char *> kExports[] = {{"Act_DSUExportClipB", "MGrExportClipB"},
                                                          {"Act_DSUExportCSV", "MGrExportCSV"},
                                                          {"Act_DSUExportXLS", "MGrExportXLS"},
                                                          {"Act_DSUExportXML", "MGrExportXML"}};

} // namespace

// Each command is made by AddCommand under a name, and UpdateCommands later finds it by that name,
// so a renamed command here must be renamed there too.
void TFTorzsSDFCreator::CreateCommands()
{
    QStyle *st = style();
    // Adds the action to the database toolbar and shows its button as an icon only; it returns the
    // action so that setIcon can follow the call.
    auto toolBar = [this](QAction *action) {
        DatabaseToolBar()->addAction(action);
        if (auto *button = qobject_cast<QToolButton *>(DatabaseToolBar()->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return action;
    };

    // "Source file" and "Save schema file..." beside "Source database" in the File menu.
    QMenu *file = TorzsMenu()->findChild<QMenu *>(QStringLiteral("MenuTorzsFile"));
    QAction *fileSource = AddCommand("Act_FileSource", QStringLiteral("Source file"), nullptr,
                                     [this] { ChooseSchemaFile(); });
    fileSource->setIcon(st->standardIcon(QStyle::SP_FileDialogStart));
    QAction *saveSchema = AddCommand("Act_SaveSchema", QStringLiteral("Save schema file..."),
                                     nullptr, [this] { SaveSchemaFile(); });
    saveSchema->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    if (file) {
        // Inserting before ActDestDB places both commands ahead of the destination database
        // command; when the File menu is not found, only the toolbar gets them.
        file->insertAction(ActDestDB(), fileSource);
        file->insertAction(ActDestDB(), saveSchema);
    }
    DatabaseToolBar()->insertAction(ActDestDB(), fileSource);
    DatabaseToolBar()->insertAction(ActDestDB(), saveSchema);

    DatabaseToolBar()->addSeparator();
    QMenu *view = TorzsMenu()->addMenu(QStringLiteral("DS View"));
    view->setObjectName(QStringLiteral("Act_DSView"));
    // Turns a Dataset step such as Next into a command body that does nothing while the SDF
    // dataset is closed.
    auto move = [this](void (engine::Dataset::*step)()) {
        return [this, step] {
            if (m_project.DataSet().Active())
                (m_project.DataSet().*step)();
        };
    };
    toolBar(
        AddCommand("DataSetFirst", QStringLiteral("&First"), view, move(&engine::Dataset::First)))
        ->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    toolBar(
        AddCommand("DataSetPrior", QStringLiteral("&Prior"), view, move(&engine::Dataset::Prior)))
        ->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    toolBar(AddCommand("DataSetNext", QStringLiteral("&Next"), view, move(&engine::Dataset::Next)))
        ->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    toolBar(AddCommand("DataSetLast", QStringLiteral("&Last"), view, move(&engine::Dataset::Last)))
        ->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    // Refresh reloads only when the second tab page is current; on any other page it does nothing.
    toolBar(AddCommand("DataSetRefresh", QStringLiteral("Refresh"), view, [this] {
        if (TSFotorzs()->currentIndex() == 1)
            ShowDataSet();
    }))->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    view->addSeparator();
    DatabaseToolBar()->addSeparator();
    toolBar(AddCommand("Act_CopyToSchemaDS", QStringLiteral("Copy To Schema Dataset"), view,
                       [this] { CopyToSchemaDataset(); }))
        ->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    toolBar(AddCommand("Act_StopCopy", QStringLiteral("Stop copying"), view, [this] {
        StopCopy();
    }))->setIcon(st->standardIcon(QStyle::SP_MediaStop));
    view->addSeparator();
    QMenu *exports = view->addMenu(QStringLiteral("Export records"));
    exports->setObjectName(QStringLiteral("Act_DSUExportRec"));
    const QString captions[] = {
        QStringLiteral("Export to clipboard"), QStringLiteral("Export to .csv file"),
        QStringLiteral("Export to Excel file"), QStringLiteral("Export to XML file")};
    // The captions array is indexed in the same order as kExports, so the two must keep the same
    // length and order; each command triggers the grid frame's command of the paired name, and
    // does nothing if the frame has none.
    for (std::size_t i = 0; i < std::size(kExports); ++i) {
        const char *frameCommand = kExports[i].second;
        AddCommand(kExports[i].first, captions[i], exports, [this, frameCommand] {
            if (QAction *a = m_frame->Command(QString::fromLatin1(frameCommand)))
                a->trigger();
        });
    }
}

// Uses the window's focus widget, which is the last focused control even when the window is not
// active; with no focus widget the grid counts as inactive.
bool TFTorzsSDFCreator::GridIsActive() const
{
    // The control that has or last had the focus in the main window.
    const QWidget *focus = window()->focusWidget();
    const QWidget *grid = m_frame->MyDBSearchGrid();
    return focus && (focus == grid || grid->isAncestorOf(focus));
}

void TFTorzsSDFCreator::UpdateCommands()
{
    // The Command lookups below are used without a null check, so they wait until the status bar
    // and the stop command exist.
    if (!m_status || !Command(QStringLiteral("Act_StopCopy")))
        return; // still being built
    // While a copy runs, every command here is disabled except Stop and Save schema. For example,
    // with the dataset open, a source table chosen and no copy, navigation and Copy are enabled,
    // Stop is disabled, and exports also need the grid to have focus.
    const bool open = m_project.DataSet().Active();
    for (const char *name : kDataSetCommands)
        Command(QString::fromLatin1(name))->setEnabled(open && !m_copying);
    const bool hasTable = Source().Kind() != core::SourceKind::None;
    Command(QStringLiteral("Act_CopyToSchemaDS"))->setEnabled(open && hasTable && !m_copying);
    Command(QStringLiteral("Act_StopCopy"))->setEnabled(m_copying);
    // Save schema depends only on the layout having items, so it stays usable during a copy.
    Command(QStringLiteral("Act_SaveSchema"))->setEnabled(!m_project.Layout().empty());
    Command(QStringLiteral("Act_FileSource"))->setEnabled(!m_copying);
    const bool exports = open && GridIsActive() && !m_copying;
    for (const auto &[name, frameCommand] : kExports)
        Command(QString::fromLatin1(name))->setEnabled(exports);
}

// ---- schema -------------------------------------------------------------------------------

void TFTorzsSDFCreator::ChooseSchemaFile()
{
    core::FileChoice choice;
    choice.title = "Source file";
    choice.defaultExt = "csv";
    choice.filter = kFileFilter;
    // On cancel the chooser returns no path and nothing below runs, so the database source stays.
    const auto path = MainForm().Interaction().ChooseOpenFile(choice);
    if (!path)
        return;
    // The schema is a file from now on: the database source goes.
    SideClosing(Side::Source);
    emit DataSetsClosing();
    // The database section is erased from the project holder before Source reloads from it, so the
    // source no longer reads the old database settings.
    ProjectHolder.EraseSection(core::kDbSource);
    Source().Load(ProjectHolder, core::kDbSource, DataModule().Secrets(), MainForm().Interaction());
    // Marks the project as changed, since its source settings were replaced.
    Modified = true;
    // Show is declared before the load, so its destructor redraws the source grid and the layout
    // both when LoadSchemaFile returns and when it throws.
    struct Show {
        TFTorzsSDFCreator &window;
        std::string path;
        ~Show()
        {
            // Also after a broken line: the lines read before it stay in the layout.
            window.ShowSchemaFileSource(path);
            window.ShowLayout();
        }
    } show{*this, *path};
    m_project.LoadSchemaFile(*path);
}

void TFTorzsSDFCreator::SaveSchemaFile()
{
    core::FileChoice choice;
    choice.title = "Save schema file";
    choice.defaultExt = "txt";
    choice.filter = "Text file (*.txt)|*.txt|All files (*.*)|*.*";
    if (const auto path = MainForm().Interaction().ChooseSaveFile(choice)) {
        m_project.SaveSchemaFile(*path);
        // The status bar shows the path only after SaveSchemaFile returns; if it throws, the text
        // stays as it was.
        m_status->SetMainText(QString::fromStdString(*path));
    }
}

// ---- layout -------------------------------------------------------------------------------

void TFTorzsSDFCreator::AddLayoutItem()
{
    // The model decides whether the text is accepted; on rejection the edit keeps its text so the
    // user can correct it.
    if (!m_project.AddLayoutItem(m_layoutEdit->text().toStdString()))
        return;
    m_layoutEdit->clear();
    LayoutChanged();
}

void TFTorzsSDFCreator::DeleteLayoutItem()
{
    const int row = m_layoutList->currentRow();
    // currentRow is -1 when no row is selected, and then nothing is deleted.
    if (row < 0)
        return;
    m_project.DeleteLayoutItem(static_cast<std::size_t>(row));
    LayoutChanged();
}

void TFTorzsSDFCreator::ClearLayout()
{
    // With an empty layout, the edit keeps its text and nothing is redrawn.
    if (m_project.Layout().empty())
        return;
    m_project.ClearLayout();
    m_layoutEdit->clear();
    LayoutChanged();
}

void TFTorzsSDFCreator::ChooseLayoutItem(int row)
{
    if (row < 0 || row >= m_layoutList->count())
        return;
    // The item goes into the edit, ready to be changed and added again.
    const QString text = m_layoutList->item(row)->text();
    m_layoutEdit->setText(text);
    // AddLayoutItem clears the edit when the model accepts the text and redraws the layout, so the
    // row and the text are set again afterwards.
    AddLayoutItem();
    m_layoutList->setCurrentRow(row);
    m_layoutEdit->setText(text);
    m_layoutEdit->setFocus();
    m_layoutEdit->selectAll();
    m_ruler->SetSelected(row);
}

// ---- copy ---------------------------------------------------------------------------------

std::int64_t TFTorzsSDFCreator::CopyToSchemaDataset()
{
    // Progress updates can let a second Copy command run during a copy; it returns 0 without
    // starting another.
    if (m_copying)
        return 0;
    // Both preconditions throw core::Error with the message shown to the user, before any state
    // changes.
    if (Source().Kind() == core::SourceKind::None)
        throw core::Error("Choose the table to copy into with \"Source database\" first");
    if (!m_project.DataSet().Active())
        throw core::Error("The SDF file is not open: show it on the \"Dataset view\" page");
    // Opens the project's table when its dataset is not open yet, so SourceDataset can be
    // dereferenced below.
    if (!SourceDataset())
        Source().Open();
    core::Interaction &ui = MainForm().Interaction();
    core::SdfProject::OfferEmpty(Source(), ui);

    // The pages stay as they are while the walk runs; the stop command stays usable.
    m_copying = true;
    // The tab is disabled and m_copying is set before UpdateCommands, so that update disables
    // everything but Stop.
    TSFotorzs()->setEnabled(false);
    UpdateCommands();
    // Finish's destructor runs on return and on an exception from the copy: it resets the flags,
    // removes the progress callback that captures this, and clears the bar.
    struct Finish {
        TFTorzsSDFCreator &window;
        ~Finish()
        {
            window.m_copying = false;
            window.m_project.OnProgress = nullptr;
            window.TSFotorzs()->setEnabled(true);
            window.m_status->SetMainText({});
            window.m_status->SetProgressPosition(0);
            window.UpdateCommands();
        }
    } finish{*this};
    QString caption = Command(QStringLiteral("Act_CopyToSchemaDS"))->text();
    // Removes any '&' mnemonic marker so the status bar shows the plain caption.
    caption.remove(QLatin1Char('&'));
    m_status->SetMainText(caption);
    const std::int64_t count = m_project.DataSet().RecordCount();
    // The bar takes an int, so the maximum is capped at INT_MAX; positions are capped the same way
    // below.
    m_status->SetProgressMax(static_cast<int>(std::min<std::int64_t>(count, INT_MAX)));
    m_status->SetProgressPosition(0);
    // The bar moves in about 200 steps; each step lets pending events (a stop) run.
    const std::int64_t step = std::max<std::int64_t>(1, count / 200);
    m_project.OnProgress = [this, step](std::int64_t position, std::int64_t total) {
        // position == total makes the last update happen when total is not a multiple of step;
        // with 1,001 records and step 5, record 1,001 is still shown.
        if (position % step == 0 || position == total)
            m_status->SetProgressPosition(
                static_cast<int>(std::min<std::int64_t>(position, INT_MAX)));
    };
    // Returns the count that CopyToDataset gives; Finish then runs after this call.
    return m_project.CopyToDataset(*SourceDataset(), ui);
}

void TFTorzsSDFCreator::StopCopy()
{
    // A Stop outside a copy does nothing; during a copy it reaches here through the events run at
    // progress updates.
    if (m_copying)
        m_project.Stop();
}

} // namespace vellum::gui
