// The report preview control.
#include "gui/reports/report_preview_control.h"

#include "gui/reports/report_painter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vellum::gui {

namespace {

constexpr int kPageGap = 10; // grey space around the page, in pixels

} // namespace

TFURQRPreview::TFURQRPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("QRPreview"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole viewport itself, so the automatic background fill is switched
    // off.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

void TFURQRPreview::SetReport(const core::ReportDocument *report)
{
    // A null report is allowed and shows nothing. The control always goes back to the first page
    // and renders, even when given the same report again.
    m_report = report;
    m_page = 0;
    Render();
    emit pageChanged(PageNumber());
}

int TFURQRPreview::PageCount() const
{
    return m_report ? m_report->PageCount() : 0;
}

void TFURQRPreview::ShowPage(int number)
{
    if (!m_report)
        return;
    // Turns the 1-based number into a 0-based index: 9 of 5 pages gives 4, and 0 gives 0.
    const int page = std::clamp(number, 1, std::max(1, PageCount())) - 1;
    // Skips the re-render when the page is unchanged and an image already exists.
    if (page == m_page && !m_image.isNull())
        return;
    m_page = page;
    Render();
    verticalScrollBar()->setValue(0);
    emit pageChanged(PageNumber());
}

void TFURQRPreview::ShowPageAtBottom(int number)
{
    ShowPage(number);
    // ShowPage has just scrolled to the top, so the bottom is set afterwards.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TFURQRPreview::SetZoom(int percent)
{
    // Uses the same 10 .. 300 range as the zoom spin box. zoomChanged is emitted only when the
    // zoom really changes.
    percent = std::clamp(percent, 10, 300);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    Render();
    emit zoomChanged(m_zoom);
}

double TFURQRPreview::DotsPerMm(int zoom) const
{
    // At 96 dpi and 150 %, this gives 96 / 25.4 × 1.5 ≈ 5.67 dots per mm.
    return logicalDpiX() / 25.4 * zoom / 100.0;
}

QSize TFURQRPreview::PageSize(int zoom) const
{
    // Without a layout the size falls back to A4. At 96 dpi and 100 %, 210 mm is about 794 pixels.
    const double width = m_layout.widthMm > 0 ? m_layout.widthMm : 210;
    const double height = m_layout.heightMm > 0 ? m_layout.heightMm : 297;
    return {static_cast<int>(std::lround(width * DotsPerMm(zoom))),
            static_cast<int>(std::lround(height * DotsPerMm(zoom)))};
}

int TFURQRPreview::FitZoom() const
{
    const QSize page = PageSize(100);
    const QSize view = viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
    if (page.isEmpty() || view.isEmpty())
        return 100;
    // Takes the smaller ratio so that the whole page fits. A 780 × 580 view and a 794 × 1123 page
    // give min(98.2, 51.6), so 51.
    return std::clamp(static_cast<int>(std::min(100.0 * view.width() / page.width(),
                                                100.0 * view.height() / page.height())),
                      10, 300);
}

int TFURQRPreview::WidthZoom() const
{
    const QSize page = PageSize(100);
    // Leaves room for the vertical scroll bar as well as the gaps.
    const int view = viewport()->width() - 2 * kPageGap - verticalScrollBar()->sizeHint().width();
    if (page.isEmpty() || view <= 0)
        return 100;
    return std::clamp(static_cast<int>(100.0 * view / page.width()), 10, 300);
}

void TFURQRPreview::Render()
{
    if (!m_report || PageCount() == 0) {
        m_layout = {};
        m_image = QImage();
    } else {
        try {
            // When the page cannot be built, the error is reported and an empty layout is painted,
            // so a blank A4 page is shown.
            m_layout = m_report->Page(m_page);
        } catch (const std::exception &e) {
            m_layout = {};
            emit errorOccurred(QString::fromUtf8(e.what()));
        }
        // The whole page is painted once into the image, and paintEvent only copies it onto the
        // viewport.
        m_image = QImage(PageSize(m_zoom), QImage::Format_RGB32);
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        PaintReportPage(painter, m_layout, DotsPerMm(m_zoom));
    }
    UpdateScrollBars();
    viewport()->update();
}

void TFURQRPreview::UpdateScrollBars()
{
    // The scroll range is the overflow: an image 794 pixels wide plus 20 of gaps in a 600-pixel
    // view gives 0 .. 214.
    const QSize total = m_image.size() + QSize(2 * kPageGap, 2 * kPageGap);
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, total.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, total.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(std::max(1, view.width() / 20));
    verticalScrollBar()->setSingleStep(std::max(1, view.height() / 20));
}

void TFURQRPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (m_image.isNull())
        return;
    const QSize view = viewport()->size();
    // A page narrower than the view is centred; a larger one scrolls.
    const int x = m_image.width() + 2 * kPageGap < view.width()
                      ? (view.width() - m_image.width()) / 2
                      : kPageGap - horizontalScrollBar()->value();
    const int y = m_image.height() + 2 * kPageGap < view.height()
                      ? (view.height() - m_image.height()) / 2
                      : kPageGap - verticalScrollBar()->value();
    painter.drawImage(x, y, m_image);
}

void TFURQRPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

bool TFURQRPreview::event(QEvent *event)
{
    // W, S, A and D scroll here also with Ctrl, before any window's shortcut (Ctrl+S saves).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::ControlModifier;
        if (others == Qt::NoModifier && (key->key() == Qt::Key_W || key->key() == Qt::Key_S ||
                                         key->key() == Qt::Key_A || key->key() == Qt::Key_D)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TFURQRPreview::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    // Ctrl jumps to the end of the scroll range instead of moving one step. A and D return at
    // once, so they never turn the page.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int before = v->value();
    switch (event->key()) {
    case Qt::Key_W:
        v->setValue(ctrl ? v->minimum() : v->value() - v->singleStep());
        break;
    case Qt::Key_S:
        v->setValue(ctrl ? v->maximum() : v->value() + v->singleStep());
        break;
    case Qt::Key_A:
        h->setValue(ctrl ? h->minimum() : h->value() - h->singleStep());
        return;
    case Qt::Key_D:
        h->setValue(ctrl ? h->maximum() : h->value() + h->singleStep());
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // At the end of the page S goes on to the next page and W back to the previous one,
    // shown from its bottom.
    if (v->value() != before)
        return;
    // A page turn happens only when the key could not scroll any further.
    if (event->key() == Qt::Key_S && PageNumber() < PageCount())
        ShowPage(PageNumber() + 1);
    else if (event->key() == Qt::Key_W && PageNumber() >= 2)
        ShowPageAtBottom(PageNumber() - 1);
}

void TFURQRPreview::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    viewport()->setCursor(Qt::ClosedHandCursor);
    // The drag starts on any button, but mouseMoveEvent follows only the left one.
    m_dragStart = event->position().toPoint();
}

void TFURQRPreview::mouseMoveEvent(QMouseEvent *event)
{
    // A negative start, set on release, means that no drag is running.
    if (!(event->buttons() & Qt::LeftButton) || m_dragStart.x() < 0)
        return;
    // The page follows the mouse: each increment of movement scrolls one increment back.
    const QPoint pos = event->position().toPoint();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    const int dx = pos.x() - m_dragStart.x();
    const int dy = pos.y() - m_dragStart.y();
    bool moved = false;
    // Each mouse event scrolls at most one step on each axis. The start point moves only after a
    // step, so small movements add up.
    if (std::abs(dx) >= h->singleStep()) {
        h->setValue(h->value() - (dx > 0 ? h->singleStep() : -h->singleStep()));
        moved = true;
    }
    if (std::abs(dy) >= v->singleStep()) {
        v->setValue(v->value() - (dy > 0 ? v->singleStep() : -v->singleStep()));
        moved = true;
    }
    if (moved)
        m_dragStart = pos;
}

void TFURQRPreview::mouseReleaseEvent(QMouseEvent *)
{
    viewport()->unsetCursor();
    m_dragStart = {-1, -1};
}

} // namespace vellum::gui
