// Keyword panels, sizing and the three progress looks of the status bar.
#include "gui/lx_status_bar.h"

#include "core/interaction.h"
#include "gui/dialog_interaction.h"
#include "gui/shell_links.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>

namespace vellum::gui {

namespace {

// The order in which SetStatusItems adds missing panels, and in which StatusItems tests for them.
constexpr TStatusPanelOption kOptions[] = {
    TStatusPanelOption::spoCapsPanel,   TStatusPanelOption::spoNumPanel,
    TStatusPanelOption::spoScrollPanel, TStatusPanelOption::spoTimePanel,
    TStatusPanelOption::spoDatePanel,   TStatusPanelOption::spoDateTimePanel,
    TStatusPanelOption::spoProgress,    TStatusPanelOption::spoHints,
    TStatusPanelOption::spoMain};

bool IsLockKeyword(const QString &t)
{
    // Panels whose text is one of these keywords show a lock indicator.
    return t == QLatin1String("CAPS") || t == QLatin1String("NUM") || t == QLatin1String("SCROLL");
}

bool IsGlyphKeyword(const QString &t)
{
    // Panels whose text is one of these keywords show a glyph and a value.
    return t == QLatin1String("TIME") || t == QLatin1String("DATE") ||
           t == QLatin1String("DATETIME") || t == QLatin1String("HINTS") ||
           t == QLatin1String("MAIN");
}

// The small pictures of the glyph panels, drawn once.
QPixmap Glyph(const QString &keyword)
{
    // Each picture is painted once per keyword and served from this cache afterwards. Any keyword
    // other than the time, date and hints keywords gets the rounded box.
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.find(keyword); it != cache.end())
        return *it;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    if (keyword == QLatin1String("TIME") || keyword == QLatin1String("DATETIME")) {
        p.setBrush(QColor(250, 250, 235));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9));
    } else if (keyword == QLatin1String("DATE")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(200, 40, 40));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.fillRect(QRectF(3.5 + c * 3.5, 8 + r * 3, 2, 2), QColor(60, 60, 60));
    } else if (keyword == QLatin1String("HINTS")) {
        p.setBrush(QColor(255, 230, 90));
        p.drawEllipse(QRectF(3.5, 1.5, 9, 9));
        p.drawRect(QRectF(6, 10.5, 4, 4));
    } else {
        p.setBrush(QColor(90, 140, 220));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
    }
    p.end();
    cache.insert(keyword, pm);
    return pm;
}

} // namespace

const char *PanelKeyword(TStatusPanelOption option)
{
    static const char *const keywords[] = {"CAPS",     "NUM",      "SCROLL", "TIME", "DATE",
                                           "DATETIME", "PROGRESS", "HINTS",  "MAIN"};
    // Each option's integer value is used directly as its index into this list, so the list
    // follows the order of kOptions.
    return keywords[static_cast<int>(option)];
}

// The lock reader defaults to ReadLockKeys. Messages from QStatusBar become the application hint
// that feeds the HINTS panel. A 10 ms timer calls Refresh, which repaints only the panels whose
// contents changed.
TLxStatusBar::TLxStatusBar(QWidget *parent) : QStatusBar(parent), m_lockReader(&ReadLockKeys)
{
    setSizeGripEnabled(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(this, &QStatusBar::messageChanged, this, [this](const QString &message) {
        m_appHint = message;
        Refresh();
    });
    if (auto state = m_lockReader())
        m_lockKeys = *state;
    m_shown = QDateTime::currentDateTime();
    m_timer = new QTimer(this);
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &TLxStatusBar::Refresh);
    m_timer->start();
}

TLxStatusBar::~TLxStatusBar()
{
    m_timer->stop();
}

// Replacing the reader changes where Refresh and the constructor get lock states. An empty
// function turns lock polling off.
void TLxStatusBar::SetLockKeyReader(std::function<std::optional<LockKeyState>()> reader)
{
    m_lockReader = std::move(reader);
}

// The height is one text line plus 10 pixels, whatever the panels contain.
QSize TLxStatusBar::sizeHint() const
{
    return {QStatusBar::sizeHint().width(), fontMetrics().height() + 10};
}

QSize TLxStatusBar::minimumSizeHint() const
{
    return {0, fontMetrics().height() + 10};
}

// Finds the first panel whose text equals the keyword exactly, or returns -1.
int TLxStatusBar::IndexOf(const QString &keyword) const
{
    for (int i = 0; i < PanelCount(); ++i)
        if (m_panels[static_cast<std::size_t>(i)].text == keyword)
            return i;
    return -1;
}

void TLxStatusBar::AddPanel(const QString &text, int width, bool ownerDraw)
{
    m_panels.push_back({text, width, ownerDraw});
    Relayout();
}

void TLxStatusBar::SetPanelWidth(int index, int width)
{
    // An out-of-range index or an unchanged width causes no relayout.
    if (index < 0 || index >= PanelCount() ||
        m_panels[static_cast<std::size_t>(index)].width == width)
        return;
    m_panels[static_cast<std::size_t>(index)].width = width;
    Relayout();
}

void TLxStatusBar::SetPanelText(int index, const QString &text)
{
    if (index < 0 || index >= PanelCount() ||
        m_panels[static_cast<std::size_t>(index)].text == text)
        return;
    m_panels[static_cast<std::size_t>(index)].text = text;
    // A text change only repaints. The width is adjusted when lock and glyph panels are drawn.
    update();
}

void TLxStatusBar::RemovePanel(int index)
{
    if (index < 0 || index >= PanelCount())
        return;
    m_panels.erase(m_panels.begin() + index);
    Relayout();
}

void TLxStatusBar::SetStatusItems(StatusItemSet items)
{
    for (TStatusPanelOption option : kOptions) {
        const QString keyword = QString::fromLatin1(PanelKeyword(option));
        const int index = IndexOf(keyword);
        // Missing keyword panels are appended 50 pixels wide and owner-drawn. Panels for items
        // that are off are removed. Panels already present keep their place.
        if ((items & StatusItem(option)) && index < 0)
            m_panels.push_back({keyword, 50, true});
        else if (!(items & StatusItem(option)) && index >= 0)
            m_panels.erase(m_panels.begin() + index);
    }
    Relayout();
}

StatusItemSet TLxStatusBar::StatusItems() const
{
    StatusItemSet items = 0;
    for (TStatusPanelOption option : kOptions)
        if (IndexOf(QString::fromLatin1(PanelKeyword(option))) >= 0)
            items |= StatusItem(option);
    return items;
}

void TLxStatusBar::SetWhatIsSizing(int index)
{
    // Index 0 is accepted even when there are no panels yet. A negative index also passes and
    // turns automatic sizing off, because Relayout sizes only an index in range.
    if (index != 0 && index >= PanelCount()) {
        const std::string text = "Invalid index value (...<" + std::to_string(PanelCount()) + ")";
        if (m_interaction) {
            m_interaction->ShowWarning(text);
        } else {
            DialogInteraction dialogs(this);
            dialogs.ShowWarning(text);
        }
        return;
    }
    m_whatIsSizing = index;
    Relayout();
}

void TLxStatusBar::SetProgressType(TStatusProgressType type)
{
    m_progressType = type;
    // Only the progress panel is repainted, in the new look.
    InvalidateKeyword("PROGRESS");
}

void TLxStatusBar::SetProgressPosition(int position)
{
    // Positions above the maximum are capped at it.
    m_progressPosition = std::min(position, m_progressMax);
    Refresh();
    // Processing events here lets the bar repaint while the caller is still busy in a long loop.
    QApplication::processEvents();
}

void TLxStatusBar::SetProgressMax(int max)
{
    m_progressMax = max;
    m_progressPosition = 0;
    Refresh();
    QApplication::processEvents();
}

void TLxStatusBar::SetMainText(const QString &text)
{
    // The flag makes the next Refresh repaint the MAIN panel even if the timer fires before this
    // call's Refresh.
    if (text != m_mainText)
        m_mainChanged = true;
    m_mainText = text;
    Refresh();
    QApplication::processEvents();
}

QString TLxStatusBar::TimeText() const
{
    // TIME and DATE show the moment stored in m_shown, which Refresh moves forward only when the
    // shown text would change.
    return QLocale().toString(m_shown.time(), QLocale::LongFormat);
}

QString TLxStatusBar::DateText() const
{
    return QLocale().toString(m_shown.date(), QLocale::ShortFormat);
}

void TLxStatusBar::InvalidateKeyword(const char *keyword)
{
    const int index = IndexOf(QString::fromLatin1(keyword));
    if (index >= 0)
        update(PanelRect(index));
}

void TLxStatusBar::Refresh()
{
    // A hidden or disabled bar skips all polling, so it catches up on its first tick after
    // becoming visible and enabled again.
    if (!isVisible() || !isEnabled())
        return;
    if (m_lockReader) {
        // Only the lock panels whose state flipped are repainted. A failed read keeps the previous
        // states.
        if (auto state = m_lockReader()) {
            if (state->caps != m_lockKeys.caps)
                InvalidateKeyword("CAPS");
            if (state->num != m_lockKeys.num)
                InvalidateKeyword("NUM");
            if (state->scroll != m_lockKeys.scroll)
                InvalidateKeyword("SCROLL");
            m_lockKeys = *state;
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    // A new day repaints every date and time panel. Otherwise the time panels are repainted only
    // when the formatted time differs, even though the timer fires every 10 ms.
    if (now.date() != m_shown.date()) {
        m_shown = now;
        InvalidateKeyword("TIME");
        InvalidateKeyword("DATE");
        InvalidateKeyword("DATETIME");
    } else if (QLocale().toString(now.time(), QLocale::LongFormat) != TimeText()) {
        m_shown = now;
        InvalidateKeyword("TIME");
        InvalidateKeyword("DATETIME");
    }
    // For example, position 30 with maximum 200 gives 30 / (200 / 100.0) = 15 %. A position of 0
    // or a maximum of 0 or less gives 0.
    const int percent =
        m_progressPosition == 0 || m_progressMax <= 0
            ? 0
            : static_cast<int>(std::lround(m_progressPosition / (m_progressMax / 100.0)));
    if (percent != m_percent) {
        m_percent = percent;
        InvalidateKeyword("PROGRESS");
    }
    // Only the part after the last '|' is shown, or the whole message if it has none. For example,
    // "Open|Opens a file" shows "Opens a file".
    const QString longHint = m_appHint.section(QLatin1Char('|'), -1);
    if (longHint != m_hint) {
        m_hint = longHint;
        InvalidateKeyword("HINTS");
    }
    if (m_mainChanged) {
        m_mainChanged = false;
        InvalidateKeyword("MAIN");
    }
}

QRect TLxStatusBar::PanelRect(int index) const
{
    // Panels sit side by side from x = 0 in list order. An index past the end gets a zero-width
    // rectangle after all panels.
    int x = 0;
    for (int i = 0; i < index && i < PanelCount(); ++i)
        x += m_panels[static_cast<std::size_t>(i)].width;
    const int w = index < PanelCount() ? m_panels[static_cast<std::size_t>(index)].width : 0;
    return QRect(x, 0, w, height());
}

int TLxStatusBar::PanelAt(const QPoint &pos) const
{
    for (int i = 0; i < PanelCount(); ++i)
        if (PanelRect(i).contains(pos))
            return i;
    return -1;
}

void TLxStatusBar::Relayout()
{
    // The timer is stopped while widths are recomputed and then restarted, which restarts its 10
    // ms interval.
    m_timer->stop();
    if (m_whatIsSizing >= 0 && m_whatIsSizing < PanelCount()) {
        int others = 0;
        for (int i = 0; i < PanelCount(); ++i)
            if (i != m_whatIsSizing)
                others += m_panels[static_cast<std::size_t>(i)].width;
        // The sizing panel takes whatever width the others leave, never below 0. For example, in a
        // 600-pixel bar with others of 50, 80 and 120, it gets 350.
        m_panels[static_cast<std::size_t>(m_whatIsSizing)].width = std::max(0, width() - others);
    }
    m_timer->start();
    update();
}

void TLxStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    Relayout();
}

void TLxStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Each panel is clipped to its own rectangle and drawn 1 pixel inside it, with a Mid-coloured
    // divider on its right edge.
    painter.fillRect(rect(), palette().window());
    bool widthsChanged = false;
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect r = PanelRect(i);
        auto &panel = m_panels[static_cast<std::size_t>(i)];
        const int before = panel.width;
        painter.save();
        painter.setClipRect(r);
        DrawPanel(painter, i, r.adjusted(1, 1, -1, -1));
        painter.restore();
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(r.topRight(), r.bottomRight());
        widthsChanged = widthsChanged || panel.width != before;
    }
    // Drawing may resize lock and glyph panels to fit their text. When that happens, the relayout
    // is queued until after painting rather than done inside the paint event.
    if (widthsChanged)
        QTimer::singleShot(0, this, [this] { Relayout(); });
}

void TLxStatusBar::DrawPanel(QPainter &painter, int index, const QRect &rect)
{
    auto &panel = m_panels[static_cast<std::size_t>(index)];
    const QString &text = panel.text;
    // Room for a size grip is reserved only on the last panel and only while the grip is on, which
    // the constructor turns off.
    const int grip = isSizeGripEnabled() && index == PanelCount() - 1 ? 12 : 0;
    const QColor fontColor = palette().color(QPalette::WindowText);
    painter.setFont(font());
    if (IsLockKeyword(text)) {
        const bool on = text == QLatin1String("CAPS")  ? m_lockKeys.caps
                        : text == QLatin1String("NUM") ? m_lockKeys.num
                                                       : m_lockKeys.scroll;
        painter.fillRect(rect, palette().window());
        const QRect indicator(rect.left() + 5, rect.center().y() - 2, 10, 5);
        painter.fillRect(indicator, on ? QColor(Qt::green) : QColor(Qt::gray));
        painter.setPen(on ? fontColor : QColor(Qt::gray));
        painter.drawText(QRect(rect.left() + 20, rect.top(), rect.width() - 20, rect.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
        // A lock panel fits its text plus 30 pixels, covering the 20-pixel indicator indent and a
        // margin. The sizing panel keeps the width that Relayout gave it.
        if (index != m_whatIsSizing)
            panel.width = fontMetrics().horizontalAdvance(text) + grip + 30;
    } else if (IsGlyphKeyword(text)) {
        QString value;
        if (text == QLatin1String("TIME"))
            value = TimeText();
        else if (text == QLatin1String("DATE"))
            value = DateText();
        else if (text == QLatin1String("DATETIME"))
            value = DateText() + QLatin1Char(' ') + TimeText();
        else if (text == QLatin1String("HINTS"))
            value = m_hint;
        else
            value = m_mainText;
        const int glyphWidth = DrawGlyphPanel(painter, rect, text, value);
        if (index != m_whatIsSizing)
            panel.width = glyphWidth + fontMetrics().horizontalAdvance(value) + grip + 20;
    } else if (text == QLatin1String("PROGRESS")) {
        DrawProgress(painter, rect);
    } else if (OnDrawPanel) {
        OnDrawPanel(painter, index, rect);
    } else {
        painter.fillRect(rect, palette().window());
        painter.setPen(fontColor);
        painter.drawText(QRect(rect.left() + 2, rect.top(), rect.width() - 2, rect.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

int TLxStatusBar::DrawGlyphPanel(QPainter &painter, const QRect &rect, const QString &keyword,
                                 const QString &text)
{
    painter.fillRect(rect, palette().window());
    QPixmap glyph = Glyph(keyword);
    // A glyph too tall for the panel is scaled to the panel height less 4, with its width reduced
    // in proportion. For example, in a 14-pixel panel, 16×16 becomes 10×10. Panels 4 pixels or
    // less tall keep the full glyph.
    if (glyph.height() > rect.height() - 4 && rect.height() > 4)
        glyph = glyph.scaled(glyph.width() * (rect.height() - 4) / glyph.height(),
                             rect.height() - 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap(rect.left() + 5, rect.center().y() - glyph.height() / 2 + 1, glyph);
    painter.setPen(palette().color(QPalette::WindowText));
    const int x = rect.left() + 5 + glyph.width() + 10;
    painter.drawText(QRect(x, rect.top(), std::max(0, rect.right() - x), rect.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
    // Only the glyph's width is returned. The caller adds the text width itself.
    return glyph.width();
}

void TLxStatusBar::DrawProgress(QPainter &painter, const QRect &rect)
{
    const int p = m_percent;
    const int w = rect.width();
    // For example, a 200-pixel panel at 37 % fills lround(74.0) = 74 pixels.
    const int filled = static_cast<int>(std::lround(w / 100.0 * p));
    const QString text = QString::number(p) + QLatin1String(" %");
    const QColor barColor = palette().color(QPalette::Window);
    switch (m_progressType) {
    case TStatusProgressType::sptWindows: {
        // The text is combined by exclusive-or, so that it shows inverted over the bar.
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(barColor);
        QPainter ip(&image);
        ip.fillRect(QRect(0, 0, filled, rect.height()), Qt::blue);
        QImage textImage(rect.size(), QImage::Format_RGB32);
        textImage.fill(Qt::black);
        QPainter tp(&textImage);
        tp.setFont(font());
        tp.setPen(Qt::white);
        tp.drawText(textImage.rect(), Qt::AlignCenter, text);
        tp.end();
        // The text image is black wherever there is no text, so the XOR changes only the text
        // pixels.
        ip.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        ip.drawImage(0, 0, textImage);
        ip.end();
        painter.drawImage(rect.topLeft(), image);
        break;
    }
    case TStatusProgressType::sptLinux: {
        painter.fillRect(rect, barColor);
        // The raised bevel is drawn only when some progress exists, using the palette's Light,
        // Midlight, Dark and Shadow colours from the outside in.
        if (p > 0) {
            const QRect bar(rect.left(), rect.top(), filled, rect.height());
            const QPalette &pal = palette();
            painter.setPen(pal.color(QPalette::Light));
            painter.drawLine(bar.topLeft(), bar.topRight());
            painter.drawLine(bar.topLeft(), bar.bottomLeft());
            painter.setPen(pal.color(QPalette::Midlight));
            painter.drawLine(bar.topLeft() + QPoint(1, 1), bar.topRight() + QPoint(-1, 1));
            painter.drawLine(bar.topLeft() + QPoint(1, 1), bar.bottomLeft() + QPoint(1, -1));
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(bar.bottomLeft() + QPoint(1, -1), bar.bottomRight() + QPoint(-1, -1));
            painter.drawLine(bar.topRight() + QPoint(-1, 1), bar.bottomRight() + QPoint(-1, -1));
            painter.setPen(pal.color(QPalette::Shadow));
            painter.drawLine(bar.bottomLeft(), bar.bottomRight());
            painter.drawLine(bar.topRight(), bar.bottomRight());
        }
        painter.setPen(palette().color(QPalette::WindowText));
        const int textWidth = fontMetrics().horizontalAdvance(text);
        // At 0 % the text is centred in the whole panel. Otherwise it is centred within the filled
        // part and shown only when it fits. For example, filled 74 with text 30 wide starts 22
        // pixels in.
        if (p == 0) {
            painter.drawText(rect, Qt::AlignCenter, text);
        } else if ((filled - textWidth) / 2 > 0) {
            painter.drawText(
                QRect(rect.left() + (filled - textWidth) / 2, rect.top(), textWidth, rect.height()),
                Qt::AlignVCenter | Qt::AlignLeft, text);
        }
        break;
    }
    case TStatusProgressType::spt3DBar: {
        painter.fillRect(rect, barColor);
        // Blocks fall on a 14-pixel pitch, and only whole blocks are drawn. The colour moves from
        // green to red by each block's place among all blocks the panel could hold. For example,
        // in a 140-pixel panel (10 blocks), block 5 is (128, 127, 0).
        const int blocks = filled / 14;
        const int all = std::max(1, w / 14);
        for (int c = 0; c < blocks; ++c) {
            const int l = rect.left();
            painter.fillRect(QRect(QPoint(l + 14 * c + 2, rect.top() + 3),
                                   QPoint(l + 14 * c + 12, rect.bottom() - 2)),
                             barColor);
            const int red = static_cast<int>(std::lround(c * 255.0 / all));
            const QColor colour(std::clamp(red, 0, 255), std::clamp(255 - red, 0, 255), 0);
            painter.setPen(colour);
            painter.setBrush(colour);
            painter.drawRect(QRect(QPoint(l + 14 * c, rect.top() + 1),
                                   QPoint(l + 14 * c + 10, rect.bottom() - 4)));
        }
        painter.setBrush(Qt::NoBrush);
        break;
    }
    }
}

void TLxStatusBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double-clicking a lock panel toggles that key. Scroll lock cannot be toggled, because
    // ToggleLockKey returns false for it. The hints panel opens the help contents, and the time
    // and date panels start the desktop's date and time settings when that program is found.
    const int index = PanelAt(event->position().toPoint());
    if (index < 0)
        return;
    const QString text = m_panels[static_cast<std::size_t>(index)].text;
    if (text == QLatin1String("CAPS"))
        ToggleLockKey(LockKey::Caps);
    else if (text == QLatin1String("NUM"))
        ToggleLockKey(LockKey::Num);
    else if (text == QLatin1String("SCROLL"))
        ToggleLockKey(LockKey::Scroll);
    else if (text == QLatin1String("HINTS"))
        ShowHelpContents();
    else if (text == QLatin1String("TIME") || text == QLatin1String("DATE") ||
             text == QLatin1String("DATETIME")) {
        // The desktop's date and time settings, where one is installed.
        const QString settings =
            QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        if (!settings.isEmpty())
            QProcess::startDetached(settings, {QStringLiteral("datetime")});
    }
    // The refresh picks up a toggled lock state straight away instead of waiting for the next
    // timer tick.
    Refresh();
}

} // namespace vellum::gui
