// The barcode scanner component on a real pseudo-terminal: scans written into the master end
// in pieces arrive as one normalised code, a second scan in the same read is dropped, a port
// that cannot be opened says why, and a device that goes away is told once with the port
// closed, after which the component opens a new port and reads again.
#include "core/error.h"
#include "gui/tools/bar_code_scaner.h"
#include "pseudo_terminal.h"

#include <QSignalSpy>
#include <QtTest>

#include <string>

using namespace vellum;
using namespace vellum::gui;
using test::PseudoTerminal;

Q_DECLARE_METATYPE(std::string)

class BarCodeScanerTest : public QObject {
    Q_OBJECT

    // The codes told so far, waiting up to a few seconds for count of them.
    static QStringList Codes(QSignalSpy &spy, int count)
    {
        for (int i = 0; i < 50 && spy.count() < count; ++i)
            spy.wait(100);
        QStringList codes;
        for (const QList<QVariant> &signal : spy)
            codes << QString::fromStdString(signal.at(0).value<std::string>());
        return codes;
    }

private slots:
    void initTestCase() { qRegisterMetaType<std::string>(); }

    void aScanInPiecesArrivesAsOneNormalisedCode()
    {
        PseudoTerminal pty;
        TBarCodeScaner scanner;
        scanner.Port().setPortName(pty.Path());
        scanner.SetTermChar('\r');
        scanner.Open();
        QVERIFY(scanner.Connected());
        QSignalSpy codes(&scanner, &TBarCodeScaner::BarCode);
        QSignalSpy errors(&scanner, &TBarCodeScaner::LineError);

        QVERIFY(pty.Send("E1234"));
        QTest::qWait(100);
        QVERIFY(codes.isEmpty());
        QVERIFY(pty.Send("5678X9\r"));
        QCOMPARE(Codes(codes, 1), QStringList{QStringLiteral("12345678")});

        // The type prefix "FF" takes 8 from position 3; the next scan follows in one read,
        // and its characters behind the first terminator are dropped.
        QVERIFY(pty.Send("FF87654321\rC11112222\r"));
        QTest::qWait(200);
        QCOMPARE(Codes(codes, 2),
                 (QStringList{QStringLiteral("12345678"), QStringLiteral("87654321")}));
        // A terminal has no modem lines to switch off: no line error for that.
        QCOMPARE(int(errors.count()), 0);
    }

    void aPortThatCannotBeOpenedSaysWhich()
    {
        TBarCodeScaner scanner;
        scanner.Port().setPortName(QStringLiteral("/dev/vellum-no-such-port"));
        try {
            scanner.Open();
            QFAIL("opened a missing port");
        } catch (const core::Error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("vellum-no-such-port")),
                     e.what());
        }
        QVERIFY(!scanner.Connected());
    }

    void aPortThatGoesAwayIsToldAndANewOneReads()
    {
        TBarCodeScaner scanner;
        QSignalSpy lost(&scanner, &TBarCodeScaner::PortLost);
        QSignalSpy codes(&scanner, &TBarCodeScaner::BarCode);
        {
            PseudoTerminal pty;
            scanner.Port().setPortName(pty.Path());
            scanner.Open();
            QVERIFY(pty.Send(QByteArray("E0000", 5))); // half a scan, then unplugged
            QTest::qWait(100);
            pty.CloseMaster();
            for (int i = 0; i < 50 && lost.isEmpty(); ++i)
                lost.wait(100);
        }
        QCOMPARE(lost.count(), 1);
        QVERIFY(!scanner.Connected());

        // Plugged in again: the half scan of the lost port is forgotten.
        PseudoTerminal again;
        scanner.Port().setPortName(again.Path());
        scanner.Open();
        QVERIFY(again.Send(QByteArray("B1234\0", 6)));
        QCOMPARE(Codes(codes, 1), QStringList{QStringLiteral("1234")});
        QCOMPARE(lost.count(), 1);
    }
};

QTEST_MAIN(BarCodeScanerTest)
#include "bar_code_scaner_test.moc"
