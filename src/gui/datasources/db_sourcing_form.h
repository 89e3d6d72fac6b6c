// TEMPORARY STUB (not committed)
#pragma once
#include "core/datasources/data_source_chooser.h"
#include "core/datasources/secret_store.h"
#include <QWidget>
#include <functional>
namespace vellum::gui {
class TFPar_DBSourcing {
public:
    TFPar_DBSourcing(engine::Session &, core::SecretStore &, core::Interaction &,
                     QWidget * = nullptr)
    {
    }
    virtual ~TFPar_DBSourcing() = default;
    core::DataSourceChooser &Chooser() { return m_c; }
    bool Execute()
    {
        m_c.Show();
        if (!StubAnswer || !StubAnswer(m_c))
            return false;
        m_c.Ok();
        return true;
    }
    static inline std::function<bool(core::DataSourceChooser &)> StubAnswer;
    core::DataSourceChooser m_c;
};
} // namespace vellum::gui
