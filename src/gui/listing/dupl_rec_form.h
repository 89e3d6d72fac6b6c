// TFAlt_DuplRec ("Remove duplicate fields"): removes the records whose key fields repeat,
// keeping the first of each key; the key fields come from the listing's key field list and
// can be put in another order.
#pragma once

#include "core/interaction.h"
#include "gui/tool_form.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace vellum::gui {

class TFAlt_DuplRec : public TFInh_ToolForm {
    Q_OBJECT
public:
    // Removes the duplicates by the key fields; gives how many records went.
    using Remover =
        std::function<std::int64_t(const std::vector<std::string> &keys, bool caseSensitive)>;

    TFAlt_DuplRec(core::Settings &settings, core::Interaction &interaction,
                  QWidget *parent = nullptr);

    // The key fields chosen in the caller's list (their order), and what removes; call
    // before showing.
    void Prepare(const QListWidget *keyFieldList, Remover remover);

    QListWidget *lbFields() const { return m_keys; }
    QPushButton *Button(const QString &objectName) const;

private:
    void Move(int by);
    void Ok();

    core::Interaction &m_interaction;
    Remover m_remover;
    QListWidget *m_keys;
    QCheckBox *m_caseSensitive;
};

} // namespace vellum::gui
