// Context help ("What's this?"): while the mode is on, the next left click shows the help topic
// of the control under the mouse and ends the mode; a right click on a control without a menu
// of its own offers the one-item menu "What's this?". Escape leaves the mode. F1 in any window
// shows that window's help page.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace vellum::gui {

class ContextHelp : public QObject {
    Q_OBJECT
public:
    explicit ContextHelp(QObject *parent = nullptr);
    ~ContextHelp() override;

    bool Active() const { return m_active; }
    // Entering shows the help cursor, leaving restores the previous one.
    void SetActive(bool active);

    // The topic of a control: its "helpContext" property; for a label, that of the control it
    // labels; then its "tag" property when 100 or more; then the same on its parent, up to but
    // not including the window. The found number becomes the shown topic by
    // core::EffectiveHelpTopic.
    static int HelpTopicOf(QWidget *control);
    // Shows the topic of the control at a screen position.
    void ShowTopicAt(QWidget *control);

signals:
    void ActiveChanged(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_active = false;
    bool m_swallowRelease = false; // the release of the click that ended the mode
};

} // namespace vellum::gui
