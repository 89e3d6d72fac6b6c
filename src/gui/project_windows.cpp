// The window classes of the four project types.
#include "gui/project_windows.h"

#include "core/shell/project_type.h"
#include "gui/mdi_child_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace vellum::gui {

namespace {

std::array<ProjectWindowCreator, core::kProjectTypes.size()> &Creators()
{
    static std::array<ProjectWindowCreator, core::kProjectTypes.size()> creators;
    return creators;
}

// A project window of a type whose own window is not registered: the lifecycle of the base
// with the type's caption and a note of what it holds.
TFInh_MDIChildForm *CreatePlainProjectWindow(TFAlt_MainForm &mainForm, int pt)
{
    const auto &info = core::kProjectTypes[static_cast<std::size_t>(pt)];
    auto *window = new TFInh_MDIChildForm(mainForm, QString::fromUtf8(info.windowCaption));
    window->setObjectName(QString::fromLatin1(info.windowClass));
    auto *layout = new QVBoxLayout(window);
    auto *label = new QLabel(QString::fromUtf8(info.windowCaption), window);
    label->setObjectName(QStringLiteral("LabProjectType"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    window->resize(480, 320);
    return window;
}

} // namespace

void RegisterProjectWindow(int pt, ProjectWindowCreator creator)
{
    if (pt >= 0 && pt < static_cast<int>(Creators().size()))
        Creators()[static_cast<std::size_t>(pt)] = std::move(creator);
}

TFInh_MDIChildForm *CreateProjectWindow(TFAlt_MainForm &mainForm, int pt)
{
    if (pt < 0 || pt >= static_cast<int>(Creators().size()))
        return nullptr;
    if (const auto &creator = Creators()[static_cast<std::size_t>(pt)])
        return creator(mainForm);
    return CreatePlainProjectWindow(mainForm, pt);
}

} // namespace vellum::gui
