// TFInh_ParamF: the base of dialogs with pages. A stay-on-top dialog with a list of pages in
// groups on the left (built from page rows "panel|group|item|image"), a painted header with
// the chosen item, the page area and the buttons "&OK", "&Mégsem", "&Alkalmaz" and "&Segít".
#pragma once

#include "core/string_holder.h"
#include "gui/save_form.h"

#include <QIcon>

#include <vector>

class QAbstractButton;
class QEventLoop;
class QListWidget;
class QStackedWidget;
class QToolBox;
class QVBoxLayout;

namespace vellum::gui {

// The shared large images (page icons); empty until an icon set is loaded.
std::vector<QIcon> &LargeImageList();

class TFInh_ParamF : public TFInh_SaveForm {
    Q_OBJECT
public:
    explicit TFInh_ParamF(QWidget *parent = nullptr);

    // Page rows and the data that the dialog edits.
    core::TStringHolder SHPanelItems;
    core::TStringHolder SaveStringHolder;

    // Adds a page; its object name is the panel name of the page rows.
    void AddPage(const QString &panelName, QWidget *page);
    // Rebuilds the page list from the page rows.
    void RebuildPageList();
    // Puts a widget under the page area, above the buttons (shown on every page).
    void AddFooterWidget(QWidget *widget);
    // Shows the page of the first row with that item text.
    void ChooseItem(const QString &itemText);
    QWidget *CurrentPage() const;
    QString HeaderText() const { return m_headerText; }
    // Enables or disables the controls of every page together.
    void SetPagesEnabled(bool enabled);

    // Shows the dialog modally; QDialog::Accepted after "&OK".
    int Exec();

    QToolBox *PageList() const { return m_outlook; }
    QWidget *Header() const { return m_header; }
    QAbstractButton *Button(const QString &name) const;

protected:
    // "&OK" and "&Alkalmaz" run ApplyChanges (OK closes only when it succeeded); "&Mégsem"
    // runs CancelChanges and closes.
    virtual bool ApplyChanges() { return true; }
    virtual void CancelChanges() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPage(QWidget *page);
    void PaintHeader();
    void Finish(int result);

    QToolBox *m_outlook = nullptr;       // OLOpt_Items
    QWidget *m_header = nullptr;         // APanelPaint
    QStackedWidget *m_pages = nullptr;   // PChanger_opt
    QVBoxLayout *m_pageColumn = nullptr; // header, pages, footer widgets, buttons
    QString m_headerText;
    QIcon m_headerIcon;
    int m_result = 0;
    QEventLoop *m_loop = nullptr;
};

} // namespace vellum::gui
