// The base of every window: component texts and window ids.
#include "gui/save_form.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QVariant>

namespace vellum::gui {

namespace {

constexpr const char *kIdProperty = "vellumWindowId";

// One loader serves every window and is created on first use; an empty function means none is
// installed yet.
TFInh_SaveForm::TextLoader &Loader()
{
    static TFInh_SaveForm::TextLoader loader;
    return loader;
}

TFInh_SaveForm::LookApplier &Look()
{
    static TFInh_SaveForm::LookApplier applier;
    return applier;
}

} // namespace

TFInh_SaveForm::TFInh_SaveForm(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    InhSave_StringHolder.SeparateChar = '\0';
}

void TFInh_SaveForm::SetComponentTextLoader(TextLoader loader)
{
    Loader() = std::move(loader);
}

void TFInh_SaveForm::ApplyComponentTexts()
{
    // Set before loading, and also when no loader is installed, so the Polish handler never
    // applies texts a second time; later texts come only through LoadTextsOf or
    // ReloadAllWindowTexts.
    m_textsApplied = true;
    if (Loader())
        Loader()(*this, FormClassName(this));
}

void TFInh_SaveForm::LoadTextsOf(QWidget &window)
{
    // Windows of this class go through the virtual ApplyComponentTexts so that overrides run; any
    // other window gets the loader called with its own class name.
    if (auto *form = qobject_cast<TFInh_SaveForm *>(&window))
        form->ApplyComponentTexts();
    else if (Loader())
        Loader()(window, FormClassName(&window));
}

void TFInh_SaveForm::ReloadAllWindowTexts()
{
    const auto widgets = QApplication::allWidgets();
    // Only forms and main windows are passed on, not their child widgets.
    for (QWidget *w : widgets)
        if (qobject_cast<TFInh_SaveForm *>(w) || qobject_cast<QMainWindow *>(w))
            LoadTextsOf(*w);
}

void TFInh_SaveForm::SetLookApplier(LookApplier applier)
{
    Look() = std::move(applier);
}

void TFInh_SaveForm::ApplyLookOnce()
{
    if (m_lookApplied)
        return;
    // The flag is set even without an applier, so an applier installed after the first call never
    // reaches this window.
    m_lookApplied = true;
    if (Look())
        Look()(*this);
}

bool TFInh_SaveForm::event(QEvent *e)
{
    // Polish arrives before the first show, so the texts are in place when the window appears.
    if (e->type() == QEvent::Polish && !m_textsApplied)
        ApplyComponentTexts();
    return QWidget::event(e);
}

QString FormClassName(const QObject *object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    // "vellum::gui::TFInh_SaveForm" gives the part after the last colon, "TFInh_SaveForm"; a name
    // without colons comes back whole.
    const auto colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

quint64 WindowId(QWidget *window)
{
    // Pre-incremented, so ids start at 1 and 0 stays free to mean no window.
    static quint64 next = 0;
    if (!window)
        return 0;
    // The id is kept in a dynamic property of the widget and goes away with it.
    const QVariant id = window->property(kIdProperty);
    if (id.isValid())
        return id.toULongLong();
    window->setProperty(kIdProperty, QVariant::fromValue(++next));
    return next;
}

QWidget *WindowOfId(quint64 id)
{
    if (id == 0)
        return nullptr;
    // Linear search over all widgets of the application.
    for (QWidget *widget : QApplication::allWidgets()) {
        const QVariant given = widget->property(kIdProperty);
        if (given.isValid() && given.toULongLong() == id)
            return widget;
    }
    return nullptr;
}

QWidget *FindFormById(quint64 id)
{
    if (id == 0)
        return nullptr;
    const auto widgets = QApplication::allWidgets();
    // The same linear search over all widgets; id 0 is answered without searching.
    for (QWidget *w : widgets) {
        const QVariant v = w->property(kIdProperty);
        if (v.isValid() && v.toULongLong() == id)
            return w;
    }
    return nullptr;
}

} // namespace vellum::gui
