// The splash and about window.
#include "gui/intro_form.h"

#include "gui/app_icon.h"
#include "gui/shell_links.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

namespace vellum::gui {

namespace {

// The label text starts with this prefix, and eventFilter cuts exactly this many characters off
// the front to get the address back, so the two must stay in step.
constexpr const char *kHomePagePrefix = "Home Page:";

} // namespace

// Paints the 520 by 320 picture: a diagonal gradient, with faint lines from y 30 down in steps of
// 22 (14 lines, the last at 316), then the name and a subtitle in white.
QPixmap TFAlt_Intro::MainPicture()
{
    QPixmap pm(520, 320);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 520, 320);
    bg.setColorAt(0, QColor(28, 48, 84));
    bg.setColorAt(1, QColor(70, 110, 160));
    p.fillRect(pm.rect(), bg);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int y = 30; y < 320; y += 22) // faint ruled lines, like a ledger
        p.drawLine(0, y, 520, y);
    QFont title(QStringLiteral("Sans Serif"), 40, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 20, 480, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellum"));
    QFont sub(QStringLiteral("Sans Serif"), 12);
    p.setFont(sub);
    p.drawText(QRect(28, 88, 480, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Database workbench"));
    return pm;
}

// The window is frameless, so the close button and the centring below stand in for the frame; its
// fixed size comes from MainPicture, and every child is placed by absolute geometry within it.
TFAlt_Intro::TFAlt_Intro(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("FAlt_Intro"));
    setWindowTitle(QStringLiteral("Vellum"));
    setWindowIcon(AppIcon());
    const QPixmap picture = MainPicture();
    setFixedSize(picture.size());

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Img_main"));
    m_picture->setPixmap(picture);
    // The picture label fills the whole window; the widgets created after it are drawn on top of
    // it.
    m_picture->setGeometry(rect());

    QPalette light = palette();
    light.setColor(QPalette::WindowText, Qt::white);
    // Places a white-text label with a 28-pixel margin on each side (hence width() - 56) and a
    // height of 20; the callers space their rows 22 apart, at 228, 250 and 272.
    auto makeLabel = [&](const char *name, const QString &text, int y) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setPalette(light);
        label->setGeometry(28, y, width() - 56, 20);
        return label;
    };

    m_credits = new QPlainTextEdit(this);
    m_credits->setObjectName(QStringLiteral("MCredits"));
    m_credits->setReadOnly(true);
    m_credits->setCursorWidth(0); // no visible caret
    m_credits->setPlainText(QStringLiteral(
        "Vellum keeps, moves and checks the data of small desktop database applications:\n"
        "dBASE, FoxPro and Paradox tables, text files and SQL databases.\n\n"
        "Built with Qt, SQLite, Crypto++ and other free software."));
    m_credits->setGeometry(28, 124, width() - 56, 96);

    makeLabel("LabVersion", QStringLiteral("Version: ") + QStringLiteral(VELLUM_VERSION), 228);
    makeLabel("LabNotice", QStringLiteral("Free software; see the licence delivered with it."),
              250);
    m_homePage = makeLabel("LabHomePage",
                           QString::fromLatin1(kHomePagePrefix) + QLatin1Char(' ') +
                               QString::fromLatin1(kHomePage),
                           272);
    m_homePage->setCursor(Qt::PointingHandCursor);
    // Clicks on the home page label reach eventFilter through this filter.
    m_homePage->installEventFilter(this);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("BtnClose"));
    m_close->setText(QStringLiteral("X"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setGeometry(width() - 30, 6, 24, 24);
    connect(m_close, &QToolButton::clicked, this, &QDialog::accept);

    // Moves the window so that its centre falls on the centre of the primary screen's available
    // area; without a primary screen the window stays where Qt puts it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFAlt_Intro::SetStartUp(bool startUp)
{
    // In the start-up state the close button is hidden, and reject and closeEvent both refuse to
    // close, so only code can dismiss the window.
    m_startUp = startUp;
    m_close->setVisible(!startUp);
}

void TFAlt_Intro::reject()
{
    // Escape reaches reject, so this check is what keeps the splash open during start-up.
    if (!m_startUp)
        QDialog::reject();
}

void TFAlt_Intro::closeEvent(QCloseEvent *event)
{
    if (m_startUp)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool TFAlt_Intro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_homePage && event->type() == QEvent::MouseButtonRelease) {
        // The label reads "Home Page: <address>"; dropping the prefix leaves " <address>", and
        // trimming removes the space before the address is opened.
        const QString address = m_homePage->text().mid(int(qstrlen(kHomePagePrefix))).trimmed();
        OpenUrl(QUrl(address));
        // Returning true consumes the release, so the label does no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vellum::gui
