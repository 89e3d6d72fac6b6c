// The title row of a database grid: each title painted with a vertical gradient and the
// field's label in bold; a press with a modifier combination other than the native one is
// kept from the header (no column drag or selection) and becomes a column click on release.
#pragma once

#include <QColor>
#include <QHash>
#include <QHeaderView>

namespace vellum::gui {

class GridTitleHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit GridTitleHeader(QWidget *parent = nullptr);

    void SetNativeClick(Qt::KeyboardModifiers modifiers) { m_nativeClick = modifiers; }
    // A title's own text colour (an invalid colour gives the title its usual one back).
    void SetTitleColor(int column, const QColor &color);
    QColor TitleColor(int column) const { return m_titleColors.value(column); }
    // The height of the title row: the text height of "Wg" in the title font, plus 4.
    int TitleHeight() const;

signals:
    // Released over the title where the button was pressed with non-native modifiers.
    void columnClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                     QPoint pos);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QFont TitleFont() const;

    Qt::KeyboardModifiers m_nativeClick = Qt::NoModifier;
    QHash<int, QColor> m_titleColors;
    int m_armed = -1; // the column of a pending column click
    Qt::MouseButton m_armedButton = Qt::NoButton;
    Qt::KeyboardModifiers m_armedModifiers;
};

// Modifiers that title clicks tell apart.
inline Qt::KeyboardModifiers ClickModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace vellum::gui
