// Parameter dialogs: the page list from page rows, page switching and the header.
#include "gui/param_form.h"

#include <QAbstractButton>
#include <QDialog>
#include <QListWidget>
#include <QToolBox>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

// Each private slot is one test that builds its own dialog on the stack, so no state carries from
// one test to the next.
class ParamFormTest : public QObject {
    Q_OBJECT

private slots:
    void pageRowsBuildGroupsAndChoosingShowsThePage()
    {
        TFInh_ParamF dialog;
        auto *view = new QWidget;
        auto *dirs = new QWidget;
        auto *system = new QWidget;
        dialog.AddPage(QStringLiteral("PView"), view);
        dialog.AddPage(QStringLiteral("PDirs"), dirs);
        dialog.AddPage(QStringLiteral("PSystem"), system);
        // Each row splits on '|' into the page name given to AddPage, a group caption, the item
        // text and a number; rows sharing a group become one toolbox entry, so these three rows
        // give two groups, the first holding two items.
        dialog.SHPanelItems.Strings() = {"PView|Settings|View|0",
                                         "PDirs|Settings|Directory & user opt|1",
                                         "PSystem|Program|System|2"};
        dialog.show();

        QToolBox *list = dialog.PageList();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QStringLiteral("Settings"));
        QCOMPARE(qobject_cast<QListWidget *>(list->widget(0))->count(), 2);
        // Showing opens the first group at its first item.
        QCOMPARE(dialog.CurrentPage(), view);
        // The header takes the item text, the third field of the row, not the page name.
        QCOMPARE(dialog.HeaderText(), QStringLiteral("View"));
        // Only the shown page is enabled; the other pages stay disabled until chosen.
        QVERIFY(view->isEnabled());
        QVERIFY(!dirs->isEnabled());

        // Items are chosen by their text, so "System" finds the row whose page is PSystem, in the
        // second group.
        dialog.ChooseItem(QStringLiteral("System"));
        QCOMPARE(dialog.CurrentPage(), system);
        QCOMPARE(dialog.HeaderText(), QStringLiteral("System"));
        QVERIFY(system->isEnabled());
        QVERIFY(!view->isEnabled());

        // The header shows the item's text in bold, with a silver shadow.
        const QImage header = dialog.Header()->grab().toImage();
        // Every pixel is scanned: an exact (192, 192, 192) pixel marks the shadow, and a gray
        // level under 60, such as black text at 0, marks the bold text itself.
        bool silver = false, dark = false;
        for (int x = 0; x < header.width(); ++x)
            for (int y = 0; y < header.height(); ++y) {
                const QColor c = header.pixelColor(x, y);
                silver = silver || c == QColor(192, 192, 192);
                dark = dark || qGray(c.rgb()) < 60;
            }
        QVERIFY(silver && dark);
    }

    void buttonsCarryTheirTexts()
    {
        TFInh_ParamF dialog;
        QCOMPARE(dialog.Button(QStringLiteral("BtnOK"))->text(), QStringLiteral("&OK"));
        QCOMPARE(dialog.Button(QStringLiteral("BtnCancel"))->text(), QString::fromUtf8("&Mégsem"));
        QCOMPARE(dialog.Button(QStringLiteral("BtnApply"))->text(), QStringLiteral("&Alkalmaz"));
        QCOMPARE(dialog.Button(QStringLiteral("BtnHelp"))->text(), QString::fromUtf8("&Segít"));
    }

    void okEndsTheModalRunAccepted()
    {
        TFInh_ParamF dialog;
        // The zero-delay timer fires only once Exec has started its event loop, so the click lands
        // on the shown dialog and ends that loop.
        QTimer::singleShot(0, &dialog, [&] { dialog.Button(QStringLiteral("BtnOK"))->click(); });
        QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // The same dialog runs a second modal loop, so it can be reused after being accepted, and
        // Cancel gives Rejected.
        QTimer::singleShot(0, &dialog,
                           [&] { dialog.Button(QStringLiteral("BtnCancel"))->click(); });
        QCOMPARE(dialog.Exec(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(ParamFormTest)
#include "param_form_test.moc"
