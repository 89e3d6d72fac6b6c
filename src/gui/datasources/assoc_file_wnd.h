// TEMPORARY STUB (not committed)
#pragma once
#include "gui/datasources/db_sourcing_form.h"
namespace vellum::gui {
class TFAlt_AssocFileWnd : public TFPar_DBSourcing {
public:
    using TFPar_DBSourcing::TFPar_DBSourcing;
    void SetPath(const std::string &) {}
    void SetDontShowAgain(bool) {}
    bool DontShowAgain() const { return false; }
    void ApplyPage(int) {}
    int CurrentPageIndex() const { return 0; }
};
} // namespace vellum::gui
