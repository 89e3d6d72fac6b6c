// TFAlt_FilterFields ("Filter..."): edits the filter expression of a dataset with its field
// names and the operators at hand.
#pragma once

#include "core/interaction.h"
#include "engine/dataset.h"
#include "gui/tool_form.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vellum::gui {

class TFAlt_FilterFields : public TFInh_ToolForm {
    Q_OBJECT
public:
    TFAlt_FilterFields(core::Settings &settings, core::Interaction &interaction,
                       QWidget *parent = nullptr);

    // The dataset to filter (not owned; nullptr disables the window); call before showing.
    void SetDataset(engine::Dataset *dataset) { m_dataset = dataset; }

    QPlainTextEdit *REFilter() const { return m_editor; }
    QListWidget *LBoxFields() const { return m_fields; }
    QPushButton *Button(const QString &objectName) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Append(const QString &text);
    void SetFilter();

    core::Interaction &m_interaction;
    engine::Dataset *m_dataset = nullptr;
    QPlainTextEdit *m_editor;
    QListWidget *m_fields;
};

} // namespace vellum::gui
