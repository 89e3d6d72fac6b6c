// Page list, header and buttons of parameter dialogs.
#include "gui/param_form.h"

#include "core/shell/page_rows.h"
#include "gui/shell_links.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBox>
#include <QVBoxLayout>

namespace vellum::gui {

// A function-local static created on first use and shared by every dialog; RebuildPageList reads
// it for page icons.
std::vector<QIcon> &LargeImageList()
{
    static std::vector<QIcon> images;
    return images;
}

TFInh_ParamF::TFInh_ParamF(QWidget *parent)
    : TFInh_SaveForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    // The page rows are split at '|', which fits their "panel|group|item|image" form.
    SHPanelItems.SeparateChar = '|';
    SaveStringHolder.SeparateChar = '\0';
    auto *outer = new QHBoxLayout(this);
    m_outlook = new QToolBox(this);
    m_outlook->setObjectName(QStringLiteral("OLOpt_Items"));
    m_outlook->setFixedWidth(150);
    outer->addWidget(m_outlook);

    auto *right = new QVBoxLayout;
    m_pageColumn = right;
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("APanelPaint"));
    m_header->setFixedHeight(48);
    // The filter sends the header's paint events to PaintHeader.
    m_header->installEventFilter(this);
    right->addWidget(m_header);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PChanger_opt"));
    // Stretch 1 gives the pages all spare height, since the header has a fixed height of 48.
    right->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each button gets an object name so that Button() can find it by name.
    auto addButton = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *ok = addButton("BtnOK", QStringLiteral("&OK"));
    ok->setDefault(true);
    QPushButton *cancel = addButton("BtnCancel", QString::fromUtf8("&Mégsem"));
    QPushButton *apply = addButton("BtnApply", QStringLiteral("&Alkalmaz"));
    QPushButton *help = addButton("BtnHelp", QString::fromUtf8("&Segít"));
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    // OK closes only when ApplyChanges succeeds, while Apply leaves the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ApplyChanges())
            Finish(QDialog::Accepted);
    });
    connect(apply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    // Finish hides the dialog rather than closing it, so closeEvent does not run and CancelChanges
    // is called only once.
    connect(cancel, &QPushButton::clicked, this, [this] {
        CancelChanges();
        Finish(QDialog::Rejected);
    });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(WindowHelpTopicOf(this)); });
    resize(640, 440);
}

QAbstractButton *TFInh_ParamF::Button(const QString &name) const
{
    return findChild<QAbstractButton *>(name);
}

void TFInh_ParamF::AddPage(const QString &panelName, QWidget *page)
{
    page->setObjectName(panelName);
    m_pages->addWidget(page);
}

void TFInh_ParamF::AddFooterWidget(QWidget *widget)
{
    // Inserts before the last item, the button row, and after any earlier footers. Example: with
    // header, pages and buttons (count 3), the widget goes in at 2.
    m_pageColumn->insertWidget(m_pageColumn->count() - 1, widget); // the buttons stay last
}

QWidget *TFInh_ParamF::CurrentPage() const
{
    return m_pages->currentWidget();
}

void TFInh_ParamF::RebuildPageList()
{
    // removeItem does not delete the page widget, so each one is deleted here; index 0 is removed
    // until none are left.
    while (m_outlook->count() > 0) {
        QWidget *w = m_outlook->widget(0);
        m_outlook->removeItem(0);
        delete w;
    }
    const auto &images = LargeImageList();
    const QIcon fallback = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    for (const core::PageGroup &group : core::BuildPageGroups(SHPanelItems)) {
        auto *list = new QListWidget;
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(32, 32));
        list->setMovement(QListView::Static);
        list->setFlow(QListView::TopToBottom);
        list->setWrapping(false);
        list->setGridSize(QSize(136, 72));
        list->setWordWrap(true);
        for (const core::PageItem &item : group.items) {
            QIcon icon = fallback;
            // An image index is used only when it falls inside the shared list; otherwise the
            // style's fallback icon is used.
            if (!images.empty() && item.image >= 0 && item.image < static_cast<int>(images.size()))
                icon = images[static_cast<std::size_t>(item.image)];
            auto *entry = new QListWidgetItem(icon, QString::fromStdString(item.text), list);
            // Each item fills its grid cell, with the text centred under the icon.
            entry->setSizeHint(list->gridSize() - QSize(4, 4));
            entry->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
        // A click passes only the item text, so ChooseItem looks the panel up by text.
        connect(list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { ChooseItem(item->text()); });
        m_outlook->addItem(list, QString::fromStdString(group.heading));
    }
}

void TFInh_ParamF::ChooseItem(const QString &itemText)
{
    const QString panel =
        QString::fromStdString(core::PanelOfPageItem(SHPanelItems, itemText.toStdString()));
    // The page is matched by the object name set in AddPage; when nothing matches, the current
    // page stays.
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == panel) {
            ShowPage(m_pages->widget(i));
            break;
        }
    // The header is updated only when the text changes. Once a matching item gives a non-null
    // icon, later matches in any group are neither used nor selected.
    if (itemText != m_headerText) {
        m_headerText = itemText;
        m_headerIcon = {};
        for (int g = 0; g < m_outlook->count(); ++g)
            if (auto *list = qobject_cast<QListWidget *>(m_outlook->widget(g)))
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->text() == itemText && m_headerIcon.isNull()) {
                        m_headerIcon = list->item(i)->icon();
                        list->setCurrentRow(i); // also when chosen from code
                    }
        m_header->update();
    }
}

void TFInh_ParamF::ShowPage(QWidget *page)
{
    // Only the page being shown stays enabled; every other page is disabled.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setEnabled(m_pages->widget(i) == page);
    m_pages->setCurrentWidget(page);
    page->update();
}

void TFInh_ParamF::SetPagesEnabled(bool enabled)
{
    // This changes the pages' child controls, not the page widgets, so ShowPage's per-page
    // enabling is kept.
    for (int i = 0; i < m_pages->count(); ++i)
        for (QWidget *control : m_pages->widget(i)->findChildren<QWidget *>())
            control->setEnabled(enabled);
}

void TFInh_ParamF::showEvent(QShowEvent *event)
{
    ApplyLookOnce();
    TFInh_SaveForm::showEvent(event);
    // Show events from the window system keep the current state. Only a show from code rebuilds
    // the list, chooses the first item of the first group and recentres the dialog.
    if (event->spontaneous())
        return;
    m_headerText.clear();
    m_headerIcon = {};
    RebuildPageList();
    if (m_outlook->count() > 0) {
        m_outlook->setCurrentIndex(0);
        if (auto *list = qobject_cast<QListWidget *>(m_outlook->widget(0));
            list && list->count() > 0) {
            list->setCurrentRow(0);
            ChooseItem(list->item(0)->text());
        }
    }
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFInh_ParamF::PaintHeader()
{
    QPainter p(m_header);
    p.fillRect(m_header->rect(), palette().window());
    const int h = m_header->height();
    // Example: h = 48 gives tenth 4 and an icon of 40 at (10, 4), with the text starting at 10 +
    // 40 + 13 = 63.
    const int tenth = h / 10;
    const int iconSize = h - 2 * tenth;
    int textLeft = 6 + tenth;
    if (!m_headerIcon.isNull()) {
        p.drawPixmap(6 + tenth, tenth, m_headerIcon.pixmap(iconSize, iconSize));
        textLeft += iconSize + 13;
    }
    QFont f = font();
    f.setPointSize(12);
    f.setBold(true);
    p.setFont(f);
    const QRect textRect(textLeft, 0, m_header->width() - textLeft, h);
    // A grey copy offset by 2,2 is drawn first as a shadow under the text.
    p.setPen(QColor(192, 192, 192));
    p.drawText(textRect.translated(2, 2), Qt::AlignVCenter | Qt::AlignLeft, m_headerText);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, m_headerText);
}

bool TFInh_ParamF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::Paint) {
        PaintHeader();
        // Returning true stops the header's own paint handling.
        return true;
    }
    return TFInh_SaveForm::eventFilter(watched, event);
}

int TFInh_ParamF::Exec()
{
    // Resetting to Rejected means that closing through the window frame makes Exec return
    // Rejected.
    m_result = QDialog::Rejected;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    m_loop = &loop;
    // Blocks in a local loop until Finish or closeEvent quits it; m_loop is cleared afterward so a
    // later quit is skipped.
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return m_result;
}

void TFInh_ParamF::Finish(int result)
{
    m_result = result;
    hide();
    if (m_loop)
        m_loop->quit();
}

void TFInh_ParamF::closeEvent(QCloseEvent *event)
{
    // A close that is not an accepted OK counts as a cancel, then quits the loop so Exec returns
    // m_result.
    if (m_result != QDialog::Accepted)
        CancelChanges();
    TFInh_SaveForm::closeEvent(event);
    if (m_loop)
        m_loop->quit();
}

} // namespace vellum::gui
