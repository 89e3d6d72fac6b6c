/*
 * Paints and handles the title row of a database grid as a QHeaderView subclass. Each section gets
 * a white-to-button-colour gradient, border lines on its right and bottom, and the model's header
 * text in a bold copy of the header font. That text is aligned like its field when the model is a
 * DatasetTableModel, and coloured by any colour set for that column. A press whose Shift/Ctrl/Alt
 * combination differs from the native one arms a pending click on its section and never reaches
 * QHeaderView; moving off the section disarms it, and releasing the same button over it emits
 * columnClick. Native presses, and presses on a resize border, go to QHeaderView unchanged.
 */
#include "gui/grids/grid_title_header.h"

#include "core/grids/grid_cell_rules.h"
#include "gui/grids/dataset_table_model.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace vellum::gui {

GridTitleHeader::GridTitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QFont GridTitleHeader::TitleFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

void GridTitleHeader::SetTitleColor(int column, const QColor &color)
{
    // An invalid colour removes the entry, so TitleColor returns an invalid colour again and
    // paintSection falls back to the palette's ButtonText colour.
    if (color.isValid())
        m_titleColors.insert(column, color);
    else
        m_titleColors.remove(column);
    // paintSection reads m_titleColors only while drawing, so the viewport is repainted for the
    // new colour to show.
    viewport()->update();
}

int GridTitleHeader::TitleHeight() const
{
    // "Wg" has both an ascender and a descender, so the height covers both; a bounding height of
    // 16 gives a row of 20.
    return QFontMetrics(TitleFont()).boundingRect(QStringLiteral("Wg")).height() + 4;
}

QSize GridTitleHeader::sectionSizeFromContents(int logicalIndex) const
{
    // Without a model the label is empty and the width is just the 8 pixels of padding.
    const QString label =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    // Measured in the bold title font so that bold labels fit; the 8 pixels leave room for the
    // 2-left, 3-right text inset used in paintSection.
    return {QFontMetrics(TitleFont()).horizontalAdvance(label) + 8, TitleHeight()};
}

void GridTitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // save and restore bracket the pen and font changes below, so the caller's painter comes back
    // as it was.
    painter->save();
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, palette().color(QPalette::Button));
    painter->fillRect(rect, gradient);
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    // The right line separates neighbouring titles, and the bottom line separates the title row
    // from the cells.
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    Qt::Alignment alignment = Qt::AlignLeft;
    // qobject_cast gives null for any other model, and alignment then stays left.
    const auto *table = qobject_cast<const DatasetTableModel *>(model());
    if (const engine::Field *field = table ? table->FieldOfColumn(logicalIndex) : nullptr) {
        // Check box fields and centred fields are centred, right-aligned fields go right, and all
        // others stay left.
        if (core::IsCheckBoxField(*field) || field->Alignment() == engine::FieldAlignment::Center)
            alignment = Qt::AlignHCenter;
        else if (field->Alignment() == engine::FieldAlignment::Right)
            alignment = Qt::AlignRight;
    }
    painter->setFont(TitleFont());
    // QHash::value returns an invalid QColor for a column without its own colour, which selects
    // the palette colour.
    const QColor own = m_titleColors.value(logicalIndex);
    painter->setPen(own.isValid() ? own : palette().color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(2, 0, -3, 0), int(alignment | Qt::AlignVCenter),
                      model()->headerData(logicalIndex, Qt::Horizontal).toString());
    painter->restore();
}

void GridTitleHeader::mousePressEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    const Qt::KeyboardModifiers modifiers = ClickModifiers(event->modifiers());
    // A press on the border between two titles resizes the column, whatever the modifiers.
    const bool onHandle = cursor().shape() == Qt::SplitHCursor;
    // With m_nativeClick NoModifier, a Ctrl press on section 3 arms 3 and is accepted here, so
    // QHeaderView starts no drag or selection.
    if (section >= 0 && modifiers != m_nativeClick && !onHandle) {
        m_armed = section;
        m_armedButton = event->button();
        m_armedModifiers = modifiers;
        event->accept();
        return;
    }
    // A press that is not armed clears any stale pending click before the default handling.
    m_armed = -1;
    QHeaderView::mousePressEvent(event);
}

void GridTitleHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (m_armed >= 0) {
        // Leaving the armed section cancels the click, but the move is still accepted, so
        // QHeaderView never sees the moves of an armed press.
        if (logicalIndexAt(event->position().toPoint()) != m_armed)
            m_armed = -1;
        event->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridTitleHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_armed < 0) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    const int section = m_armed;
    m_armed = -1;
    event->accept();
    // A different button, or a release over another section, swallows the press without any
    // signal.
    if (event->button() == m_armedButton && logicalIndexAt(event->position().toPoint()) == section)
        emit columnClick(section, m_armedButton, m_armedModifiers, event->position().toPoint());
}

void GridTitleHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click with modifiers is a press like the first.
    if (ClickModifiers(event->modifiers()) != m_nativeClick) {
        // Handled as a press, a quick second Ctrl-press arms again and gives a second columnClick
        // on release, instead of QHeaderView's double-click handling.
        mousePressEvent(event);
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

} // namespace vellum::gui
