// Tool windows: places in "ToolForms.sf", roll up and down, automatic drop-down, snapping.
#include "core/encrypted_files.h"
#include "core/string_holder.h"
#include "gui/tool_form.h"
#include "gui_test_env.h"

#include <QToolButton>
#include <QtTest>

using namespace vellum;
using namespace vellum::gui;

// Two distinct subclasses are needed because places are stored in sections named by class, so each
// keeps its own Left, Top, Width and Height.
class TFToolAlpha : public TFInh_ToolForm {
    Q_OBJECT
public:
    using TFInh_ToolForm::TFInh_ToolForm;
};
class TFToolBeta : public TFInh_ToolForm {
    Q_OBJECT
public:
    using TFInh_ToolForm::TFInh_ToolForm;
};

class ToolFormTest : public QObject {
    Q_OBJECT

private:
    // A new ProgramFolder is made in init and dropped in cleanup, so each test function writes and
    // reads its own ToolForms.sf.
    std::unique_ptr<test::ProgramFolder> m_folder;

    // Each call loads the file again with core::kEncryptedFiles, so it sees what the latest close
    // wrote.
    core::TStringHolder Places() const
    {
        core::TStringHolder h;
        h.LoadFromFile(m_folder->Path(QStringLiteral("ToolForms.sf")), core::kEncryptedFiles);
        return h;
    }

private slots:
    void init() { m_folder = std::make_unique<test::ProgramFolder>(); }
    void cleanup() { m_folder.reset(); }

    // A place set before the first show survives it, and closing writes Left, Top, Width and
    // Height under the class name; a fresh instance that is only shown, with no setGeometry, takes
    // that stored place.
    void firstShowKeepsTheDesignedPlaceAndCloseStoresIt()
    {
        TFToolAlpha tool(m_folder->settings);
        tool.setGeometry(40, 50, 220, 180);
        tool.show();
        QCOMPARE(tool.geometry(), QRect(40, 50, 220, 180));
        QVERIFY(tool.close());
        QVERIFY(!tool.isVisible());
        const core::TStringHolder h = Places();
        QCOMPARE(h.ReadString("TFToolAlpha", "Left", ""), std::string("40"));
        QCOMPARE(h.ReadString("TFToolAlpha", "Top", ""), std::string("50"));
        QCOMPARE(h.ReadString("TFToolAlpha", "Width", ""), std::string("220"));
        QCOMPARE(h.ReadString("TFToolAlpha", "Height", ""), std::string("180"));

        TFToolAlpha again(m_folder->settings);
        again.show();
        QCOMPARE(again.geometry(), QRect(40, 50, 220, 180));
    }

    // Closing while rolled up must store the unrolled 240, not the title-only height, so the next
    // show can restore it.
    void rolledUpWindowStoresItsUnrolledHeight()
    {
        TFToolAlpha tool(m_folder->settings);
        tool.setGeometry(10, 10, 200, 240);
        tool.show();
        tool.findChild<QToolButton *>(QStringLiteral("FBtnUpDn"))->click();
        QVERIFY(tool.RolledUp());
        // Rolled up, the window is the title height plus 2, and maximumHeight is pinned to the
        // same value so it cannot be dragged taller.
        QCOMPARE(tool.height(), tool.TitleHeight() + 2);
        QCOMPARE(tool.maximumHeight(), tool.TitleHeight() + 2);
        tool.close();
        QCOMPARE(Places().ReadString("TFToolAlpha", "Height", ""), std::string("240"));
        tool.show(); // showing again unrolls
        QVERIFY(!tool.RolledUp());
        QCOMPARE(tool.height(), 240);
        QVERIFY(tool.width() >= 150);
    }

    // Two classes closed one after the other must not overwrite each other's sections; the moves
    // after show check that the place at close is stored, not the first one.
    void twoWindowsClosedInTurnBothKeepTheirPlaces()
    {
        TFToolAlpha a(m_folder->settings);
        TFToolBeta b(m_folder->settings);
        a.setGeometry(1, 2, 200, 201);
        b.setGeometry(3, 4, 300, 301);
        a.show();
        b.show();
        a.move(11, 12);
        b.move(13, 14);
        a.close();
        b.close();
        const core::TStringHolder h = Places();
        QCOMPARE(h.ReadString("TFToolAlpha", "Left", ""), std::string("11"));
        QCOMPARE(h.ReadString("TFToolBeta", "Left", ""), std::string("13"));
        QCOMPARE(h.ReadString("TFToolBeta", "Height", ""), std::string("301"));
    }

    void autoDropDownRollsOnLeaveAndUnrollsOnEnter()
    {
        TFToolAlpha tool(m_folder->settings);
        tool.setGeometry(100, 100, 200, 200);
        tool.show();
        // The cursor is put far outside the window, which spans 100..300, so it is not over the
        // window when the leave event arrives.
        QCursor::setPos(900, 900);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&tool, &leave);
        QVERIFY(!tool.RolledUp()); // the setting is off

        // The same leave event now rolls up, so the option is read when the event arrives, not at
        // show.
        m_folder->SetOption("OPT_AutodropTools", "1");
        QCoreApplication::sendEvent(&tool, &leave);
        QVERIFY(tool.RolledUp());
        // Local (5, 5) is global (105, 105), inside the window placed at 100, 100.
        QEnterEvent enter(QPointF(5, 5), QPointF(105, 105), QPointF(105, 105));
        QCoreApplication::sendEvent(&tool, &enter);
        QVERIFY(!tool.RolledUp());
        QCOMPARE(tool.height(), 200);
    }

    void snapsToEdgesWithinFivePixels_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("expected");
        // 4 and 5 are both within 5 pixels of the screen's 0 edges, so the window snaps to (0, 0);
        // in the next row 6 is one pixel too far.
        QTest::newRow("near left and top") << QRect(4, 5, 100, 100) << QPoint(0, 0);
        QTest::newRow("too far") << QRect(6, 6, 100, 100) << QPoint(6, 6);
        // Right edge 897 + 100 = 997 is 3 pixels from 1000, so x becomes 900; y 500 is near no
        // edge and stays.
        QTest::newRow("near right and bottom") << QRect(897, 500, 100, 100) << QPoint(900, 500);
        // Left edge 303 is 3 pixels from the other window's right edge 300, and the rows 220..320
        // overlap 200..300, so x snaps to 300.
        QTest::newRow("beside another window") << QRect(303, 220, 100, 100) << QPoint(300, 220);
        // Rows 700..750 miss the other window's 200..300, so the same 3-pixel gap does not snap.
        QTest::newRow("level with another window, not beside it")
            << QRect(303, 700, 100, 50) << QPoint(303, 700);
    }
    void snapsToEdgesWithinFivePixels()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, expected);
        const QRect screen(0, 0, 1000, 800);
        const QList<QRect> others{QRect(200, 200, 100, 100)};
        QCOMPARE(TFInh_ToolForm::Snap(window, screen, others), expected);
    }

    void componentTextsAndLookAreAppliedOnceBeforeTheFirstShow()
    {
        QStringList loaded;
        int looks = 0;
        // Both hooks are static and capture locals by reference, so they are reset at the end
        // before those locals go out of scope.
        TFInh_SaveForm::SetComponentTextLoader([&](QWidget &form, const QString &className) {
            loaded << className;
            form.setWindowTitle(QStringLiteral("Translated"));
        });
        TFInh_SaveForm::SetLookApplier([&](QWidget &) { ++looks; });
        {
            TFToolBeta tool(m_folder->settings);
            QVERIFY(loaded.isEmpty());
            tool.show();
            tool.hide();
            tool.show();
            // The second show after hide must not call the loader again: it runs once per window.
            QCOMPARE(loaded, QStringList{QStringLiteral("TFToolBeta")});
            QCOMPARE(tool.windowTitle(), QStringLiteral("Translated"));
            QCOMPARE(looks, 1);
            tool.close();
        }
        TFInh_SaveForm::SetComponentTextLoader(nullptr);
        TFInh_SaveForm::SetLookApplier(nullptr);
    }

    void titleIsPaintedAsThePolygon()
    {
        TFToolAlpha tool(m_folder->settings);
        // An empty title keeps text from covering the sampled pixels.
        tool.setWindowTitle(QString());
        tool.resize(300, 200);
        tool.show();
        QWidget *title = tool.findChild<QWidget *>(QStringLiteral("PaintBox1"));
        const QImage image = title->grab().toImage();
        const int w = image.width(), h = image.height();
        // White inside the polygon near the left, window colour beyond its slanted edge.
        QCOMPARE(image.pixelColor(w / 4, h / 2), QColor(Qt::white));
        // Near the top at the right, the slanted edge has already passed, so the window colour
        // shows.
        QVERIFY(image.pixelColor(w - w / 3 - 2, 1) != QColor(Qt::white));
        QVERIFY(image.pixelColor(w - 3, h / 2) != QColor(Qt::white));
    }
};

QTEST_MAIN(ToolFormTest)
#include "tool_form_test.moc"
