// The panel switcher brings named panels of its window to the front and warns on an index
// beyond its names.
#include "core/scripted_interaction.h"
#include "gui/panel_changer.h"

#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

namespace {

// A window with two overlapping pages and a switcher over them.
struct Pages {
    // A 100 by 100 window whose two pages both fill it, so the widget at the centre is always the
    // topmost page.
    QWidget window;
    QWidget *pageA = new QWidget(&window);
    QWidget *pageB = new QWidget(&window);
    // Declared after the pages, so both pages already exist when the switcher is built on the
    // window.
    TPanelChanger changer{&window};
    core::ScriptedInteraction ui;
    // Each panel passed to the bring-front callback, in call order.
    QList<QWidget *> broughtFront;

    Pages()
    {
        window.resize(100, 100);
        for (auto [page, name] : {std::pair{pageA, "PageA"}, std::pair{pageB, "PageB"}}) {
            page->setObjectName(QString::fromLatin1(name));
            page->setGeometry(0, 0, 100, 100);
        }
        // PageB starts on top, so a switch to PageA shows as a change of Front.
        pageB->raise();
        window.show();
        // Warnings go to the scripted interaction, which records them instead of showing a box.
        changer.SetInteraction(&ui);
        // The callback also checks that the sender is this switcher.
        changer.OnBringFrontPanel = [this](TPanelChanger &sender, QWidget *panel) {
            QCOMPARE(&sender, &changer);
            broughtFront << panel;
        };
    }
    // The topmost child at the window's centre.
    QWidget *Front() { return window.childAt(50, 50); }
};

} // namespace

class PanelChangerTest : public QObject {
    Q_OBJECT

private slots:
    void settingNamesAndIndexBringsThePanelToTheFront()
    {
        Pages pages;
        QCOMPARE(pages.Front(), pages.pageB);
        // Setting the names alone brings the panel at the current index, 0, to the front.
        pages.changer.SetPanelNames({QStringLiteral("PageA"), QStringLiteral("PageB")});
        QCOMPARE(pages.Front(), pages.pageA);
        pages.changer.SetShowPanel(1);
        QCOMPARE(pages.Front(), pages.pageB);
        pages.changer.SetShowPanel(0);
        QCOMPARE(pages.Front(), pages.pageA);
        // There are three callbacks: one from setting the names, then one for index 1 and one for
        // index 0.
        QCOMPARE(pages.broughtFront, (QList<QWidget *>{pages.pageA, pages.pageB, pages.pageA}));
        QVERIFY(pages.ui.Questions().empty());
    }

    void indexBeyondTheNamesWarnsAndKeepsThePanel()
    {
        Pages pages;
        pages.changer.SetPanelNames({QStringLiteral("PageA"), QStringLiteral("PageB")});
        pages.changer.SetShowPanel(1);
        pages.broughtFront.clear();
        // With two names, index 2 is out of range. The warning quotes the name count as "(...<2)",
        // the index stays 1 and no callback runs.
        pages.changer.SetShowPanel(2);
        QCOMPARE(pages.ui.TakeTexts(), std::vector<std::string>{"Invalid index value (...<2)"});
        QCOMPARE(pages.ui.Questions()[0].kind, core::MessageKind::Warning);
        QCOMPARE(pages.ui.Questions()[0].buttons, core::Buttons::Ok);
        QCOMPARE(pages.changer.ShowPanel(), quint16(1));
        QCOMPARE(pages.Front(), pages.pageB);
        QVERIFY(pages.broughtFront.isEmpty());
    }

    void namesThatNameNoPanelShowNothing_data()
    {
        // Rows: an empty list warns only for index 1, with "(...<0)". Unknown or blank names give
        // no warning and bring nothing up.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("warning");
        QTest::newRow("empty list, index 0") << QStringList{} << 0 << QString();
        QTest::newRow("empty list, index 1") << QStringList{} << 1 << "Invalid index value (...<0)";
        QTest::newRow("unknown name") << QStringList{"PageX"} << 0 << QString();
        QTest::newRow("blank name") << QStringList{""} << 0 << QString();
    }
    void namesThatNameNoPanelShowNothing()
    {
        QFETCH(QStringList, names);
        QFETCH(int, index);
        QFETCH(QString, warning);
        Pages pages;
        pages.changer.SetPanelNames(names);
        // The fetched int is narrowed to the switcher's 16-bit index type.
        pages.changer.SetShowPanel(quint16(index));
        QCOMPARE(pages.Front(), pages.pageB);
        QVERIFY(pages.broughtFront.isEmpty());
        const auto texts = pages.ui.TakeTexts();
        // When no message was recorded, an empty QString stands for "no warning".
        QCOMPARE(texts.empty() ? QString() : QString::fromStdString(texts[0]), warning);
    }

    // Shrinking the list to one name keeps index 1 and does not change the front page.
    void shorterNamesLeaveTheIndexAndShowNothing()
    {
        Pages pages;
        pages.changer.SetPanelNames({QStringLiteral("PageB"), QStringLiteral("PageA")});
        pages.changer.SetShowPanel(1);
        QCOMPARE(pages.Front(), pages.pageA);
        pages.changer.SetPanelNames({QStringLiteral("PageB")});
        QCOMPARE(pages.changer.ShowPanel(), quint16(1));
        QCOMPARE(pages.Front(), pages.pageA);
    }
};

QTEST_MAIN(PanelChangerTest)
#include "panel_changer_test.moc"
