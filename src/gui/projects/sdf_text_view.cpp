// The SDF text view: gutter with line numbers, column geometry and the boundary lines.
#include "gui/projects/sdf_text_view.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace vellum::gui {

namespace {

class Gutter : public QWidget {
public:
    // The gutter only reports its width and forwards painting to the view. The view sets its
    // geometry in resizeEvent and SetGutter.
    explicit Gutter(TSdfTextView *view) : QWidget(view), m_view(view) {}
    QSize sizeHint() const override { return {m_view->GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { m_view->PaintGutter(event); }

private:
    TSdfTextView *m_view;
};

} // namespace

// m_gutter is created in the initializer list, so GutterWidth() in the body already sees the
// default of 3 digits.
TSdfTextView::TSdfTextView(QWidget *parent) : QPlainTextEdit(parent), m_gutter(new Gutter(this))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    // For a vertical scroll (dy not 0), the gutter's pixels shift by the same amount. Otherwise
    // only the strip level with the changed text is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    // The left viewport margin leaves room for the gutter beside the text.
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

void TSdfTextView::SetGutter(int digits, bool leadingZeros)
{
    m_digits = digits;
    m_leadingZeros = leadingZeros;
    setViewportMargins(GutterWidth(), 0, 0, 0);
    const QRect cr = contentsRect();
    // The geometry is set here as well as in resizeEvent, because changing the digits does not
    // resize the view itself.
    m_gutter->setGeometry(cr.left(), cr.top(), GutterWidth(), cr.height());
    m_gutter->update();
}

void TSdfTextView::SetPositions(const std::vector<int> &positions)
{
    m_positions = positions;
    viewport()->update();
}

int TSdfTextView::GutterWidth() const
{
    // 8 pixels of padding plus one digit's advance per digit. With a 7-pixel digit and 3 digits
    // the gutter is 29 pixels wide.
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * m_digits;
}

double TSdfTextView::CharWidth() const
{
    // The width of '0' stands for every column, which holds for the fixed-pitch font set in the
    // constructor.
    return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
}

double TSdfTextView::ColumnLeft(int column) const
{
    // contentOffset().x() turns negative once the text is scrolled right. With margin 4, a
    // 16-pixel scroll and 8-pixel characters, ColumnLeft(1) is -12 and ColumnLeft(3) is 4.
    return document()->documentMargin() + contentOffset().x() + (column - 1) * CharWidth();
}

int TSdfTextView::ColumnAt(double x) const
{
    const double w = CharWidth();
    // A character width of zero or less gives column 0 instead of dividing by it.
    if (w <= 0)
        return 0;
    // floor keeps x left of column 1 at 0 or below. In the example above, x = 4 gives floor(16 /
    // 8) + 1 = 3.
    return static_cast<int>(std::floor((x - ColumnLeft(1)) / w)) + 1;
}

void TSdfTextView::ScrollColumns(int columns)
{
    QScrollBar *bar = horizontalScrollBar();
    // The pixel distance is rounded: 3 columns at 7.5 pixels scroll by 23 pixels.
    bar->setValue(bar->value() + static_cast<int>(std::lround(columns * CharWidth())));
}

void TSdfTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(cr.left(), cr.top(), GutterWidth(), cr.height());
}

void TSdfTextView::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    // The field boundaries over the text: a silver line at the right edge of each column.
    QPainter painter(viewport());
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int p : m_positions) {
        if (p <= 0)
            continue;
        // A boundary p is drawn at the right edge of column p, which is the left edge of column
        // p+1. Lines outside the viewport are skipped.
        const int x = static_cast<int>(std::lround(ColumnLeft(p + 1)));
        if (x >= 0 && x <= viewport()->width())
            painter.drawLine(x, 0, x, viewport()->height());
    }
}

void TSdfTextView::PaintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int top = static_cast<int>(
        std::lround(blockBoundingGeometry(block).translated(contentOffset()).top()));
    const int lineHeight = fontMetrics().height();
    // Walks the blocks from the first visible one until it passes the bottom of the area being
    // repainted.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible()) {
            const int number = block.blockNumber() + 1;
            const QString text =
                m_leadingZeros ? QStringLiteral("%1").arg(number, m_digits, 10, QLatin1Char('0'))
                               : QString::number(number);
            painter.drawText(0, top, m_gutter->width() - 4, lineHeight, Qt::AlignRight, text);
        }
        // Each step follows the block's own height, so the numbers stay level with their lines.
        top += static_cast<int>(std::lround(blockBoundingRect(block).height()));
        block = block.next();
    }
}

} // namespace vellum::gui
