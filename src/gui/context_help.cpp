// Help topics of controls and the context help mode.
#include "gui/context_help.h"

#include "core/shell/help_topic.h"
#include "gui/shell_links.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vellum::gui {

namespace {

int IntProperty(const QWidget *w, const char *name)
{
    // A null widget and a missing property both give 0.
    return w ? w->property(name).toInt() : 0;
}

bool IsTextControl(const QWidget *w)
{
    // The viewport inside a text edit also counts, because mouse events reach that child rather
    // than the edit; text controls keep their own right-click menu.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) ||
           (w && w->parentWidget() &&
            (qobject_cast<const QTextEdit *>(w->parentWidget()) ||
             qobject_cast<const QPlainTextEdit *>(w->parentWidget())));
}

// Only the controls of the program's own windows offer the help menu; frames, menus and
// toolbars keep their menus.
bool InsideForm(const QWidget *w)
{
    // inherits() compares the class name given by the meta-object, walking up from the widget
    // through every parent.
    for (; w; w = w->parentWidget())
        if (w->inherits("vellum::gui::TFInh_SaveForm"))
            return true;
    return false;
}

} // namespace

ContextHelp::ContextHelp(QObject *parent) : QObject(parent)
{
    // An application-wide filter sees the events of every object before they reach it.
    qApp->installEventFilter(this);
}

ContextHelp::~ContextHelp()
{
    // Leaving the mode on destruction restores the cursor, so an override does not outlive this
    // object.
    SetActive(false);
}

void ContextHelp::SetActive(bool active)
{
    // The guard keeps setOverrideCursor and restoreOverrideCursor paired, because each call pushes
    // or pops one entry on Qt's cursor stack.
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QApplication::restoreOverrideCursor();
    emit ActiveChanged(active);
}

int ContextHelp::HelpTopicOf(QWidget *control)
{
    int number = 0;
    // The loop stops at the first non-zero number, at a window, or at a program form. Example: a
    // line edit without a number inside a group box with helpContext 42 yields 42.
    for (QWidget *w = control; w && !w->isWindow() && number == 0; w = w->parentWidget()) {
        if (w->inherits("vellum::gui::TFInh_SaveForm"))
            break;
        number = IntProperty(w, "helpContext");
        if (number == 0)
            if (auto *label = qobject_cast<QLabel *>(w))
                number = IntProperty(label->buddy(), "helpContext");
        // A tag below 100 is not taken as a topic.
        if (number == 0 && IntProperty(w, "tag") >= 100)
            number = IntProperty(w, "tag");
    }
    return core::EffectiveHelpTopic(number);
}

void ContextHelp::ShowTopicAt(QWidget *control)
{
    ShowHelpTopic(HelpTopicOf(control));
}

bool ContextHelp::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape is consumed only while the mode is on; otherwise the control gets it.
        if (m_active && key->key() == Qt::Key_Escape) {
            SetActive(false);
            return true;
        }
        // F1 anywhere shows the page of the window it was pressed in.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // F1 also ends the mode if it was on.
            SetActive(false);
            ShowHelpTopic(EnclosingWindowHelpTopic(widget));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double click ends the mode just as a single click does.
        if (m_active && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // One click is answered: the mode ends before the topic shows, and the release
            // of this click does not reach the control either.
            SetActive(false);
            m_swallowRelease = true;
            ShowTopicAt(widget);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_swallowRelease && mouse->button() == Qt::LeftButton) {
            m_swallowRelease = false;
            return true;
        }
        // The menu appears only on a right-button release over a control inside a program form
        // that is not a text control and keeps the default context menu policy.
        if (mouse->button() != Qt::RightButton || IsTextControl(widget) ||
            widget->contextMenuPolicy() != Qt::DefaultContextMenu || !InsideForm(widget))
            break;
        QMenu menu;
        QAction *item = menu.addAction(QStringLiteral("What's this?"));
        // exec blocks until the menu closes. The click is consumed even when the menu is dismissed
        // without a choice.
        if (menu.exec(mouse->globalPosition().toPoint()) == item)
            ShowTopicAt(widget);
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace vellum::gui
