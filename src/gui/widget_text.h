// Helpers the windows share for texts of the core and for captions of their controls.
#pragma once

#include <QLabel>
#include <QString>

#include <string>

namespace vellum::gui {

// A UTF-8 text of the core as a Qt text.
inline QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// A caption named for tests and the property editor; its mnemonic moves to buddy.
inline QLabel *NewLabel(const char *name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

} // namespace vellum::gui
