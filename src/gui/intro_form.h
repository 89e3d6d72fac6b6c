// TFAlt_Intro: the splash window at start-up and the about box later. In its start-up state it
// cannot be closed and shows no close button.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace vellum::gui {

class TFAlt_Intro : public QDialog {
    Q_OBJECT
public:
    explicit TFAlt_Intro(QWidget *parent = nullptr);

    void SetStartUp(bool startUp);
    bool StartUp() const { return m_startUp; }

    // The picture that sizes the window.
    static QPixmap MainPicture();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_startUp = false;
    QLabel *m_picture = nullptr;
    QPlainTextEdit *m_credits = nullptr;
    QLabel *m_homePage = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace vellum::gui
