// TFAlt_AssocFiles ("Associate other files"): the database file types of the UI text table
// ASSOCOF_STRGRIDASSOC (extension and description), and the commands that make the program the
// user's default opener of the chosen type or of all of them, or take it back. Each change is
// reported in a message box.
#pragma once

#include "core/interaction.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QTableWidget;

namespace vellum::gui {

class TFAlt_AssocFiles : public QDialog {
    Q_OBJECT
public:
    // The program path goes into the desktop entry when that has to be installed first.
    TFAlt_AssocFiles(core::Interaction &interaction, std::string programPath,
                     QWidget *parent = nullptr);

    // Fills the grid from the UI text table: its row 0 gives the column titles, each further
    // row an extension (column 1) and its description (column 2). Done when shown.
    void FillGrid();
    QTableWidget *Grid() const { return m_grid; }
    // The extension of the chosen row; empty when none is chosen.
    std::string SelectedExtension() const;

    void Register();
    void RegisterAll();
    void Unregister();
    void UnregisterAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::vector<std::string> Extensions() const;
    // Runs the change on each extension and shows one message with what was done and what
    // failed.
    void Change(const std::vector<std::string> &extensions,
                const std::function<std::vector<std::string>(const std::string &)> &change);

    core::Interaction &m_interaction;
    std::string m_programPath;
    QTableWidget *m_grid = nullptr; // StrGridAssoc
};

} // namespace vellum::gui
