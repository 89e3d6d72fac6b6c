// TFInh_SaveForm: the base of every window. It gives each window a stable id and applies the
// window's translatable texts (section "Inherited", then the class's own section) before the
// window is first shown.
#pragma once

#include "core/string_holder.h"

#include <QWidget>

#include <functional>

namespace vellum::gui {

class TFInh_SaveForm : public QWidget {
    Q_OBJECT
public:
    explicit TFInh_SaveForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Loads the component texts of a window from the language's component text file. The
    // settings module installs it; until then windows keep their built-in texts.
    using TextLoader = std::function<void(QWidget &form, const QString &className)>;
    static void SetComponentTextLoader(TextLoader loader);

    // Applies the texts now (done once automatically before the first show).
    virtual void ApplyComponentTexts();
    // Applies the texts to any window, also one not derived from this class (the main window).
    static void LoadTextsOf(QWidget &window);
    // Reloads the texts of every open window: this class's windows and main windows.
    static void ReloadAllWindowTexts();

    // Applies the chosen look and the hint setting to a window; the settings module installs
    // it. Tool and project windows run it once, when first shown or activated.
    using LookApplier = std::function<void(QWidget &form)>;
    static void SetLookApplier(LookApplier applier);
    void ApplyLookOnce();

    // A spare holder for the window's own use.
    core::TStringHolder InhSave_StringHolder;

protected:
    bool event(QEvent *e) override;

private:
    bool m_textsApplied = false;
    bool m_lookApplied = false;
};

// The class name of a window without its namespace ("TFInh_ToolForm").
QString FormClassName(const QObject *object);

// A stable id of a window, given at first use and never reused while the program runs; 0 for
// no window.
quint64 WindowId(QWidget *window);
// The window that was given the id, or nullptr when it no longer exists.
QWidget *WindowOfId(quint64 id);
// The window with that id, or nullptr when no such window exists any more (or id is 0).
QWidget *FindFormById(quint64 id);

} // namespace vellum::gui
