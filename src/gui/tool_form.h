// TFInh_ToolForm: the base of tool windows. A frameless stay-on-top window with a painted
// title bar, a roll button that leaves only the title showing, optional automatic drop-down
// under the mouse, snapping to screen and window edges, and a place remembered in
// "ToolForms.sf".
#pragma once

#include "core/settings.h"
#include "core/string_holder.h"
#include "gui/save_form.h"

#include <QPoint>
#include <QRect>

class QEventLoop;
class QToolButton;

namespace vellum::gui {

class TFInh_ToolForm : public TFInh_SaveForm {
    Q_OBJECT
public:
    explicit TFInh_ToolForm(core::Settings &settings, QWidget *parent = nullptr);

    // The area under the title bar for the window's own controls.
    QWidget *ClientArea() const { return m_client; }

    bool RolledUp() const { return m_rolledUp; }
    void SetRolledUp(bool rolledUp);
    int SavedWidth() const { return m_savedWidth; }
    int SavedHeight() const { return m_savedHeight; }
    int TitleHeight() const;

    // Reads the place of the window's class from "ToolForms.sf" (kept as designed when the
    // file does not exist) and unrolls the window.
    void LoadPlace();
    // Writes the place (left, top and the unrolled size) into the file afresh.
    void SavePlace();
    // "ToolForms.sf" in the output folder.
    std::string PlacesFile() const;

    // Where a window moved to the position lands: edges within kSnapDistance of a target's
    // edge (the screen's available area or another window) snap to it.
    static constexpr int kSnapDistance = 5;
    static QPoint Snap(const QRect &window, const QRect &screen, const QList<QRect> &others);

    core::TStringHolder SHSaveForm;

    // Shows the window modally until Finish; QDialog::Rejected when it was closed otherwise.
    int ExecModal();
    // Ends a modal showing with the result (and hides the window).
    void Finish(int result);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PaintTitle(QWidget &title);
    int FrameHeight() const;

    core::Settings &m_settings;
    QWidget *m_titleBar = nullptr;   // PanTitlBar
    QWidget *m_titlePaint = nullptr; // PaintBox1
    QToolButton *m_rollButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_client = nullptr;
    bool m_rolledUp = false;
    int m_savedWidth = 0;
    int m_savedHeight = 0;
    QPoint m_dragOffset;
    bool m_dragging = false;
    int m_result = 0;
    QEventLoop *m_loop = nullptr;
};

} // namespace vellum::gui
