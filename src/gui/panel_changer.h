// TPanelChanger: brings one of several named panels of a window to the front.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace vellum::core {
class Interaction;
}

namespace vellum::gui {

// A component without a look of its own, so a QObject. The panels are found by object name
// among the controls of the owner.
class TPanelChanger : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList PanelNames READ PanelNames WRITE SetPanelNames)
    Q_PROPERTY(quint16 ShowPanel READ ShowPanel WRITE SetShowPanel)

public:
    explicit TPanelChanger(QWidget *owner);

    // Copies the names and shows the current panel.
    const QStringList &PanelNames() const { return m_panelNames; }
    void SetPanelNames(const QStringList &names);
    // 0 or an index below the number of names shows that panel; any other value shows
    // "Invalid index value (...<" + count + ")" and keeps the old value.
    quint16 ShowPanel() const { return m_showPanel; }
    void SetShowPanel(quint16 index);

    // Called with the panel brought to the front.
    std::function<void(TPanelChanger &sender, QWidget *panel)> OnBringFrontPanel;
    // Where the warning goes (a message box when none is set).
    void SetInteraction(core::Interaction *interaction) { m_interaction = interaction; }

private:
    void ShowCurrentPanel();

    QWidget *m_owner;
    QStringList m_panelNames;
    quint16 m_showPanel = 0;
    core::Interaction *m_interaction = nullptr;
};

} // namespace vellum::gui
