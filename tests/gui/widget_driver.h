// Driving widgets as a user does, for the GUI tests: finding a named control, typing into an
// edit or an editable combo, dropping a list down, clicking a page of a paged dialog.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBox>
#include <QtTest>

namespace vellum::gui::test {

template <typename T> T *Child(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

inline QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Drops the list down as a click on its arrow does (which fills it) and closes it again.
inline QStringList DropDown(QWidget &dialog, const char *name)
{
    auto *combo = Child<QComboBox>(dialog, name);
    combo->showPopup();
    combo->hidePopup();
    if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }))
        qFatal("the list of %s stays open", name);
    return Items(combo);
}

inline void TypeInto(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

inline void TypeInto(QComboBox *combo, const QString &text)
{
    TypeInto(combo->lineEdit(), text);
}

// Clicks an item of the page list of a paged dialog, as the user changes pages.
inline void ClickPage(QWidget &dialog, const QString &itemText)
{
    auto *list = qobject_cast<QListWidget *>(Child<QToolBox>(dialog, "OLOpt_Items")->widget(0));
    QVERIFY(list);
    const auto found = list->findItems(itemText, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found[0]).center());
}

// Closes a window when the scope ends, if it is still open: a modal window driven from a timer
// closes also when a check in the driving code failed and returned early.
class CloseOnExit {
public:
    explicit CloseOnExit(QWidget &window) : m_window(window) {}
    ~CloseOnExit()
    {
        if (m_window.isVisible())
            m_window.close();
    }
    CloseOnExit(const CloseOnExit &) = delete;
    CloseOnExit &operator=(const CloseOnExit &) = delete;

private:
    QWidget &m_window;
};

} // namespace vellum::gui::test
