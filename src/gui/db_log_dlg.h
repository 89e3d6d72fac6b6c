// TFAlt_DBLogDlg: the database login dialog (database name, user name, masked password and the
// "Save variables" box) that answers the core's login question.
#pragma once

#include "core/interaction.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vellum::gui {

class TFAlt_DBLogDlg : public QDialog {
    Q_OBJECT

public:
    explicit TFAlt_DBLogDlg(QWidget *parent = nullptr);

    // Fills the dialog from the request: the database's name, the proposed user name (locked
    // when asked), and the focus on the first edit the user has to fill.
    void SetRequest(const core::LoginRequest &request);
    core::LoginAnswer Answer() const;

    // Runs the dialog; nothing when cancelled.
    static std::optional<core::LoginAnswer> Run(QWidget *parent, const core::LoginRequest &request);

private:
    QLabel *m_database;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QCheckBox *m_saveVariables;
};

} // namespace vellum::gui
