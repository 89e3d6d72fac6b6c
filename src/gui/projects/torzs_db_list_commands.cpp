// The commands of the listing window: moving and editing the records, sorting, filtering and
// the table maintenance, import and export.
#include "core/datasources/dataset_helpers.h"
#include "core/datasources/duplicate_removal.h"
#include "core/datasources/table_maintenance.h"
#include "core/error.h"
#include "core/grids/field_filter.h"
#include "gui/data_module.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/guarded.h"
#include "gui/listing/dupl_rec_form.h"
#include "gui/listing/filter_fields_form.h"
#include "gui/listing/find_fields_form.h"
#include "gui/listing/sort_table_form.h"
#include "gui/main_form.h"
#include "gui/projects/torzs_db_list.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <set>

namespace vellum::gui {

namespace {

// The commands that work on a table file or an SQL table only.
const char *const kTableCommands[] = {"Act_DSSSortAsc",      "Act_DSSSortFlds", "Act_DSSSortDesc",
                                      "Act_DSUPackTbl",      "Act_DSUUndelRec", "Act_DSUReindexTbl",
                                      "Act_DSURemoveIndFlg", "Act_DSURenamTbl", "Act_DSUDeleteTbl"};
// Used as the disabled commands' tooltip reason and as the error that SourceTable throws.
const char *const kTableReason = "Works on tables; the data source is a query or a text file";
// The commands that change records: not while the dataset is read-only.
const char *const kEditCommands[] = {"DataSetInsert", "DataSetEdit", "DataSetDelete",
                                     "DataSetCancel", "DataSetPost"};
// Appended to the tips of the record-changing commands while m_actReadOnly is checked.
const char *const kReadOnlyReason = "The dataset is read-only: switch \"Read only dataset\" off";

} // namespace

// Wraps the base AddCommand. The action stays a direct child of this window, so UpdateCommands
// finds it by name.
QAction *TFTorzsDBList::AddCommand(const char *name, const QString &caption, QMenu *menu,
                                   bool toolBar, const std::function<void()> &run)
{
    QAction *action = TFInh_Torzs::AddCommand(name, caption, menu, run);
    if (toolBar) {
        // Many record commands: their buttons show the icon, the caption is the tip.
        DatabaseToolBar()->addAction(action);
        // widgetForAction can give back a non-button widget or none at all, so the style is set
        // only when the cast succeeds.
        if (auto *button = qobject_cast<QToolButton *>(DatabaseToolBar()->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return action;
}

TDBGridPlus *TFTorzsDBList::Grid() const
{
    return m_frame->MyDBSearchGrid();
}

// Builds the "DS View", "DS Search" and "Utils" menus under the window's menu. Every action is
// named "DataSet…" or "Act_DS…", and those prefixes are what UpdateCommands uses to manage it. It
// also wires the grid frame's find, sort and print hooks, and keeps the commands' enabled state
// tied to focus.
void TFTorzsDBList::CreateCommands()
{
    QStyle *st = style();
    // Throws instead of returning null. The base AddCommand runs every command through RunGuarded,
    // so a closed source turns into a reported error.
    auto dataset = [this]() -> engine::Dataset & {
        engine::Dataset *ds = SourceDataset();
        if (!ds)
            throw core::Error("The data source is not open");
        return *ds;
    };
    // Forwards to the frame's action of the same name; if the frame has no such action, the
    // command does nothing.
    auto frameCommand = [this](const char *name) {
        return [this, name] {
            if (QAction *a = m_frame->Command(QString::fromLatin1(name)))
                a->trigger();
        };
    };

    DatabaseToolBar()->addSeparator();
    QMenu *view = TorzsMenu()->addMenu(QStringLiteral("DS View"));
    view->setObjectName(QStringLiteral("Act_DSView"));
    AddCommand("DataSetFirst", QStringLiteral("&First"), view, true, [dataset] {
        dataset().First();
    })->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    AddCommand("DataSetPrior", QStringLiteral("&Prior"), view, true, [dataset] {
        dataset().Prior();
    })->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    AddCommand("DataSetNext", QStringLiteral("&Next"), view, true, [dataset] {
        dataset().Next();
    })->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    AddCommand("DataSetLast", QStringLiteral("&Last"), view, true, [dataset] {
        dataset().Last();
    })->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    view->addSeparator();
    AddCommand("DataSetInsert", QStringLiteral("&Insert"), view, true, [dataset] {
        dataset().Insert();
    })->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    AddCommand("DataSetEdit", QStringLiteral("&Edit"), view, true, [dataset] {
        dataset().Edit();
    })->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Deleting goes through DeleteRecords, which asks first and handles multi-row selections; the
    // other record commands call the dataset directly.
    AddCommand("DataSetDelete", QStringLiteral("&Delete"), view, true, [this] {
        DeleteRecords();
    })->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    AddCommand("DataSetCancel", QStringLiteral("&Cancel"), view, true, [dataset] {
        dataset().Cancel();
    })->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
    AddCommand("DataSetPost", QStringLiteral("P&ost"), view, true, [dataset] {
        dataset().Post();
    })->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    // Refreshing may reopen the dataset, so it runs detached; a source of no kind is left alone.
    AddCommand("DataSetRefresh", QStringLiteral("Refresh"), view, true, [this] {
        core::DataSource &source = Source();
        RunDetached([&] {
            if (source.Kind() == core::SourceKind::Text)
                core::RefreshDataSet(*source.Text());
            else if (source.Kind() == core::SourceKind::Table)
                core::RefreshDataSet(*source.Table());
            else if (source.Kind() == core::SourceKind::Query)
                core::RefreshDataSet(*source.Query());
        });
    })->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    view->addSeparator();
    // The toggle is shared with the toolbar. UpdateCommands skips it and enables it whenever a
    // source is open.
    view->addAction(m_actReadOnly);
    DatabaseToolBar()->addAction(m_actReadOnly);

    QMenu *search = TorzsMenu()->addMenu(QStringLiteral("DS Search"));
    search->setObjectName(QStringLiteral("Act_DSSearch"));
    // Sorting needs a selected grid field and a project source type of 1; otherwise the command
    // quietly does nothing. The field's name is copied into a string before RunOnTable detaches
    // the grid.
    auto sortBy = [this](bool descending) {
        return [this, descending] {
            const engine::Field *field = Grid()->SelectedField();
            if (!field || SourceTypeNumber() != 1)
                return;
            const std::string name = field->FieldName();
            RunOnTable([&](core::TableSource &table) {
                // The wait cursor lasts for the sort only, because it is released when the
                // lambda's scope ends.
                const WaitCursor busy;
                core::SortTable(table, name, descending);
            });
        };
    };
    AddCommand("Act_DSSSortAsc", QStringLiteral("Sort ascending"), search, true, sortBy(false))
        ->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    AddCommand("Act_DSSSortDesc", QStringLiteral("Sort descending"), search, true, sortBy(true))
        ->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    // The sort window gets a callback instead of doing the sort itself. The callback checks the
    // source type again and sorts through RunOnTable, so the grid is detached and reattached
    // around it.
    AddCommand("Act_DSSSortFlds", QStringLiteral("Sort fields..."), search, false, [this] {
        TFAlt_SortTable &window = DataModule().SortTable();
        window.Prepare(*SourceDataset(), [this](const std::vector<core::SortField> &fields) {
            if (SourceTypeNumber() == 1)
                RunOnTable([&](core::TableSource &table) { core::SortTable(table, fields); });
        });
        window.ExecModal();
        // Focus goes back to the grid because GridIsActive reads the focus widget, and the
        // commands stay enabled only while the grid holds it.
        Grid()->setFocus();
    });
    AddCommand("Act_DSSFindReplFld", QStringLiteral("Find and replace..."), search, false,
               [this] { ShowFindWindow(); });
    AddCommand("Act_DSSGotoRecNum", QStringLiteral("Go to record..."), search, false,
               frameCommand("MGrGotoRec"));
    search->addSeparator();
    AddCommand("Act_DSSSetFilter", QStringLiteral("Set filter..."), search, false, [this] {
        TFAlt_FilterFields &window = DataModule().FilterFields();
        // The filter window is pointed at the current source dataset each time it opens, which may
        // be null when no source is open.
        window.SetDataset(SourceDataset());
        window.ExecModal();
        Grid()->setFocus();
    });
    AddCommand("Act_DSSDropFilter", QStringLiteral("Drop filter"), search, false,
               [dataset] { core::DropFilter(dataset()); });
    QMenu *filterField = search->addMenu(QStringLiteral("Filter fields"));
    filterField->setObjectName(QStringLiteral("Act_DSSFilterFld"));
    // Include or exclude filtering on the selected grid field; with no field selected nothing
    // happens.
    auto filterBy = [this, dataset](bool exclude) {
        return [this, dataset, exclude] {
            if (const engine::Field *field = Grid()->SelectedField())
                core::FilterByField(dataset(), field->FieldName(), exclude);
        };
    };
    AddCommand("Act_DSSFiltInc", QStringLiteral("Include field"), filterField, false,
               filterBy(false));
    AddCommand("Act_DSSFiltExc", QStringLiteral("Exclude field"), filterField, false,
               filterBy(true));

    QMenu *utils = TorzsMenu()->addMenu(QStringLiteral("Utils"));
    utils->setObjectName(QStringLiteral("Act_DSUtils"));
    // Emptying works for every source kind, so it is not listed in kTableCommands and is handled
    // per kind inside RunDetached.
    AddCommand("Act_DSUEmptyTbl", QStringLiteral("Empty table"), utils, false, [this] {
        core::Interaction &ui = MainForm().Interaction();
        core::DataSource &source = Source();
        RunDetached([&] {
            if (source.Kind() == core::SourceKind::Text)
                core::EmptyDataSet(*source.Text(), ui);
            else if (source.Kind() == core::SourceKind::Table)
                core::EmptyDataSet(*source.Table(), ui);
            else if (source.Kind() == core::SourceKind::Query)
                core::EmptyDataSet(*source.Query(), ui);
        });
    });
    // RunOnTable throws kTableReason before detaching anything when the source is not a table.
    AddCommand("Act_DSUPackTbl", QStringLiteral("Pack table"), utils, false, [this] {
        RunOnTable(
            [this](core::TableSource &table) { core::PackTable(table, MainForm().Interaction()); });
    });
    AddCommand("Act_DSUUndelRec", QStringLiteral("Undelete records"), utils, false,
               [this] { UndeleteRecords(); });
    // The duplicates window is prepared with the source's key field list and a callback. The
    // callback removes the duplicates on the table, detached from the grid, and returns how many
    // records it removed.
    AddCommand("Act_DSUDelDuplRec", QStringLiteral("Delete duplicated records"), utils, false,
               [this] {
                   TFAlt_DuplRec &window = DataModule().DuplRec();
                   window.Prepare(LBoxSdbFields(),
                                  [this](const std::vector<std::string> &keys, bool caseSensitive) {
                                      std::int64_t removed = 0;
                                      RunOnTable([&](core::TableSource &table) {
                                          removed = core::RemoveDuplicateRecords(
                                              table.Dataset(), keys, {caseSensitive, false});
                                      });
                                      return removed;
                                  });
                   window.ExecModal();
                   Grid()->setFocus();
               });
    AddCommand("Act_DSUReindexTbl", QStringLiteral("Reindex table"), utils, false, [this] {
        RunOnTable([this](core::TableSource &table) {
            core::RegenerateIndexes(table, MainForm().Interaction());
        });
    });
    // Only a successful change rewrites the descriptor and reopens the source, so the properties
    // match the table again.
    AddCommand("Act_DSURemoveIndFlg", QStringLiteral("Remove index flag"), utils, false, [this] {
        bool done = false;
        RunOnTable([&](core::TableSource &table) {
            done = core::RemoveIndexFlag(table, MainForm().Interaction());
        });
        if (done)
            DescribeSourceAgain();
    });
    AddCommand("Act_DSURenamTbl", QStringLiteral("Rename table"), utils, false, [this] {
        bool done = false;
        RunOnTable([&](core::TableSource &table) {
            done = core::RenameTable(table, MainForm().Interaction());
        });
        if (done)
            DescribeSourceAgain();
    });
    // The name in the question comes from SourceTable, so a non-table source raises kTableReason
    // before any question is asked.
    AddCommand("Act_DSUDeleteTbl", QStringLiteral("Delete table"), utils, false, [this] {
        // Deleting cannot be taken back: the user says yes first.
        if (!MainForm().Interaction().Confirm("Delete the table \"" +
                                              SourceTable().Settings().tableName + "\"?"))
            return;
        bool done = false;
        RunOnTable([&](core::TableSource &table) {
            done = core::DeleteTable(table, MainForm().Interaction());
        });
        if (done)
            DescribeSourceAgain();
    });
    utils->addSeparator();
    QMenu *import = utils->addMenu(QStringLiteral("Import records"));
    import->setObjectName(QStringLiteral("Act_DSUImportRec"));
    AddCommand("Act_DSUImportClipB", QStringLiteral("Import from clipboard"), import, false,
               frameCommand("MGrImportClipB"));
    AddCommand("Act_DSUImportCSV", QStringLiteral("Import from *.csv file"), import, false,
               frameCommand("MgrImportCSV"));
    QMenu *exportMenu = utils->addMenu(QStringLiteral("Export records"));
    exportMenu->setObjectName(QStringLiteral("Act_DSUExportRec"));
    AddCommand("Act_DSUExportClipB", QStringLiteral("Export to clipboard"), exportMenu, false,
               frameCommand("MGrExportClipB"));
    AddCommand("Act_DSUExportCSV", QStringLiteral("Export to .csv file"), exportMenu, false,
               frameCommand("MGrExportCSV"));
    AddCommand("Act_DSUExportXLS", QStringLiteral("Export to Excel file"), exportMenu, false,
               frameCommand("MGrExportXLS"));
    AddCommand("Act_DSUExportXML", QStringLiteral("Export to XML file"), exportMenu, false,
               frameCommand("MGrExportXML"));

    // The grid frame's own find and sort commands open the same windows.
    m_frame->OnFind = [this](engine::Dataset &) { ShowFindWindow(); };
    // The frame's sort request opens the sort window only when that command is enabled, meaning an
    // open table source with the grid active.
    m_frame->OnSort = [this](engine::Dataset &, int) {
        if (QAction *sort = Command(QStringLiteral("Act_DSSSortFlds")); sort->isEnabled())
            sort->trigger();
    };
    // Maps the frame's per-column sort to the ascending or descending command, so that command's
    // table and source-type checks apply.
    m_frame->OnSortTable = [this](engine::Dataset &, const std::string &, bool descending) {
        Command(descending ? QStringLiteral("Act_DSSSortDesc") : QStringLiteral("Act_DSSSortAsc"))
            ->trigger();
    };
    // "Nyomtatás" opens the fast report builder, which takes this grid, the one worked in last.
    m_frame->OnPrint = [this] {
        // The report action belongs to the main form; it runs only when it exists and is enabled.
        if (QAction *report = MainForm().Action(QStringLiteral("Act_ToolReport"));
            report && report->isEnabled())
            report->trigger();
    };

    // Enabling depends on where the focus is, so every focus change anywhere in the application
    // re-evaluates the commands.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommands(); });
    UpdateCommands();
}

// The window is given the dataset and grid only for the modal run, then cleared, so it keeps no
// pointers to them once closed.
void TFTorzsDBList::ShowFindWindow()
{
    TFAlt_FindFields &window = DataModule().FindFields();
    window.Prepare(SourceDataset(), Grid());
    window.ExecModal();
    window.Prepare(nullptr, nullptr);
    Grid()->setFocus();
}

// Reads the source type number from the project's source descriptor, with -1 when it is missing;
// std::stoi throws on text that is not a number. The sort commands act only on the value 1.
int TFTorzsDBList::SourceTypeNumber() const
{
    return std::stoi(ProjectHolder.ReadString(core::kDbSource, core::DBS_DBTYPE, "-1"));
}

// Both checks must pass: a table object must be present and the loaded kind must be Table.
core::TableSource &TFTorzsDBList::SourceTable()
{
    core::TableSource *table = Source().Table();
    if (!table || Source().Kind() != core::SourceKind::Table)
        throw core::Error(kTableReason);
    return *table;
}

// Detaches the grid, runs the operation, then reattaches. Reattach's destructor also runs during
// stack unwinding, so after a throw the grid is rebuilt on whatever SourceDataset now returns
// (null if the operation left it closed) before the error goes on to RunGuarded.
void TFTorzsDBList::RunDetached(const std::function<void()> &operation)
{
    m_frame->SetDataset(nullptr);
    // The grid shows the dataset again also when the operation failed.
    struct Reattach {
        TFTorzsDBList &window;
        ~Reattach()
        {
            window.m_frame->SetDataset(window.SourceDataset());
            window.m_frame->RebuildColumns();
            window.m_frame->SetGridReadonly(window.m_actReadOnly->isChecked());
            window.UpdateCommands();
        }
    } reattach{*this};
    operation();
}

// SourceTable is called before RunDetached, so a non-table source fails without detaching the
// grid.
void TFTorzsDBList::RunOnTable(const std::function<void(core::TableSource &)> &operation)
{
    core::TableSource &table = SourceTable();
    RunDetached([&] { operation(table); });
}

// Re-describes the source from the project, refills the property grids and reopens the datasets
// through this class's OpenDataSets, which also rebuilds the grid view.
void TFTorzsDBList::DescribeSourceAgain()
{
    Source().Describe(ProjectHolder, core::kDbSource);
    ShowProperties();
    OpenDataSets();
}

bool TFTorzsDBList::GridIsActive() const
{
    // The control that has or last had the focus in the main window: a modal window on top
    // does not change which control the commands act on.
    const QWidget *focus = window()->focusWidget();
    // A descendant counts too, so an editor open inside a grid cell keeps the commands enabled.
    return focus && (focus == Grid() || Grid()->isAncestorOf(focus));
}

// Recomputes every managed command from three facts: the source is open, the grid is active, and
// the source is a table. For example, DataSetEdit on an open table with the grid focused and
// read-only checked is disabled, and its tip becomes "Edit (The dataset is read-only: switch "Read
// only dataset" off)".
void TFTorzsDBList::UpdateCommands()
{
    const bool open = SourceDataset() != nullptr;
    const bool usable = open && GridIsActive();
    const bool table = Source().Kind() == core::SourceKind::Table;
    // Built once on the first call; the name lists never change.
    static const std::set<QString> tableCommands(std::begin(kTableCommands),
                                                 std::end(kTableCommands));
    static const std::set<QString> editCommands(std::begin(kEditCommands), std::end(kEditCommands));
    // Only direct children are searched. The base AddCommand parents every action to this window,
    // and the name prefixes keep the base's own source, destination, refresh and close actions
    // out.
    for (QAction *action : findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString name = action->objectName();
        if (!name.startsWith(QLatin1String("DataSet")) && !name.startsWith(QLatin1String("Act_DS")))
            continue;
        if (action == m_actReadOnly)
            continue;
        // A non-empty "vellumReason" property keeps an action disabled and puts that reason in its
        // tip.
        QString reason = action->property("vellumReason").toString();
        bool enabled = usable && reason.isEmpty();
        if (enabled && tableCommands.count(name) && !table) {
            enabled = false;
            reason = QString::fromLatin1(kTableReason);
        }
        if (enabled && editCommands.count(name) && m_actReadOnly->isChecked()) {
            enabled = false;
            reason = QString::fromLatin1(kReadOnlyReason);
        }
        action->setEnabled(enabled);
        QString tip = action->text();
        tip.remove(QLatin1Char('&'));
        // Without a reason the tip is the caption without its '&' mnemonic.
        action->setToolTip(reason.isEmpty() ? tip : tip + QStringLiteral(" (") + reason + u')');
    }
    // The toggle needs only an open source, not grid focus, so it stays usable from the toolbar.
    m_actReadOnly->setEnabled(open);
}

// The confirmation for a single record lists the current values of the fields selected in the
// source key field list, each as "label: text".
void TFTorzsDBList::DeleteRecords()
{
    engine::Dataset *dataset = SourceDataset();
    if (!dataset)
        return;
    core::Interaction &ui = MainForm().Interaction();
    std::string description;
    for (int i = 0; i < LBoxSdbFields()->count(); ++i) {
        if (!LBoxSdbFields()->item(i)->isSelected())
            continue;
        if (const engine::Field *field =
                dataset->FindField(LBoxSdbFields()->item(i)->text().toStdString()))
            description += field->DisplayLabel() + ": " + field->DisplayText() + "\r\n";
    }
    const QModelIndexList rows = Grid()->selectionModel()->selectedRows();
    // With several rows selected, Yes deletes all of them, No falls through to deleting the
    // current record alone, and any other answer cancels.
    if (rows.size() > 1) {
        switch (ui.Ask(core::MessageKind::Confirmation, "Delete all selected records?",
                       core::Buttons::YesNoCancel)) {
        case core::Answer::Yes: {
            // Bookmarks first: deleting moves the rows that follow.
            std::vector<engine::Bookmark> marks;
            for (const QModelIndex &row : rows) {
                dataset->SetRecNo(row.row() + 1);
                marks.push_back(dataset->GetBookmark());
            }
            // The Enable guard re-enables the controls even if a Delete throws.
            dataset->DisableControls();
            struct Enable {
                engine::Dataset &d;
                ~Enable() { d.EnableControls(); }
            } enable{*dataset};
            for (const engine::Bookmark &mark : marks) {
                dataset->GotoBookmark(mark);
                dataset->Delete();
            }
            return;
        }
        case core::Answer::No:
            break;
        default:
            return;
        }
    }
    if (ui.Ask(core::MessageKind::Confirmation, "Delete record?\r\n" + description,
               core::Buttons::YesNo) == core::Answer::Yes)
        dataset->Delete();
}

// With fewer than two selected rows, only the current record is undeleted, and the message appears
// only when UndeleteRecord reports success.
void TFTorzsDBList::UndeleteRecords()
{
    core::TableSource &table = SourceTable();
    core::Interaction &ui = MainForm().Interaction();
    const QModelIndexList rows = Grid()->selectionModel()->selectedRows();
    if (rows.size() < 2) {
        if (core::UndeleteRecord(table, ui))
            ui.ShowMessage("Undeleting record(s) is succesful!");
        return;
    }
    engine::Dataset &dataset = table.Dataset();
    // Ok undeletes the selected rows, All undeletes every record, and any other answer does
    // nothing.
    const core::Answer answer = ui.Ask(core::MessageKind::Confirmation,
                                       "Undelete selected records?", core::Buttons::OkCancelAll);
    // A record that cannot be recalled (not deleted, say) does not stop the others.
    auto recall = [&] {
        try {
            core::UndeleteRecord(table, ui);
        } catch (const std::exception &) {
        }
    };
    // Bookmarks are collected before any change, as in DeleteRecords, then each record is visited
    // by bookmark.
    if (answer == core::Answer::Ok) {
        std::vector<engine::Bookmark> marks;
        for (const QModelIndex &row : rows) {
            dataset.SetRecNo(row.row() + 1);
            marks.push_back(dataset.GetBookmark());
        }
        for (const engine::Bookmark &mark : marks) {
            dataset.GotoBookmark(mark);
            recall();
        }
        // The message is shown even when some records were skipped by the swallowed errors.
        ui.ShowMessage("Undeleting record(s) is succesful!");
    } else if (answer == core::Answer::All) {
        dataset.DisableControls();
        struct Enable {
            engine::Dataset &d;
            ~Enable() { d.EnableControls(); }
        } enable{dataset};
        // Walks the whole dataset from the first record with the controls disabled; the guard
        // re-enables them on every exit.
        for (dataset.First(); !dataset.Eof(); dataset.Next())
            recall();
        ui.ShowMessage("Undeleting all records is succesful!");
    }
}

} // namespace vellum::gui
