// The login question of the desktop's interaction: the "Database login" dialog filled, answered
// and cancelled through the real widgets.
#include "gui/db_log_dlg.h"
#include "gui/dialog_interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace vellum;
using namespace vellum::gui;

namespace {

// Runs action on the login dialog once it is shown modally; a dialog that a failed check left
// open is cancelled.
void WhenShown(std::function<void(TFAlt_DBLogDlg &)> action)
{
    // AskLogin blocks in the dialog's modal loop, so a timer that polls every 10 ms from inside
    // that loop finds the dialog. It stops on the first find, so the action runs once. The timer
    // lives on the heap and deletes itself because the lambda holds it. A QVERIFY that fails
    // inside the action returns from the lambda, and the dialog, still visible, is rejected, so
    // AskLogin returns and the test can end.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *dialog = qobject_cast<TFAlt_DBLogDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        action(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start(10);
}

// Matches the full button text, including the & of its mnemonic, and gives the first match or
// nullptr.
QPushButton *Button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class DbLogDlgTest : public QObject {
    Q_OBJECT

private slots:
    void okReturnsTheTypedLoginWithTheSaveBox()
    {
        core::LoginRequest request;
        request.databaseName = "Books";
        WhenShown([](TFAlt_DBLogDlg &dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Database login"));
            QCOMPARE(dialog.findChild<QLabel *>("database")->text(), QStringLiteral("Books"));
            auto *user = dialog.findChild<QLineEdit *>("userName");
            auto *password = dialog.findChild<QLineEdit *>("password");
            auto *save = dialog.findChild<QCheckBox *>("saveVariables");
            QVERIFY(save->isChecked());
            QVERIFY(save->isVisible());
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            // No user name proposed: the user name edit has the focus.
            QCOMPARE(dialog.focusWidget(), user);
            // Forty characters are typed and thirty-one remain, which shows the user name edit's
            // length limit.
            QTest::keyClicks(user, QString(40, QLatin1Char('u')));
            QCOMPARE(user->text().size(), 31);
            user->setText(QStringLiteral("alice"));
            QTest::keyClicks(password, QStringLiteral("s3cret"));
            // The password edit displays masking characters instead of the typed text.
            QVERIFY(password->displayText() != QStringLiteral("s3cret"));
            // The box starts checked, so this click unchecks it, and the answer's saveVariables is
            // false.
            save->click();
            Button(dialog, QStringLiteral("&OK"))->click();
        });
        DialogInteraction ui;
        const std::optional<core::LoginAnswer> answer = ui.AskLogin(request);
        QVERIFY(answer.has_value());
        QCOMPARE(QString::fromStdString(answer->userName), QStringLiteral("alice"));
        QCOMPARE(QString::fromStdString(answer->password), QStringLiteral("s3cret"));
        QVERIFY(!answer->saveVariables);
    }

    void lockedUserNameFocusesThePasswordAndCancelAnswersNothing()
    {
        core::LoginRequest request;
        request.databaseName = "Pg";
        request.userName = "bob";
        request.lockUserName = true;
        request.offerSaveVariables = false;
        bool checked = false;
        WhenShown([&checked](TFAlt_DBLogDlg &dialog) {
            auto *user = dialog.findChild<QLineEdit *>("userName");
            // The checks are collected into a bool and tested after AskLogin returns, because a
            // failing QVERIFY inside the lambda would only return from the lambda.
            checked = user->text() == QStringLiteral("bob") && user->isReadOnly() &&
                      dialog.focusWidget() == dialog.findChild<QLineEdit *>("password") &&
                      !dialog.findChild<QCheckBox *>("saveVariables")->isVisible() &&
                      !dialog.Answer().saveVariables;
            Button(dialog, QStringLiteral("&Cancel"))->click();
        });
        DialogInteraction ui;
        // Cancel gives no answer at all, not an empty login.
        QVERIFY(!ui.AskLogin(request).has_value());
        QVERIFY(checked);
    }
};

QTEST_MAIN(DbLogDlgTest)
#include "db_log_dlg_test.moc"
