// TFToolPropEditor ("Property editor"): a developer's tool window for translating and adjusting
// the visible texts of a running window. It lists one property kind per page for the window
// chosen in the window handle browser and its components, applies typed values to the live
// window, and writes the window's section of the language's "Components.ini".
#pragma once

#include "core/interaction.h"
#include "gui/comp_prop_loader.h"
#include "gui/tool_form.h"

#include <array>

class QKeySequenceEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;

namespace vellum::gui {

class TFToolWndbrowser;

class TFToolPropEditor : public TFInh_ToolForm {
    Q_OBJECT
public:
    TFToolPropEditor(core::Settings &settings, core::Interaction &interaction,
                     TFToolWndbrowser &browser, QWidget *parent = nullptr);

    // The kinds of the pages, in the order of the tabs (and of filling and applying).
    static constexpr int kPageCount = 7;
    static const std::array<TPropType, kPageCount> kPageKinds;

    // "Frissítés": fills every page from the browser's selected window and reads the marker
    // lines of the component text file.
    void Refresh();
    // "Módosítások érvényesítése": puts the non-blank new values of every page into the live
    // window. A value that is not a whole number on a number page stops with an error.
    void ApplyChanges();
    // "Mentés": applies, then rewrites the window's section of the component text file from the
    // live window's texts.
    void Save();

    // Shows the page of a tab (and enables only that page).
    void ShowPage(int index);
    QTableWidget *Grid(TPropType kind) const;
    QTableWidget *StrGridPropCaption() const { return Grid(TPropType::prtCaption); }
    QTabBar *TabSet() const { return m_tabs; }
    QMenuBar *TorzsMenu() const { return m_menuBar; }
    QPlainTextEdit *MmHintVal() const { return m_hintText; }
    QPushButton *BtnSetHintVal() const { return m_setHint; }
    QKeySequenceEdit *HotKey_SetVal() const { return m_hotKey; }
    QPushButton *BtnSetHKVal() const { return m_setHotKey; }
    const QStringList &SkipClasses() const { return m_skipClasses; }
    TCompPropLoader &CompPropLoader() { return m_loader; }

    void ApplyComponentTexts() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void Activate();
    // The loader's "name¦value" list of the chosen window for one kind; false when none.
    bool ExportList(TPropType kind, std::vector<std::string> &list);
    void FillGrid(QTableWidget &grid, TPropType kind);
    void ApplyGrid(QTableWidget &grid, TPropType kind);
    QWidget *NewPage(const char *name, const QString &caption, TPropType kind);
    void CellChosen(TPropType kind, int row, int column);

    core::Settings &m_settings;
    core::Interaction &m_interaction;
    TFToolWndbrowser &m_browser;
    TCompPropLoader m_loader;
    QStringList m_skipClasses;
    QMenuBar *m_menuBar = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    std::array<QTableWidget *, kPageCount> m_grids{};
    QPlainTextEdit *m_hintText = nullptr;
    QPushButton *m_setHint = nullptr;
    QKeySequenceEdit *m_hotKey = nullptr;
    QPushButton *m_setHotKey = nullptr;
};

} // namespace vellum::gui
