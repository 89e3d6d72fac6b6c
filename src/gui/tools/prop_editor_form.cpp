// The property editor.
#include "gui/tools/prop_editor_form.h"

#include "core/error.h"
#include "core/settings/ui_text_tables.h"
#include "core/shell/property_edit_rows.h"
#include "core/string_helpers.h"
#include "gui/guarded.h"
#include "gui/options_form.h"
#include "gui/projects/field_grids.h"
#include "gui/tools/wnd_browser_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vellum::gui {

// The position of a kind here is its tab index, its page index and its slot in m_grids; PageOf
// turns a kind back into that position, and kPages must follow the same order.
const std::array<TPropType, TFToolPropEditor::kPageCount> TFToolPropEditor::kPageKinds{
    TPropType::prtCaption,     TPropType::prtHint, TPropType::prtHotKey,
    TPropType::prtHelpContext, TPropType::prtTag,  TPropType::prtImageIndex,
    TPropType::prtFieldOrigin};

namespace {

// The object names given to a page widget and to its grid, and the caption that the page and its
// tab show until other texts are applied.
struct PageInfo {
    const char *pageName;
    const char *gridName;
    const char *caption;
};

// In the order of kPageKinds.
const PageInfo kPages[TFToolPropEditor::kPageCount] = {
    {"TSCaption", "StrGridPropCaption", "Caption"},
    {"TSHint", "StrGridPropHint", "Hint"},
    {"TSHotKey", "StrGridPropHotKey", "Shortcut"},
    {"TSHelpContext", "StrGridPropHlpCon", "Help number"},
    {"TSTag", "StrGridPropTag", "Tag editor"},
    {"TSImageIndex", "StrGridPropImgIndex", "Image index"},
    {"TSFieldOrigin", "StrGridPropFldOrigin", "Field origin"},
};

// Refresh reads kInherited as a section of the component text file; kNoMarker is the default it
// passes, so getting it back means the component has no key there.
constexpr const char *kInherited = "Inherited";
constexpr const char *kNoMarker = "???";

// Finds a kind in kPageKinds by a linear search; a kind that is not listed gives 0, so Grid of
// such a kind returns the caption grid.
int PageOf(TPropType kind)
{
    for (int i = 0; i < TFToolPropEditor::kPageCount; ++i)
        if (TFToolPropEditor::kPageKinds[static_cast<std::size_t>(i)] == kind)
            return i;
    return 0;
}

// The pages whose new values ApplyGrid checks as whole numbers before putting them into the
// window.
bool NumberKind(TPropType kind)
{
    return kind == TPropType::prtHelpContext || kind == TPropType::prtTag ||
           kind == TPropType::prtImageIndex;
}

// A cell that was never set has no item, and reads as an empty string here instead of
// dereferencing null.
QString CellText(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

// A cell; only the new value column can be edited.
QTableWidgetItem *NewCell(const QString &text, int column)
{
    auto *item = new QTableWidgetItem(text);
    // Column 2 is the "New value" column of the headers that NewPage sets.
    if (column != 2)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Every column of the row gets a fresh item, so item(row, 0) is never null when Refresh sets the
// marker icon.
void EmptyRow(QTableWidget &grid, int row)
{
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.setItem(row, c, NewCell(QString(), c));
}

} // namespace

TFToolPropEditor::TFToolPropEditor(core::Settings &settings, core::Interaction &interaction,
                                   TFToolWndbrowser &browser, QWidget *parent)
    : TFInh_ToolForm(settings, parent), m_settings(settings), m_interaction(interaction),
      m_browser(browser)
{
    setObjectName(QStringLiteral("FToolPropEditor"));
    setWindowTitle(QStringLiteral("Property editor"));
    setMinimumSize(420, 260 + TitleHeight());
    resize(600, 420 + TitleHeight());
    QWidget *client = ClientArea();

    // The loader knows all seven kinds; ExportList sets GetPropertyType to the kind in hand before
    // each export.
    m_loader.SavePropertyTypes = QList<TPropType>(kPageKinds.begin(), kPageKinds.end());
    m_loader.GetPropertyType = TPropType::prtCaption;
    m_loader.OnlyReadIniFile = false;
    // This separator splits the loader's "name and value" rows, both in PropertyGridRows when
    // filling and in the section() call when applying.
    m_loader.SeparateChar = QString(QChar(166));
    m_loader.NoneString = QStringLiteral("?");

    m_menuBar = new QMenuBar(client);
    m_menuBar->setObjectName(QStringLiteral("TorzsMenu"));
    m_menuBar->setNativeMenuBar(false);
    QMenu *action = m_menuBar->addMenu(QStringLiteral("Action"));
    action->setObjectName(QStringLiteral("MnuAction"));
    // Each menu command runs through RunGuarded with m_interaction, the same wrapper Activate uses
    // for Refresh, so a core::Error thrown by Refresh, ApplyChanges or Save goes there instead of
    // leaving the slot.
    auto addCommand = [&](const char *name, const QString &caption,
                          void (TFToolPropEditor::*run)()) {
        QAction *a = action->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this,
                [this, run] { RunGuarded(m_interaction, [&] { (this->*run)(); }); });
        return a;
    };
    addCommand("MIRefresh", QStringLiteral("Refresh"), &TFToolPropEditor::Refresh);
    action->addSeparator();
    addCommand("MIApply", QStringLiteral("Apply changes"), &TFToolPropEditor::ApplyChanges);
    addCommand("MISave", QStringLiteral("Save"), &TFToolPropEditor::Save);
    action->addSeparator();
    // Close is not wrapped in RunGuarded; it only closes the window.
    QAction *close = action->addAction(QStringLiteral("Close"), this, [this] { this->close(); });
    close->setObjectName(QStringLiteral("MIClose"));

    // The stacked widget must exist before the loop, since NewPage makes each page its child and
    // stores the page's grid.
    m_pages = new QStackedWidget(client);
    m_pages->setObjectName(QStringLiteral("PagesProp"));
    m_tabs = new QTabBar(client);
    m_tabs->setObjectName(QStringLiteral("TabSetProp"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    for (int i = 0; i < kPageCount; ++i) {
        const PageInfo &info = kPages[i];
        m_pages->addWidget(NewPage(info.pageName, QString::fromLatin1(info.caption),
                                   kPageKinds[static_cast<std::size_t>(i)]));
        m_tabs->addTab(QString::fromLatin1(info.caption));
    }
    // A tab change goes through ShowPage, which keeps the stack and the enabled page in step with
    // the tab bar.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });

    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_tabs);
    // At first only the caption page is shown and enabled.
    ShowPage(0);
}

// Builds one page around a one-row, four-column grid; only the hint and shortcut pages also get a
// splitter with an editor and a Set button under the grid.
QWidget *TFToolPropEditor::NewPage(const char *name, const QString &caption, TPropType kind)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QString::fromLatin1(name));
    page->setWindowTitle(caption);
    auto *grid = new QTableWidget(1, 4, page);
    // The grid name is found through PageOf, so it comes from the kPages entry at the kind's own
    // index.
    grid->setObjectName(QString::fromLatin1(kPages[PageOf(kind)].gridName));
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Component"),
                                     QStringLiteral("New value"), QStringLiteral("Current value")});
    grid->verticalHeader()->hide();
    // Any key starts editing, but only the new value column accepts it, because NewCell clears the
    // editable flag of the others.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Widths of the marker, component, new value and current value columns, in that order.
    const int widths[] = {16, 172, 174, 177};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    grid->horizontalHeader()->setStretchLastSection(true);
    EmptyRow(*grid, 0);
    // The grid goes into the kind's slot; Grid(kind) and every loop over m_grids rely on this.
    m_grids[static_cast<std::size_t>(PageOf(kind))] = grid;
    // The signal also carries the previous cell; only the new row and column are passed on.
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this, kind](int row, int column) { CellChosen(kind, row, column); });

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    // Every page except hint and shortcut is the grid alone.
    if (kind != TPropType::prtHint && kind != TPropType::prtHotKey) {
        layout->addWidget(grid);
        return page;
    }
    auto *splitter = new QSplitter(Qt::Vertical, page);
    splitter->addWidget(grid);
    auto *below = new QWidget(splitter);
    auto *belowLayout = new QHBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    auto *set = new QPushButton(QStringLiteral("&Set"), below);
    if (kind == TPropType::prtHint) {
        m_hintText = new QPlainTextEdit(below);
        m_hintText->setObjectName(QStringLiteral("MmHintVal"));
        m_hintText->setLineWrapMode(QPlainTextEdit::NoWrap);
        belowLayout->addWidget(m_hintText, 1);
        set->setObjectName(QStringLiteral("BtnSetHintVal"));
        m_setHint = set;
        // Set writes the memo text into the current cell only when that cell is in the new value
        // column; with another column current it does nothing.
        connect(set, &QPushButton::clicked, this, [this, grid] {
            if (grid->currentColumn() == 2 && grid->currentRow() >= 0)
                grid->setItem(grid->currentRow(), 2, NewCell(m_hintText->toPlainText(), 2));
        });
    } else {
        m_hotKey = new QKeySequenceEdit(below);
        m_hotKey->setObjectName(QStringLiteral("HotKey_SetVal"));
        belowLayout->addWidget(m_hotKey, 1);
        set->setObjectName(QStringLiteral("BtnSetHKVal"));
        m_setHotKey = set;
        // The shortcut is stored in PortableText form, the same form CellChosen parses when a cell
        // is chosen.
        connect(set, &QPushButton::clicked, this, [this, grid] {
            if (grid->currentColumn() == 2 && grid->currentRow() >= 0)
                grid->setItem(
                    grid->currentRow(), 2,
                    NewCell(m_hotKey->keySequence().toString(QKeySequence::PortableText), 2));
        });
    }
    belowLayout->addWidget(set, 0, Qt::AlignTop);
    splitter->addWidget(below);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    return page;
}

void TFToolPropEditor::ApplyComponentTexts()
{
    TFInh_ToolForm::ApplyComponentTexts();
    // m_tabs stays null until the constructor creates it; this return covers a call made before
    // that.
    if (!m_tabs)
        return;
    // The tabs carry the captions of their pages.
    for (int i = 0; i < kPageCount; ++i)
        m_tabs->setTabText(i, m_pages->widget(i)->windowTitle());
}

QTableWidget *TFToolPropEditor::Grid(TPropType kind) const
{
    return m_grids[static_cast<std::size_t>(PageOf(kind))];
}

void TFToolPropEditor::ShowPage(int index)
{
    // An index outside the pages, such as -1, is ignored.
    if (index < 0 || index >= kPageCount)
        return;
    // Setting the tab emits currentChanged, which calls ShowPage again with the same index; that
    // second call finds the tab already current and does not recurse further.
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
    m_pages->setCurrentIndex(index);
    // Hidden pages are disabled as well, so only the shown page takes input.
    for (int i = 0; i < kPageCount; ++i)
        m_pages->widget(i)->setEnabled(i == index);
}

void TFToolPropEditor::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    // Every showing, like every activation below, refreshes the pages from the window selected in
    // the browser at that moment.
    Activate();
}

bool TFToolPropEditor::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return TFInh_ToolForm::event(event);
}

void TFToolPropEditor::Activate()
{
    // The list of class names to skip is read anew each time; blank lines are dropped and the
    // others trimmed, and the list goes to ExportPropertyList and SaveTexts.
    m_skipClasses.clear();
    for (const std::string &line :
         core::ReadUiTextTable(SHSystem(), core::PROPEDITOR_NOTCOMPONENTS))
        if (!core::IsBlank(line))
            m_skipClasses.append(QString::fromStdString(std::string(core::Trim(line))));
    RunGuarded(m_interaction, [this] { Refresh(); });
}

// The component file comes from the current language settings; the grids are filled first, then
// the file is loaded for the markers, so a missing file throws only after the grids already show
// the window's values.
void TFToolPropEditor::Refresh()
{
    m_loader.ComponentIniFile = QString::fromStdString(m_settings.Language().componentFile);
    for (int i = 0; i < kPageCount; ++i)
        FillGrid(*m_grids[static_cast<std::size_t>(i)], kPageKinds[static_cast<std::size_t>(i)]);
    // The holder is emptied before loading so that nothing from an earlier file remains.
    InhSave_StringHolder.Strings().clear();
    if (!InhSave_StringHolder.LoadFromFile(m_loader.ComponentIniFile.toStdString(), false))
        throw core::Error("Cannot open file \"" + m_loader.ComponentIniFile.toStdString() + "\"");
    // The components that also take texts from the shared section get a marker.
    const QIcon marker = style()->standardIcon(QStyle::SP_ArrowUp);
    // A row gets the marker when its component name has a key in the Inherited section; the blank
    // placeholder row has an empty name and gets none.
    for (QTableWidget *grid : m_grids)
        for (int r = 0; r < grid->rowCount(); ++r) {
            const std::string name = CellText(*grid, r, 1).toStdString();
            const bool inherited = !name.empty() && InhSave_StringHolder.ReadString(
                                                        kInherited, name, kNoMarker) != kNoMarker;
            // Column 0 always has an item here, because FillGrid and EmptyRow set every column of
            // every row.
            grid->item(r, 0)->setIcon(inherited ? marker : QIcon());
        }
}

bool TFToolPropEditor::ExportList(TPropType kind, std::vector<std::string> &list)
{
    // GetPropertyType is set even when there is no window; the list is left untouched in that case
    // and the caller sees false.
    m_loader.GetPropertyType = kind;
    QWidget *window = m_browser.SelectedWindow();
    if (!window)
        return false;
    m_loader.ExportPropertyList(*window, m_skipClasses);
    list.clear();
    for (const QString &row : m_loader.GetPropertsList)
        list.push_back(row.toStdString());
    return true;
}

void TFToolPropEditor::FillGrid(QTableWidget &grid, TPropType kind)
{
    // Blocking signals keeps currentCellChanged, and so CellChosen, from firing while rows are
    // rebuilt.
    const QSignalBlocker blocker(grid);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
    // The grid is reset to one empty row first, so with no selected window it shows just that row.
    grid.setRowCount(1);
    ApplyGridTitles(&grid, core::ReadUiTextTable(SHSystem(), core::PROPEDITOR_STRGRIDS));
    EmptyRow(grid, 0);
    std::vector<std::string> list;
    if (!ExportList(kind, list))
        return;
    const auto rows = core::PropertyGridRows(list, m_loader.SeparateChar.toStdString(),
                                             m_loader.NoneString.toStdString());
    // At least one row stays even when the list is empty.
    grid.setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const core::PropertyRow &row = rows[static_cast<std::size_t>(r)];
        grid.setItem(r, 0, NewCell(QString(), 0));
        grid.setItem(r, 1, NewCell(QString::fromStdString(row.name), 1));
        // The new value column starts empty: only typed or Set values end up there.
        grid.setItem(r, 2, NewCell(QString(), 2));
        grid.setItem(r, 3, NewCell(QString::fromStdString(row.value), 3));
    }
}

// Only a chosen new value or current value cell is copied into the editor below the grid, and only
// on the hint and shortcut pages; on the other pages it does nothing. Choosing a hint's current
// value, editing it in the memo and pressing Set puts the result into the new value column.
void TFToolPropEditor::CellChosen(TPropType kind, int row, int column)
{
    if (row < 0 || (column != 2 && column != 3))
        return;
    const QString text = CellText(*Grid(kind), row, column);
    if (kind == TPropType::prtHint)
        m_hintText->setPlainText(text);
    else if (kind == TPropType::prtHotKey)
        m_hotKey->setKeySequence(QKeySequence::fromString(text, QKeySequence::PortableText));
}

void TFToolPropEditor::ApplyChanges()
{
    // Pages are applied in tab order; an error on one page stops the pages after it, while pages
    // before it are already applied.
    for (int i = 0; i < kPageCount; ++i)
        ApplyGrid(*m_grids[static_cast<std::size_t>(i)], kPageKinds[static_cast<std::size_t>(i)]);
}

void TFToolPropEditor::ApplyGrid(QTableWidget &grid, TPropType kind)
{
    std::vector<std::string> list;
    // The list is exported again here so that the edits are matched against the window's present
    // values.
    if (!ExportList(kind, list))
        return;
    std::vector<core::PropertyRow> gridRows;
    // Only the component name and the new value of each row are passed on; the current value
    // column is not used.
    for (int r = 0; r < grid.rowCount(); ++r)
        gridRows.push_back(
            {CellText(grid, r, 1).toStdString(), CellText(grid, r, 2).toStdString()});
    const std::vector<std::string> changed =
        core::ApplyPropertyEdits(list, gridRows, m_loader.SeparateChar.toStdString());
    // Only the rows that got a new value are put into the window, so that an apply without new
    // values leaves the window as it is.
    QStringList rows;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        // changed is compared position by position with list, and entries equal to what the window
        // has are skipped.
        if (changed[i] == list[i])
            continue;
        const QString row = QString::fromStdString(changed[i]);
        if (NumberKind(kind)) {
            // The value is everything after the first separator, trimmed: a row with " 12 " passes
            // as 12, while "12a" throws naming that value.
            const QString value = row.section(m_loader.SeparateChar, 1).trimmed();
            bool number = false;
            value.toInt(&number);
            // The throw comes before ImportPropertyList, so none of this page's rows reach the
            // window.
            if (!number)
                throw core::Error("'" + value.toStdString() + "' is not a valid integer value");
        }
        rows.append(row);
    }
    m_loader.GetPropertsList = rows;
    // The rows go into the same window that ExportList just read from.
    m_loader.ImportPropertyList(*m_browser.SelectedWindow(), rows);
}

void TFToolPropEditor::Save()
{
    // Applying first puts the typed values into the live window, so the texts written below
    // include them; the section written is named by the window's class.
    ApplyChanges();
    QWidget *window = m_browser.SelectedWindow();
    if (!window)
        return;
    m_loader.IniFileSection = FormClassName(window);
    m_loader.SaveTexts(*window, m_skipClasses, true);
}

} // namespace vellum::gui
