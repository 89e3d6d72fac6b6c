// TCompPropLoader: sets the texts of a window and of its named children (captions, hints,
// shortcuts, help numbers, tags, image numbers) from a section of a component text file.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace vellum::gui {

enum class TPropType {
    prtCaption,
    prtHint,
    prtHotKey,
    prtFieldOrigin,
    prtHelpContext,
    prtTag,
    prtImageIndex
};

class TCompPropLoader {
public:
    QString ComponentIniFile;
    QString IniFileSection;
    QList<TPropType> SavePropertyTypes;
    TPropType GetPropertyType = TPropType::prtCaption;
    QStringList GetPropertsList;
    bool OnlyReadIniFile = false;
    QString SeparateChar = QString(QChar(182));
    QString NoneString = QStringLiteral("<none>");

    // The settings a window's loader uses: all kinds, "¦" between fields, "?" for none, and
    // existing entries are never overwritten.
    static TCompPropLoader ForWindows(const QString &file);

    // Applies the entry of the form's class name to the form, then the entry of each named
    // descendant (frames included) whose class is not in skipClasses.
    void LoadTexts(QWidget &form, const QStringList &skipClasses = {}) const;
    // Writes the current texts of the form and its named descendants into the section.
    void SaveTexts(QWidget &form, const QStringList &skipClasses = {}, bool clear = false) const;
    // One row "name<sep>value" for GetPropertyType: the form under its class name, then each
    // named descendant; and back.
    void ExportPropertyList(QWidget &form, const QStringList &skipClasses = {});
    void ImportPropertyList(QWidget &form, const QStringList &rows) const;

    // The short hint wrapped at 45 columns, breaking only after "." or ":".
    static QString WrapHint(const QString &hint);

private:
    void ApplyValue(QObject &object, const QString &value) const;
    void ApplyField(QObject &object, TPropType kind, const QString &text) const;
    QString FieldText(const QObject &object, TPropType kind) const;
    bool Skipped(const QObject &object, const QStringList &skipClasses) const;
};

} // namespace vellum::gui
