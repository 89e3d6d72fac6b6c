/*
 * Connects engine date-time numbers to a QDateTimeEdit that a grid lays over a cell. Values come
 * in through SetEngineValue and go out through EngineValue, both converting through
 * engine::DateParts, and SetKind decides both the display format and how EngineValue trims the
 * value. Tab, Enter, Escape and losing the focus are turned into the accepted, cancelled and left
 * signals, so the owning grid decides what happens to the record. The frame is painted over the
 * base drawing.
 */
#include "gui/grids/ex_date_time_picker.h"

#include "engine/date_time.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>

namespace vellum::gui {

namespace {

// Goes field by field through the engine's decoded parts, milliseconds included, so a round trip
// with ToEngineDateTime keeps the whole time of day.
QDateTime ToQDateTime(double days)
{
    const engine::DateParts p = engine::DecodeDateTime(days);
    return {QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.millisecond)};
}

double ToEngineDateTime(const QDateTime &when)
{
    engine::DateParts p;
    p.year = when.date().year();
    p.month = when.date().month();
    p.day = when.date().day();
    p.hour = when.time().hour();
    p.minute = when.time().minute();
    p.second = when.time().second();
    p.millisecond = when.time().msec();
    return engine::EncodeDateTime(p);
}

} // namespace

TExDateTimePicker::TExDateTimePicker(QWidget *parent) : QDateTimeEdit(parent)
{
    setCalendarPopup(true);
    setFrame(false);
}

void TExDateTimePicker::SetBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void TExDateTimePicker::SetKind(core::PickerKind kind)
{
    m_kind = kind;
    switch (kind) {
    case core::PickerKind::Date:
        setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        break;
    case core::PickerKind::Time:
        setDisplayFormat(QStringLiteral("HH:mm:ss"));
        break;
    case core::PickerKind::DateTime:
        setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    }
}

void TExDateTimePicker::SetEngineValue(const engine::Value &value)
{
    // The blocker lives until the function returns, so setDateTime below emits no dateTimeChanged.
    const QSignalBlocker quiet(this);
    // A null value opens the editor at the current date and time.
    QDateTime when = QDateTime::currentDateTime();
    if (!value.IsNull()) {
        when = ToQDateTime(value.ToDateTime());
        if (m_kind == core::PickerKind::Time)
            when.setDate(QDate::currentDate()); // the picker's date is not the field's
    }
    setDateTime(when);
}

engine::Value TExDateTimePicker::EngineValue() const
{
    QDateTime when = dateTime();
    switch (m_kind) {
    case core::PickerKind::Date:
        // A date picker yields whole days: the time is set to midnight whatever the edit showed.
        when.setTime(QTime(0, 0));
        break;
    case core::PickerKind::Time:
        when.setDate(QDate(1899, 12, 30)); // day 0: the time of day alone
        break;
    case core::PickerKind::DateTime:
        break;
    }
    // The value is made with Value::Date for every kind, time-only values included.
    return engine::Value::Date(ToEngineDateTime(when));
}

bool TExDateTimePicker::event(QEvent *event)
{
    // Tab ends editing instead of moving the focus on.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            emit accepted();
            return true;
        }
    }
    return QDateTimeEdit::event(event);
}

void TExDateTimePicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Text that is typed but not yet parsed is turned into dateTime() first, so the grid
        // reading EngineValue on accepted gets it.
        interpretText();
        emit accepted();
        return;
    case Qt::Key_Escape:
        // Escape restores nothing here; the grid decides what cancelling does.
        emit cancelled();
        return;
    default:
        QDateTimeEdit::keyPressEvent(event);
    }
}

void TExDateTimePicker::focusOutEvent(QFocusEvent *event)
{
    QDateTimeEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return; // its own calendar opened
    const QWidget *focus = QApplication::focusWidget();
    // Focus that moved into the calendar popup's window is still this editor's editing.
    if (focus && calendarWidget() && calendarWidget()->window()->isAncestorOf(focus))
        return;
    // A hidden editor emits nothing, so hiding it on accept or cancel does not also report it as
    // left.
    if (isVisible())
        emit left();
}

void TExDateTimePicker::paintEvent(QPaintEvent *event)
{
    QDateTimeEdit::paintEvent(event);
    QPainter painter(this);
    // A 2-pixel pen on a rectangle inset by 1 pixel is centred on that line, so the frame fills
    // the outermost 2 pixels inside the widget.
    QPen pen(m_borderColor, 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace vellum::gui
