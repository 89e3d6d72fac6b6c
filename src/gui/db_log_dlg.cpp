// The database login dialog.
#include "gui/db_log_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {
// QLineEdit cuts text set on it to this length, so a longer proposed user name is shortened in the
// edit and comes back shortened in Answer.
constexpr int kMaxLoginLength = 31;
}

// Each widget is created with the dialog as parent, so Qt deletes them with it; the layouts below
// only place them.
TFAlt_DBLogDlg::TFAlt_DBLogDlg(QWidget *parent)
    : QDialog(parent), m_database(new QLabel(this)), m_userName(new QLineEdit(this)),
      m_password(new QLineEdit(this)),
      m_saveVariables(new QCheckBox(QStringLiteral("Save variables"), this))
{
    setWindowTitle(QStringLiteral("Database login"));
    m_database->setObjectName(QStringLiteral("database"));
    m_userName->setObjectName(QStringLiteral("userName"));
    m_userName->setMaxLength(kMaxLoginLength);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMaxLength(kMaxLoginLength);
    m_password->setEchoMode(QLineEdit::Password);
    m_saveVariables->setObjectName(QStringLiteral("saveVariables"));
    // Checked by default; SetRequest then sets both its visibility and its check state from the
    // request.
    m_saveVariables->setChecked(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Database:"), m_database);
    form->addRow(QStringLiteral("User name:"), m_userName);
    form->addRow(QStringLiteral("Password:"), m_password);
    auto *buttons = new QDialogButtonBox(this);
    // As the default button, OK accepts the dialog when Enter is pressed in either edit.
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_saveVariables);
    layout->addWidget(buttons);
}

void TFAlt_DBLogDlg::SetRequest(const core::LoginRequest &request)
{
    m_database->setText(QString::fromStdString(request.databaseName));
    m_userName->setText(QString::fromStdString(request.userName));
    m_userName->setReadOnly(request.lockUserName);
    // The password is cleared on each call, so a dialog filled again does not keep an earlier
    // password.
    m_password->clear();
    m_saveVariables->setVisible(request.offerSaveVariables);
    m_saveVariables->setChecked(request.offerSaveVariables);
    // Focus goes to the user name only when it is editable and empty; a locked or proposed name
    // puts the caret straight in the password.
    if (!request.lockUserName && request.userName.empty())
        m_userName->setFocus();
    else
        m_password->setFocus();
}

core::LoginAnswer TFAlt_DBLogDlg::Answer() const
{
    core::LoginAnswer answer;
    answer.userName = m_userName->text().toStdString();
    answer.password = m_password->text().toStdString();
    // isHidden reflects only the explicit hiding done by SetRequest, whereas isVisible is false
    // once the dialog has closed, which would drop the choice after exec.
    answer.saveVariables = !m_saveVariables->isHidden() && m_saveVariables->isChecked();
    return answer;
}

std::optional<core::LoginAnswer> TFAlt_DBLogDlg::Run(QWidget *parent,
                                                     const core::LoginRequest &request)
{
    // A fresh modal dialog per call; the answer is read before it goes out of scope, and
    // cancelling or closing the window yields nullopt.
    TFAlt_DBLogDlg dialog(parent);
    dialog.SetRequest(request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

} // namespace vellum::gui
