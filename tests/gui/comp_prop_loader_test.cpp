// Component texts: "?" and blank fields keep the designed texts, Inherited comes first, frames'
// children are found by name, hints wrap, and texts written back read the same.
#include "gui/comp_prop_loader.h"
#include "gui/icon_sets.h"
#include "gui/save_form.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vellum::gui;

namespace vellum::gui {
// A form with designed texts whose children carry the object names the ini entries are keyed by;
// the label sits inside a group box and the action is not a widget, so the loader must find both
// by name.
class TFPar_Sample : public TFInh_SaveForm {
    Q_OBJECT
public:
    TFPar_Sample()
    {
        setWindowTitle("designed");
        ok = new QPushButton("OK", this);
        ok->setObjectName("BtnOk");
        frame = new QGroupBox("frame", this);
        frame->setObjectName("Frame1");
        label = new QLabel("label", frame);
        label->setObjectName("LblName");
        action = new QAction("act", this);
        action->setObjectName("ActSave");
    }
    QPushButton *ok;
    QGroupBox *frame;
    QLabel *label;
    QAction *action;
};
} // namespace vellum::gui

class CompPropLoaderTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Opens with Truncate, so each call replaces whatever an earlier test wrote to the same
    // Components.ini in the shared temporary folder.
    QString Write(const QByteArray &text)
    {
        const QString path = m_dir.filePath("Components.ini");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return path;
    }
    // Loads Inherited before the form's own section, so the class section wins for any key in both
    // unless its field is "?" or blank, which keeps the Inherited value.
    static void LoadWindow(TCompPropLoader &loader, QWidget &form)
    {
        for (const char *section : {"Inherited", "TFPar_Sample"}) {
            loader.IniFileSection = section;
            loader.LoadTexts(form);
        }
    }

private slots:
    void loadsCaptionsHintsAndKeys()
    {
        // Each entry has seven fields split by the character with code 166: caption, hint as
        // short|long, shortcut, a field left empty here, help context, tag and image number. The
        // form's own object name keys the window title, and "Missing" names no object of the form.
        const QString file = Write("[Inherited]\n"
                                   "BtnOk=Base OK¦?¦¦¦¦¦\n"
                                   "LblName=Inherited label¦¦¦¦¦¦\n"
                                   "[TFPar_Sample]\n"
                                   "TFPar_Sample=Options window¦¦¦¦12¦¦\n"
                                   "BtnOk=?¦Saves it|Saves the settings and closes¦Ctrl+S¦¦¦7¦3\n"
                                   "LblName=Name:¦¦¦¦¦¦\n"
                                   "Missing=Nobody¦¦¦¦¦¦\n"
                                   "ActSave=&Save¦¦Ctrl+Shift+S¦¦¦¦\n");
        TFPar_Sample form;
        TCompPropLoader loader = TCompPropLoader::ForWindows(file);
        LoadWindow(loader, form);
        QCOMPARE(form.windowTitle(), QString("Options window"));
        QCOMPARE(form.property("helpContext").toInt(), 12);
        // "?" in the class section keeps what Inherited set.
        QCOMPARE(form.ok->text(), QString("Base OK"));
        QCOMPARE(form.ok->toolTip(), QString("Saves it"));
        QCOMPARE(form.ok->statusTip(), QString("Saves the settings and closes"));
        QCOMPARE(form.ok->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(form.ok->property("tag").toInt(), 7);
        QCOMPARE(form.ok->property("imageIndex").toInt(), 3);
        // The label inside the frame is found by name; the class section overrides Inherited.
        QCOMPARE(form.label->text(), QString("Name:"));
        // Frame1 has no entry in either section, so its designed title stays.
        QCOMPARE(form.frame->title(), QString("frame"));
        QCOMPARE(form.action->text(), QString("&Save"));
        QCOMPARE(form.action->shortcut(), QKeySequence("Ctrl+Shift+S"));
    }

    void imageNumbersTakeIconsFromTheSharedSet()
    {
        // Fills the shared icon set from the source resources; the test requires the call to
        // return 30.
        QCOMPARE(LoadIconSets(VELLUM_SOURCE_RESOURCES "/"), 30);
        const QString file = Write("[TFPar_Sample]\n"
                                   "BtnOk=?¦¦¦¦¦¦4\n"
                                   "ActSave=?¦¦¦¦¦¦999\n");
        TFPar_Sample form;
        TCompPropLoader loader = TCompPropLoader::ForWindows(file);
        loader.IniFileSection = "TFPar_Sample";
        loader.LoadTexts(form);
        QCOMPARE(form.ok->property("imageIndex").toInt(), 4);
        QVERIFY(!form.ok->icon().isNull());
        QCOMPARE(form.ok->icon().pixmap(32).toImage(), SharedIcon(4).pixmap(32).toImage());
        // A number beyond the set keeps the designed icon.
        QVERIFY(form.action->icon().isNull());
        // The number is still stored as a property although no icon was taken for it.
        QCOMPARE(form.action->property("imageIndex").toInt(), 999);
        // The small and disabled forms travel with the icon.
        QVERIFY(SharedIcon(4).availableSizes().contains(QSize(16, 16)));
        QVERIFY(!SharedIcon(4).pixmap(32, QIcon::Disabled).isNull());
        // Loading from a folder that does not exist leaves the shared set empty, so later lookups
        // give a null icon.
        LoadIconSets("/nonexistent/");
        QVERIFY(SharedIcon(4).isNull());
    }

    void missingFileKeepsTexts()
    {
        TFPar_Sample form;
        TCompPropLoader loader = TCompPropLoader::ForWindows(m_dir.filePath("none.ini"));
        LoadWindow(loader, form);
        QCOMPARE(form.windowTitle(), QString("designed"));
        QCOMPARE(form.ok->text(), QString("OK"));
    }

    // Worked case: the first stop, after "table." at column 32, is before 45, so there is no break
    // there. The next, after "copy:" at column 57, is past 45, so the line breaks there and the
    // following space starts the next line. A 12-character hint is returned unchanged.
    void wrapsHintsAfterStopsPastColumn45()
    {
        const QString hint = "Copies the records of the table. Then it checks the copy: twice.";
        const QString wrapped = TCompPropLoader::WrapHint(hint);
        QCOMPARE(wrapped,
                 QString("Copies the records of the table. Then it checks the copy:\n twice."));
        QCOMPARE(TCompPropLoader::WrapHint("Short. Hint."), QString("Short. Hint."));
    }

    void saveThenLoadRoundTrips()
    {
        // The file already holds a BtnOk entry; the reload below shows SaveTexts left it in place.
        const QString file = Write("[TFPar_Sample]\nBtnOk=Kept¦¦¦¦¦¦\n");
        {
            // The writing form lives in its own block, so it is gone before a fresh form reads the
            // file back.
            TFPar_Sample form;
            form.label->setText("Written");
            form.label->setToolTip("Tip");
            TCompPropLoader loader = TCompPropLoader::ForWindows(file);
            loader.IniFileSection = "TFPar_Sample";
            loader.SaveTexts(form);
        }
        TFPar_Sample form;
        TCompPropLoader loader = TCompPropLoader::ForWindows(file);
        loader.IniFileSection = "TFPar_Sample";
        loader.LoadTexts(form);
        QCOMPARE(form.ok->text(), QString("Kept")); // existing entries stay
        QCOMPARE(form.label->text(), QString("Written"));
        QCOMPARE(form.label->toolTip(), QString("Tip"));

        // Import and export act on one property kind at a time, here the caption; each list line
        // is an object name, the character with code 166, then the value.
        loader.GetPropertyType = TPropType::prtCaption;
        loader.ImportPropertyList(form, {QString("LblName") + QChar(166) + "Imported"});
        QCOMPARE(form.label->text(), QString("Imported"));
        loader.ExportPropertyList(form);
        QVERIFY(loader.GetPropertsList.contains(QString("LblName") + QChar(166) + "Imported"));
    }
};

QTEST_MAIN(CompPropLoaderTest)
#include "comp_prop_loader_test.moc"
