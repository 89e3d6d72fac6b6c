// Showing and choosing the front panel of the panel switcher.
#include "gui/panel_changer.h"

#include "core/interaction.h"
#include "gui/dialog_interaction.h"

#include <QWidget>

namespace vellum::gui {

TPanelChanger::TPanelChanger(QWidget *owner) : QObject(owner), m_owner(owner) {}

void TPanelChanger::SetPanelNames(const QStringList &names)
{
    m_panelNames = names;
    ShowCurrentPanel();
}

void TPanelChanger::SetShowPanel(quint16 index)
{
    if (index != 0 && index >= m_panelNames.size()) {
        const std::string text =
            "Invalid index value (...<" + std::to_string(m_panelNames.size()) + ")";
        if (m_interaction) {
            m_interaction->ShowWarning(text);
        } else {
            DialogInteraction dialogs(m_owner);
            dialogs.ShowWarning(text);
        }
        return;
    }
    m_showPanel = index;
    ShowCurrentPanel();
}

void TPanelChanger::ShowCurrentPanel()
{
    // A shorter name list can leave the index beyond its end; then there is nothing to show.
    if (!m_owner || m_showPanel >= m_panelNames.size())
        return;
    const QString &name = m_panelNames[m_showPanel];
    if (name.isEmpty())
        return;
    auto *panel = m_owner->findChild<QWidget *>(name);
    if (!panel)
        return;
    panel->raise();
    if (OnBringFrontPanel)
        OnBringFrontPanel(*this, panel);
}

} // namespace vellum::gui
