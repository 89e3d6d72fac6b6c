// Tool window frame: title painting, roll up and down, snapping and remembered places.
#include "gui/tool_form.h"

#include "gui/guarded.h"

#include "core/encrypted_files.h"
#include "core/shell/tool_form_places.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vellum::gui {

namespace {

// A one-pixel border, used both as the layout margin and as the outline drawn in paintEvent.
constexpr int kFrame = 1;
constexpr int kMinWidth = 150;

// Edges are tried in order, each first against the window's start and then against its end. For
// example, with start 1615, length 300 and edge 1920, the end 1915 is 5 away. If kSnapDistance is
// at least 5, the result is 1620, so the window ends at the edge.
int SnapAxis(int start, int length, std::initializer_list<int> edges)
{
    for (int edge : edges) {
        if (std::abs(start - edge) <= TFInh_ToolForm::kSnapDistance)
            return edge;
        if (std::abs(start + length - edge) <= TFInh_ToolForm::kSnapDistance)
            return edge - length;
    }
    return start;
}

} // namespace

// The window is frameless, stays on top and draws its own title bar. The bar's fixed height is the
// font height plus 8, and the buttons are 4 pixels smaller than the bar.
TFInh_ToolForm::TFInh_ToolForm(core::Settings &settings, QWidget *parent)
    : TFInh_SaveForm(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_settings(settings)
{
    SHSaveForm.SeparateChar = '\0';
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kFrame, kFrame, kFrame, kFrame);
    outer->setSpacing(0);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("PanTitlBar"));
    m_titleBar->setFixedHeight(fontMetrics().height() + 8);
    auto *titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(0, 0, 2, 0);
    titleLayout->setSpacing(0);
    m_titlePaint = new QWidget(m_titleBar);
    m_titlePaint->setObjectName(QStringLiteral("PaintBox1"));
    // The filter sends painting, double clicks and dragging on the title area to eventFilter.
    m_titlePaint->installEventFilter(this);
    titleLayout->addWidget(m_titlePaint, 1);

    auto *right = new QWidget(m_titleBar);
    right->setObjectName(QStringLiteral("PanTitlRg"));
    auto *rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(1);
    const int buttonSize = m_titleBar->height() - 4;
    m_rollButton = new QToolButton(right);
    m_rollButton->setObjectName(QStringLiteral("FBtnUpDn"));
    m_rollButton->setAutoRaise(true);
    m_rollButton->setFixedSize(buttonSize, buttonSize);
    m_rollButton->setArrowType(Qt::UpArrow);
    m_closeButton = new QToolButton(right);
    m_closeButton->setObjectName(QStringLiteral("FBtnClose"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFixedSize(buttonSize, buttonSize);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    rightLayout->addWidget(m_rollButton);
    rightLayout->addWidget(m_closeButton);
    titleLayout->addWidget(right);
    outer->addWidget(m_titleBar);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    outer->addWidget(m_client, 1);

    connect(m_rollButton, &QToolButton::clicked, this, [this] { SetRolledUp(!m_rolledUp); });
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);

    // The minimum height equals the rolled-up height, so a rolled-up window is never below its
    // minimum.
    setMinimumSize(kMinWidth, TitleHeight() + FrameHeight());
    resize(260, 300);
    m_savedWidth = width();
    m_savedHeight = height();
}

int TFInh_ToolForm::TitleHeight() const
{
    return m_titleBar->height();
}

int TFInh_ToolForm::FrameHeight() const
{
    return 2 * kFrame;
}

void TFInh_ToolForm::SetRolledUp(bool rolledUp)
{
    if (rolledUp == m_rolledUp)
        return;
    // m_rolledUp is set before resizing, so resizeEvent does not record the rolled-up height as
    // the open one.
    m_rolledUp = rolledUp;
    m_rollButton->setArrowType(rolledUp ? Qt::DownArrow : Qt::UpArrow);
    m_client->setVisible(!rolledUp);
    const int rolled = TitleHeight() + FrameHeight();
    if (rolledUp) {
        // The maximum height is capped so the user cannot stretch a rolled-up window. Unrolling
        // lifts the cap and restores m_savedHeight.
        setMaximumHeight(rolled);
        resize(width(), rolled);
    } else {
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), m_savedHeight);
    }
}

std::string TFInh_ToolForm::PlacesFile() const
{
    return m_settings.OutputDir() + core::kToolFormsFile;
}

void TFInh_ToolForm::LoadPlace()
{
    // The window is unrolled first, so the stored geometry applies to the open window. The width
    // is raised to at least kMinWidth and the height to at least the minimum height.
    SetRolledUp(false);
    const auto place = core::LoadToolFormPlace(PlacesFile(), FormClassName(this).toStdString(),
                                               core::kEncryptedFiles);
    if (place) {
        setGeometry(place->left, place->top, std::max(place->width, kMinWidth),
                    std::max(place->height, minimumHeight()));
        m_savedWidth = width();
        m_savedHeight = height();
    }
    // Without a stored place, this brings back the last open height.
    resize(width(), m_savedHeight);
}

void TFInh_ToolForm::SavePlace()
{
    // The saved size, not the current one, is stored, so a rolled-up window still records its open
    // size.
    core::SaveToolFormPlace(PlacesFile(), FormClassName(this).toStdString(),
                            {x(), y(), m_savedWidth, m_savedHeight}, core::kEncryptedFiles);
}

QPoint TFInh_ToolForm::Snap(const QRect &window, const QRect &screen, const QList<QRect> &others)
{
    // Screen edges are tried first. A window is snapped to another tool window only on an axis
    // that did not snap to the screen, and only if the two overlap or touch on the other axis. The
    // other window's edges are its far side, to sit beside it, and its near side, to align with
    // it.
    int left = SnapAxis(window.left(), window.width(), {screen.left(), screen.right() + 1});
    int top = SnapAxis(window.top(), window.height(), {screen.top(), screen.bottom() + 1});
    for (const QRect &o : others) {
        const bool besideVertically =
            window.top() <= o.bottom() + 1 && window.bottom() + 1 >= o.top();
        const bool besideHorizontally =
            window.left() <= o.right() + 1 && window.right() + 1 >= o.left();
        if (left == window.left() && besideVertically)
            left = SnapAxis(window.left(), window.width(), {o.right() + 1, o.left()});
        if (top == window.top() && besideHorizontally)
            top = SnapAxis(window.top(), window.height(), {o.bottom() + 1, o.top()});
    }
    return {left, top};
}

void TFInh_ToolForm::showEvent(QShowEvent *event)
{
    ApplyLookOnce();
    TFInh_SaveForm::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore. Only a show made by the
    // program reloads the stored place.
    if (!event->spontaneous())
        LoadPlace();
}

void TFInh_ToolForm::closeEvent(QCloseEvent *event)
{
    SavePlace();
    // Each close stores the place and ends any modal loop that ExecModal started.
    event->accept(); // hidden, not destroyed
    if (m_loop)
        m_loop->quit();
}

int TFInh_ToolForm::ExecModal()
{
    // The result stays 0 unless Finish sets another one before closing.
    m_result = 0; // QDialog::Rejected
    ExecWindowModal(*this, m_loop);
    return m_result;
}

void TFInh_ToolForm::Finish(int result)
{
    m_result = result;
    close();
}

void TFInh_ToolForm::resizeEvent(QResizeEvent *event)
{
    TFInh_SaveForm::resizeEvent(event);
    // The size is recorded only while the window is open, so the rolled-up height never replaces
    // the open one.
    if (!m_rolledUp) {
        m_savedWidth = width();
        m_savedHeight = height();
    }
}

void TFInh_ToolForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ApplyLookOnce();
    if (event->type() == QEvent::WindowTitleChange)
        m_titlePaint->update();
    TFInh_SaveForm::changeEvent(event);
}

void TFInh_ToolForm::enterEvent(QEnterEvent *event)
{
    if (m_settings.AutoDropTools())
        SetRolledUp(false);
    TFInh_SaveForm::enterEvent(event);
}

void TFInh_ToolForm::leaveEvent(QEvent *event)
{
    // The window rolls up only when the cursor is really outside its frame.
    if (m_settings.AutoDropTools() && !frameGeometry().contains(QCursor::pos()))
        SetRolledUp(true);
    TFInh_SaveForm::leaveEvent(event);
}

void TFInh_ToolForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Dark));
    // The rectangle is shrunk by one pixel so the right and bottom lines fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFInh_ToolForm::PaintTitle(QWidget &title)
{
    QPainter p(&title);
    const int w = title.width();
    const int h = title.height();
    p.fillRect(title.rect(), palette().window());
    p.setRenderHint(QPainter::Antialiasing);
    QFont bold = font();
    bold.setBold(true);
    // The slant of the title tab stands at two thirds of the width, or further right when the
    // caption needs it (a longer caption of another language); a caption still too long is
    // elided.
    const int textWidth = QFontMetrics(bold).horizontalAdvance(windowTitle()) + 12;
    // For example, with w=300, h=24 and a text width of 100, the candidates are 200 and 148. The
    // larger one, 200, lies within [48, 300]. The top edge runs to 154 and slants down to 200,
    // leaving 147 pixels for the caption.
    const int slantEnd = std::clamp(std::max(w - w / 3, textWidth + 2 * h), 2 * h, w);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const QPoint polygon[] = {{0, 0}, {slantEnd - 2 * h + 2, 0}, {slantEnd, h}, {w, h}, {0, h}};
    p.drawPolygon(polygon, 5);
    p.setFont(bold);
    p.setPen(Qt::black);
    const int room = std::max(0, slantEnd - 2 * h - 5);
    p.drawText(QRect(5, 0, room, h), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(bold).elidedText(windowTitle(), Qt::ElideRight, room));
}

bool TFInh_ToolForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_titlePaint)
        return TFInh_SaveForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        PaintTitle(*m_titlePaint);
        return true;
    case QEvent::MouseButtonDblClick:
        SetRolledUp(!m_rolledUp);
        return true;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // The offset is kept so the window moves with the grab point instead of jumping to the
            // cursor.
            m_dragOffset = mouse->globalPosition().toPoint() - pos();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint wanted = mouse->globalPosition().toPoint() - m_dragOffset;
            // Only visible tool windows other than this one are snap targets, and the result goes
            // through Snap before the move. Each title-bar mouse event returns true, so it is
            // consumed here.
            const QRect area = screen() ? screen()->availableGeometry() : QRect();
            QList<QRect> others;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != this && w->isVisible() && qobject_cast<TFInh_ToolForm *>(w))
                    others << w->frameGeometry();
            move(Snap(QRect(wanted, size()), area, others));
        }
        return true;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return TFInh_SaveForm::eventFilter(watched, event);
    }
}

} // namespace vellum::gui
