// TFAlt_SortTable ("Sort table..."): chooses up to five fields with their directions and sorts
// the table in place by them.
#pragma once

#include "core/datasources/table_maintenance.h"
#include "core/grids/sort_order_list.h"
#include "engine/dataset.h"
#include "gui/tool_form.h"

#include <functional>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace vellum::gui {

class TFAlt_SortTable : public TFInh_ToolForm {
    Q_OBJECT
public:
    using Sorter = std::function<void(const std::vector<core::SortField> &fields)>;

    TFAlt_SortTable(core::Settings &settings, core::Interaction &interaction,
                    QWidget *parent = nullptr);

    // The dataset whose fields are offered, and what sorts it ("&OK"); call before showing.
    void Prepare(const engine::Dataset &dataset, Sorter sorter);

    QListWidget *lbFields() const { return m_fields; }
    QListWidget *lbSortOrder() const { return m_order; }
    QPushButton *Button(const QString &objectName) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Clear();
    void Refill(int selectField, int selectEntry);
    void Run(const std::function<void()> &action);
    void Ok();

    core::Interaction &m_interaction;
    core::SortOrderList m_list;
    std::vector<std::string> m_allFields;
    Sorter m_sorter;
    QListWidget *m_fields;
    QListWidget *m_order;
    QCheckBox *m_caseSensitive;
    QPushButton *m_ok;
    QPushButton *m_toggle;
};

} // namespace vellum::gui
