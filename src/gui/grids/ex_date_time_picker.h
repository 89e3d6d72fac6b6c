// TExDateTimePicker: the date-time editor that a grid places over a cell. A QDateTimeEdit
// with a calendar popup and a frame of BorderColor drawn around it; it tells the keys that end
// editing and its leaving, and the grid decides what they do to the record.
#pragma once

#include "core/grids/grid_cell_rules.h"
#include "engine/value.h"

#include <QColor>
#include <QDateTimeEdit>

namespace vellum::gui {

class TExDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)

public:
    explicit TExDateTimePicker(QWidget *parent = nullptr);

    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor &color);

    // Shows only the date, only the time or both.
    void SetKind(core::PickerKind kind);
    // The editor's value from an engine date-time (days since 1899-12-30; null shows now),
    // told by no signal; and its value as an engine date-time of its kind.
    void SetEngineValue(const engine::Value &value);
    engine::Value EngineValue() const;

signals:
    void accepted();  // Tab or Enter
    void cancelled(); // Escape
    void left();      // the focus went elsewhere (not to its own calendar)

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor = Qt::white;
    core::PickerKind m_kind = core::PickerKind::Date;
};

} // namespace vellum::gui
