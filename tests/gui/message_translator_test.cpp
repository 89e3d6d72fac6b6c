// Qt's own texts follow the language's message file, in windows that are already open.
#include "gui/message_translator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

using namespace vellum::gui;

class MessageTranslatorTest : public QObject {
    Q_OBJECT

private slots:
    void StandardButtonsAreRetranslatedLive()
    {
        const std::string hungarian = VELLUM_SOURCE_RESOURCES "/hu/Messages.ini";
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        const QString original = box.button(QDialogButtonBox::Cancel)->text();

        MessageTranslator translator;
        translator.Switch(hungarian);
        QCoreApplication::processEvents();
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Mégsem"));
        QVERIFY(!translator.isEmpty());

        // A language without a message file gives the library's own texts back.
        translator.Switch(VELLUM_SOURCE_RESOURCES "/none/Messages.ini");
        QCoreApplication::processEvents();
        QVERIFY(translator.isEmpty());
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), original);
    }

    void TheLanguagesMessageFileIsTheOneTheSettingsName()
    {
        vellum::core::LanguagePaths hu;
        hu.folder = "/opt/vellum/hu/";
        hu.resFile = hu.folder + "Messages.ini";
        QCOMPARE(MessageFileOf(hu), hu.resFile);
        hu.resFile = hu.folder; // a language without a message file
        QCOMPARE(MessageFileOf(hu), std::string());
    }
};

QTEST_MAIN(MessageTranslatorTest)
#include "message_translator_test.moc"
