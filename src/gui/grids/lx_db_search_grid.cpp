// The search grid's widget: keys, clicks and the timer go to the core model; its states,
// texts and menus come back here.
#include "gui/grids/lx_db_search_grid.h"

#include "gui/lx_status_bar.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace vellum::gui {

namespace {

// Translation context under which Tr looks up this widget's captions.
constexpr const char *kContext = "TLxDBSearchGrid";

QString Tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

} // namespace

TLxDBSearchGrid::TLxDBSearchGrid(QWidget *parent) : TDBGridPlus(parent), m_timer(new QTimer(this))
{
    // One clock supplies every millisecond timestamp given to the model's Tick and KeyPress, so
    // all of them share the same origin.
    m_clock.start();
    // The model receives the elapsed time on each 10 ms tick and on each key.
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, [this] { m_search.Tick(m_clock.elapsed()); });
    m_timer->start();

    // The model reports its changes through these callbacks; each one captures this, and the
    // destructor clears every one of them.
    m_search.OnGridStateChange = [this](core::TLxGridState state) { emit GridStateChanged(state); };
    m_search.OnSearchTextChanged = [this](const std::string &) { ShowSearchText(); };
    m_search.OnPastStatesChanged = [this] { RebuildPastStates(); };
    m_search.OnColumnsMenuChanged = [this] { RebuildColumnsMenu(); };
    m_search.OnSelectColumn = [this](const std::string &name) { SelectFieldColumn(name); };
    m_search.OnError = [this](const std::string &message) {
        emit SearchFailed(QString::fromStdString(message));
    };

    // Title left clicks go to OnColumnClick, which acts only on Ctrl clicks.
    connect(this, &TDBGridPlus::ColumnLeftClick, this,
            [this](int column, Qt::KeyboardModifiers modifiers, QPoint) {
                OnColumnClick(column, modifiers);
            });
    // A plain title click makes that column the search column and tells the model, but only while
    // a search is active.
    connect(this, &TDBGridPlus::TitleClicked, this, [this](int column) {
        if (!m_search.SearchActive())
            return;
        SelectColumn(column);
        m_search.TitleClick();
    });
}

TLxDBSearchGrid::~TLxDBSearchGrid()
{
    // The timer is stopped and every callback capturing this is cleared, so no tick or model
    // callback reaches the widget while it is being destroyed; the bar's draw callback is cleared
    // only if the bar still exists.
    m_timer->stop();
    m_search.OnGridStateChange = nullptr;
    m_search.OnSearchTextChanged = nullptr;
    m_search.OnPastStatesChanged = nullptr;
    m_search.OnColumnsMenuChanged = nullptr;
    m_search.OnSelectColumn = nullptr;
    m_search.OnError = nullptr;
    if (m_status)
        m_status->OnDrawPanel = nullptr;
}

void TLxDBSearchGrid::SetDataset(engine::Dataset *dataset)
{
    // The model is given null first and receives the new dataset only after the base grid has
    // taken it.
    m_search.SetDataset(nullptr);
    TDBGridPlus::SetDataset(dataset);
    m_search.SetDataset(dataset);
    // currentIndex().column() is -1 when no cell is current; std::max turns that into column 0.
    SelectColumn(std::max(0, currentIndex().column()));
}

void TLxDBSearchGrid::SetReadOnly(bool readOnly)
{
    TDBGridPlus::SetReadOnly(readOnly);
    m_search.SetGridReadOnly(readOnly);
}

void TLxDBSearchGrid::SetSearchMode(bool on)
{
    // The search column is chosen before the mode changes, and the status text is refreshed
    // afterwards.
    SelectColumn(std::max(0, currentIndex().column()));
    m_search.SetSearchMode(on);
    ShowSearchText();
}

void TLxDBSearchGrid::SetStatusSearchFilter(TLxStatusBar *bar)
{
    if (m_status)
        m_status->OnDrawPanel = nullptr;
    m_status = bar;
    if (!bar)
        return;
    // Pads the bar to three panels of width 100, because PlaceSearchText sizes panels 0 and 1 and
    // returns early while fewer than three exist.
    while (bar->PanelCount() < 3)
        bar->AddPanel(QString(), 100);
    // The panel under the current column shows the typed text; drawn here so that no typed
    // word is ever taken for one of the bar's keyword panels.
    bar->OnDrawPanel = [this, bar](QPainter &painter, int panel, const QRect &rect) {
        // Every panel is filled with the window background, and only panel 1 gets the typed text.
        painter.fillRect(rect, bar->palette().window());
        if (panel != 1)
            return;
        painter.setPen(bar->palette().color(QPalette::WindowText));
        painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         m_statusText);
    };
    // Sizes the panels for the current column at once, without waiting for a scroll or resize.
    PlaceSearchText();
}

void TLxDBSearchGrid::SetMenuLastState(QMenu *menu)
{
    m_menuLastState = menu;
    RebuildPastStates();
}

void TLxDBSearchGrid::SetMenuColumnsState(QMenu *menu)
{
    m_menuColumns = menu;
    RebuildColumnsMenu();
}

// Translates only the leading keyword: " Search: abc" becomes a space, Tr("Search:"), a space and
// "abc"; " Origin" becomes a space and Tr("Origin"); any other caption is returned as it is.
QString TLxDBSearchGrid::PastStateCaption(const std::string &caption)
{
    const QString text = QString::fromStdString(caption);
    for (const char *prefix : {" Filter: ", " Search: "}) {
        const QString p = QString::fromLatin1(prefix);
        if (text.startsWith(p))
            return QLatin1Char(' ') + Tr(QByteArray(prefix).trimmed().constData()) +
                   QLatin1Char(' ') + text.mid(p.size());
    }
    if (text == QLatin1String(" Origin"))
        return QLatin1Char(' ') + Tr("Origin");
    return text;
}

void TLxDBSearchGrid::keyPressEvent(QKeyEvent *event)
{
    if (m_search.SearchActive()) {
        // Ctrl+S is offered to the model first; when CtrlS returns false the key falls through to
        // the base grid.
        if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
            if (m_search.CtrlS()) {
                event->accept();
                return;
            }
        } else if (event->key() == Qt::Key_Backspace) {
            // Backspace and Escape reach the model as codes 8 and 27, and then still go on to the
            // base grid.
            m_search.KeyPress(8, m_clock.elapsed());
        } else if (event->key() == Qt::Key_Escape) {
            m_search.KeyPress(27, m_clock.elapsed());
        } else if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QString text = event->text();
            if (!text.isEmpty() && text.at(0).isPrint()) {
                // toUcs4 gives one code per character, also for characters outside the basic
                // plane.
                for (const uint code : text.toUcs4())
                    m_search.KeyPress(static_cast<char32_t>(code), m_clock.elapsed());
                event->accept();
                return; // typed text is the search's, not a jump to a row
            }
        }
    }
    TDBGridPlus::keyPressEvent(event);
}

void TLxDBSearchGrid::keyReleaseEvent(QKeyEvent *event)
{
    // Releasing Ctrl while order columns exist tells the model and clears every title colour.
    if (event->key() == Qt::Key_Control && m_search.HasOrderColumns()) {
        m_search.CtrlReleased();
        ResetTitleColors();
    }
    TDBGridPlus::keyReleaseEvent(event);
}

void TLxDBSearchGrid::OnColumnClick(int column, Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl clicks during an active search change the order.
    if (!(modifiers & Qt::ControlModifier) || !m_search.SearchActive())
        return;
    engine::Field *field = TableModel()->FieldOfColumn(column);
    if (!field)
        return;
    // The mark returned after toggling picks the colour: dark green for ascending, red for
    // descending, and an invalid colour to clear it.
    switch (m_search.ToggleOrderColumn(column, *field)) {
    case core::OrderMark::Ascending:
        SetTitleColor(column, QColor(Qt::darkGreen));
        break;
    case core::OrderMark::Descending:
        SetTitleColor(column, QColor(Qt::red));
        break;
    case core::OrderMark::None:
        SetTitleColor(column, QColor());
        break;
    }
}

void TLxDBSearchGrid::ResetTitleColors()
{
    for (int c = 0; c < TableModel()->columnCount(); ++c)
        SetTitleColor(c, QColor());
}

void TLxDBSearchGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TDBGridPlus::currentChanged(current, previous);
    // Only a change of column selects a new search column; every change, row moves included,
    // re-places the typed text.
    if (current.column() != previous.column() && current.isValid()) {
        SelectColumn(current.column());
        m_search.ColumnEntered();
    }
    PlaceSearchText();
}

void TLxDBSearchGrid::SelectColumn(int column)
{
    if (engine::Field *field = TableModel()->FieldOfColumn(column))
        m_search.SelectSearchColumn(column, *field);
}

void TLxDBSearchGrid::SelectFieldColumn(const std::string &fieldName)
{
    for (int c = 0; c < TableModel()->columnCount(); ++c) {
        const engine::Field *field = TableModel()->FieldOfColumn(c);
        if (field && field->FieldName() == fieldName) {
            // Keeps the current row (row 0 when none is current) and moves to the first column
            // whose field name matches; when none matches, nothing happens.
            const int row = std::max(0, currentIndex().row());
            setCurrentIndex(TableModel()->index(row, c));
            SelectColumn(c);
            return;
        }
    }
}

void TLxDBSearchGrid::ShowSearchText()
{
    // m_statusText is what the bar's draw callback paints, and update asks the bar to repaint it.
    m_statusText = QString::fromStdString(m_search.SearchText());
    if (m_status)
        m_status->update();
}

void TLxDBSearchGrid::PlaceSearchText()
{
    if (!m_status || m_status->PanelCount() < 3)
        return;
    // The typed text stands right under the current column.
    const int column = std::max(0, currentIndex().column());
    // With a row header 30 wide and the column at -20 after scrolling, x is 10; a negative sum is
    // clamped to 0. Panel 0 is the spacer and panel 1 spans the column plus one pixel.
    const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int x = std::max(0, left + columnViewportPosition(column));
    m_status->SetPanelWidth(0, x);
    m_status->SetPanelWidth(1, columnWidth(column) + 1);
}

void TLxDBSearchGrid::scrollContentsBy(int dx, int dy)
{
    TDBGridPlus::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the columns under the status panels.
    if (dx)
        PlaceSearchText();
}

void TLxDBSearchGrid::resizeEvent(QResizeEvent *event)
{
    TDBGridPlus::resizeEvent(event);
    PlaceSearchText();
}

bool TLxDBSearchGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The dataset state is read before the base edit call, and it is stored only when an editor is
    // actually open afterwards.
    const bool inserting = Dataset() && Dataset()->State() == engine::DatasetState::Insert;
    const bool opened = TDBGridPlus::edit(index, trigger, event);
    if (opened && state() == QAbstractItemView::EditingState)
        m_editingInsertedRecord = inserting;
    return opened;
}

void TLxDBSearchGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter arrives as SubmitModelCache; the base receives NoHint instead, and the move to the
    // next cell is made here unless the grid is read-only.
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache;
    TDBGridPlus::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    if (enter && !ReadOnly())
        MoveToNextEditableCell();
}

void TLxDBSearchGrid::MoveToNextEditableCell()
{
    const QModelIndex here = currentIndex();
    if (!here.isValid())
        return;
    // Returns the first visible, editable column at or after from, or -1 when there is none.
    auto firstEditable = [this](int row, int from) {
        for (int c = from; c < model()->columnCount(); ++c)
            if (!isColumnHidden(c) && CanEditCell(model()->index(row, c)))
                return c;
        return -1;
    };
    // From column 2 in a five-column row, this checks columns 3 and 4.
    const int next = firstEditable(here.row(), here.column() + 1);
    if (next >= 0) {
        setCurrentIndex(model()->index(here.row(), next));
        return;
    }
    int row = here.row() + 1;
    // Set by edit when the editor was opened on a record in Insert state.
    if (m_editingInsertedRecord) {
        // Entering past the last column of a new record starts the next new one.
        try {
            Dataset()->Append();
            // The appended record's row becomes the target; a CurrentRow of -1 is clamped to 0.
            row = std::max(0, static_cast<int>(Dataset()->CurrentRow()));
        } catch (const std::exception &e) {
            // A failed Append is reported, and the current cell stays where it is.
            emit SearchFailed(QString::fromUtf8(e.what()));
            return;
        }
    }
    // Past the last row, the current cell stays where it is.
    if (row >= model()->rowCount())
        return;
    const int first = firstEditable(row, 0);
    if (first >= 0)
        setCurrentIndex(model()->index(row, first));
}

void TLxDBSearchGrid::RebuildPastStates()
{
    if (!m_menuLastState)
        return;
    // Only actions whose object names carry the model's prefix are removed, so other entries in
    // the menu stay.
    for (QAction *action : m_menuLastState->actions())
        if (action->objectName().startsWith(QLatin1String(core::SearchGridModel::kPastStatePrefix)))
            delete action;
    // The group, owned by the menu, keeps one past state checked at a time.
    auto *group = new QActionGroup(m_menuLastState);
    const auto &items = m_search.PastStates();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const core::PastStateItem &item = items[static_cast<std::size_t>(i)];
        QAction *action = m_menuLastState->addAction(PastStateCaption(item.caption));
        action->setObjectName(QString::fromStdString(item.name));
        action->setCheckable(true);
        action->setChecked(i == m_search.CheckedPastState());
        group->addAction(action);
        // Each action captures its own index i for ChoosePastState.
        connect(action, &QAction::triggered, this, [this, i] { m_search.ChoosePastState(i); });
    }
}

void TLxDBSearchGrid::RebuildColumnsMenu()
{
    if (!m_menuColumns)
        return;
    for (QAction *action : m_menuColumns->actions())
        if (action->objectName().startsWith(
                QLatin1String(core::SearchGridModel::kColumnItemPrefix)))
            delete action;
    // With the search off and the grid editable, the menu keeps no column items.
    if (!m_search.SearchActive() && !m_search.GridReadOnly())
        return;
    for (int c = 0; c < TableModel()->columnCount(); ++c) {
        const engine::Field *field = TableModel()->FieldOfColumn(c);
        if (!field)
            continue;
        const core::ColumnMenuItem item = core::SearchGridModel::ColumnMenuItemOf(*field);
        QAction *action = m_menuColumns->addAction(QString::fromStdString(field->DisplayLabel()) +
                                                   QLatin1Char(' ') + Tr("visible"));
        action->setObjectName(QString::fromStdString(item.name));
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(c));
        // Each column's item shows or hides that column through toggled.
        connect(action, &QAction::toggled, this, [this, c](bool on) { setColumnHidden(c, !on); });
    }
}

} // namespace vellum::gui
