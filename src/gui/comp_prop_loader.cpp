// Component texts over Qt's properties: captions are text, title or windowTitle; hints are the
// tool tip and (after "|") the status tip; help numbers, tags and image numbers are dynamic
// properties; an image number also sets the icon from the shared icon set.
#include "gui/comp_prop_loader.h"

#include "core/string_holder.h"
#include "gui/icon_sets.h"
#include "gui/save_form.h"

#include <QKeySequence>
#include <QVariant>
#include <QWidget>

namespace vellum::gui {

namespace {

// The order matches the enum's values, which are the field positions within a stored value.
// SaveTexts writes one field per entry in this order.
const TPropType kAllKinds[] = {TPropType::prtCaption,     TPropType::prtHint,
                               TPropType::prtHotKey,      TPropType::prtFieldOrigin,
                               TPropType::prtHelpContext, TPropType::prtTag,
                               TPropType::prtImageIndex};

bool HasProperty(const QObject &object, const char *name)
{
    // Both declared properties and dynamic properties that are already set count. A dynamic
    // property that has never been set reads as invalid and counts as absent.
    return object.metaObject()->indexOfProperty(name) >= 0 || object.property(name).isValid();
}

// The key of a line (before the first "=", trimmed) and its value (cut at the second "=").
bool SplitLine(const QString &line, QString &key, QString &value)
{
    // Example: "btnOk = OK¦Tip=x" gives key "btnOk" and value " OK¦Tip". The value is not trimmed
    // here; ApplyValue trims each field.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1);
    const qsizetype second = value.indexOf('=');
    if (second >= 0)
        value.truncate(second);
    return true;
}

QList<QObject *> NamedDescendants(QWidget &form)
{
    QList<QObject *> list;
    // The search is recursive. Unnamed objects are left out, because entries are keyed by object
    // name.
    for (QObject *child : form.findChildren<QObject *>())
        if (!child->objectName().isEmpty())
            list.append(child);
    return list;
}

QStringList ReadSectionLines(const QString &file, const QString &section)
{
    core::TStringHolder holder;
    holder.SeparateChar = '\0';
    holder.LoadFromFile(file.toStdString(), false);
    core::TStringHolder::Lines lines;
    holder.ReadSection(section.toStdString(), lines);
    QStringList result;
    for (const std::string &line : lines)
        result.append(QString::fromStdString(line));
    return result;
}

} // namespace

TCompPropLoader TCompPropLoader::ForWindows(const QString &file)
{
    TCompPropLoader loader;
    loader.ComponentIniFile = file;
    loader.SavePropertyTypes = QList<TPropType>(std::begin(kAllKinds), std::end(kAllKinds));
    loader.OnlyReadIniFile = true;
    loader.SeparateChar = QString(QChar(166));
    loader.NoneString = QStringLiteral("?");
    return loader;
}

QString TCompPropLoader::WrapHint(const QString &hint)
{
    QString result;
    int column = 0;
    // column counts characters since the last break. A break follows "." or ":" only once 45 are
    // reached, so a ":" at column 10 never breaks, and a hint without either character is never
    // wrapped.
    for (const QChar c : hint) {
        result += c;
        ++column;
        if (column >= 45 && (c == '.' || c == ':')) {
            result += '\n';
            column = 0;
        }
    }
    // A hint whose last "." falls past column 45 would otherwise end with an empty line.
    while (result.endsWith('\n'))
        result.chop(1);
    return result;
}

bool TCompPropLoader::Skipped(const QObject &object, const QStringList &skipClasses) const
{
    // The class name is compared case-insensitively.
    return skipClasses.contains(FormClassName(&object), Qt::CaseInsensitive);
}

void TCompPropLoader::LoadTexts(QWidget &form, const QStringList &skipClasses) const
{
    const QStringList lines = ReadSectionLines(ComponentIniFile, IniFileSection);
    auto apply = [&](QObject &object, const QString &name) {
        for (const QString &line : lines) {
            QString key, value;
            // The first line whose key matches the name exactly wins; later lines with the same
            // key are ignored.
            if (SplitLine(line, key, value) && key == name) {
                ApplyValue(object, value);
                return;
            }
        }
    };
    // The form's own entry is keyed by its class name, not its object name.
    apply(form, FormClassName(&form));
    for (QObject *child : NamedDescendants(form))
        if (!Skipped(*child, skipClasses))
            apply(*child, child->objectName());
}

void TCompPropLoader::ApplyValue(QObject &object, const QString &value) const
{
    // Fields are found by position. Example: "OK¦Confirm|Saves¦¦¦12" gives caption "OK", hint
    // "Confirm|Saves" and help number 12. Only kinds listed in SavePropertyTypes are applied, and
    // fields past the end are skipped.
    const QStringList fields = value.split(SeparateChar);
    for (const TPropType kind : SavePropertyTypes) {
        const auto at = static_cast<qsizetype>(kind);
        if (at < fields.size())
            ApplyField(object, kind, fields[at].trimmed());
    }
}

void TCompPropLoader::ApplyField(QObject &object, TPropType kind, const QString &text) const
{
    // An empty field or NoneString (in any case) leaves the property as it is, so such a field
    // never clears a text.
    if (text.isEmpty() || text.compare(NoneString, Qt::CaseInsensitive) == 0)
        return;
    // The number is parsed once but only the numeric kinds use it; for those kinds, text that is
    // not a number is ignored.
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    switch (kind) {
    case TPropType::prtCaption:
        // Only the first of text, title and windowTitle that the object has is set.
        if (HasProperty(object, "text"))
            object.setProperty("text", text);
        else if (HasProperty(object, "title"))
            object.setProperty("title", text);
        else if (HasProperty(object, "windowTitle"))
            object.setProperty("windowTitle", text);
        break;
    case TPropType::prtHint: {
        const qsizetype bar = text.indexOf('|');
        // Example: "Save the file.|Writes it to disk" sets tool tip "Save the file." and status
        // tip "Writes it to disk". setProperty on an undeclared name adds a dynamic property, so
        // the tool tip is always stored.
        const QString shortHint = WrapHint(bar < 0 ? text : text.left(bar));
        const QString longHint = bar < 0 ? QString() : text.mid(bar + 1).trimmed();
        object.setProperty("toolTip", shortHint);
        if (!longHint.isEmpty())
            object.setProperty("statusTip", longHint);
        break;
    }
    case TPropType::prtHotKey:
        if (HasProperty(object, "shortcut"))
            object.setProperty("shortcut",
                               QKeySequence::fromString(text, QKeySequence::PortableText));
        break;
    case TPropType::prtFieldOrigin:
        if (HasProperty(object, "origin"))
            object.setProperty("origin", text);
        break;
    case TPropType::prtHelpContext:
        // When the object declares no such property, helpContext and tag are kept as dynamic
        // properties, which ContextHelp reads.
        if (isNumber)
            object.setProperty("helpContext", number);
        break;
    case TPropType::prtTag:
        if (isNumber)
            object.setProperty("tag", number);
        break;
    case TPropType::prtImageIndex:
        // The number is stored even when the shared icon set has no icon for it.
        if (isNumber) {
            object.setProperty("imageIndex", number);
            // Commands and buttons take their image from the shared icon set.
            if (const QIcon icon = SharedIcon(number);
                !icon.isNull() && HasProperty(object, "icon"))
                object.setProperty("icon", icon);
        }
        break;
    }
}

QString TCompPropLoader::FieldText(const QObject &object, TPropType kind) const
{
    auto read = [&](const char *name) -> QString {
        // A property the object lacks reads as NoneString.
        return HasProperty(object, name) ? object.property(name).toString() : NoneString;
    };
    switch (kind) {
    case TPropType::prtCaption:
        if (HasProperty(object, "text"))
            return read("text");
        if (HasProperty(object, "title"))
            return read("title");
        return read("windowTitle");
    case TPropType::prtHint: {
        // Line breaks are removed so the saved hint stays on one line; loading wraps it again
        // through WrapHint.
        QString hint = read("toolTip").remove('\n');
        const QString status =
            HasProperty(object, "statusTip") ? object.property("statusTip").toString() : QString();
        return status.isEmpty() ? hint : hint + '|' + status;
    }
    case TPropType::prtHotKey:
        return HasProperty(object, "shortcut") ? object.property("shortcut")
                                                     .value<QKeySequence>()
                                                     .toString(QKeySequence::PortableText)
                                               : NoneString;
    case TPropType::prtFieldOrigin:
        return read("origin");
    case TPropType::prtHelpContext:
        // Objects without a help number report their tag in the help field.
        return HasProperty(object, "helpContext") ? read("helpContext") : read("tag");
    case TPropType::prtTag:
        return read("tag");
    case TPropType::prtImageIndex:
        return read("imageIndex");
    }
    return NoneString;
}

void TCompPropLoader::SaveTexts(QWidget &form, const QStringList &skipClasses, bool clear) const
{
    core::TStringHolder holder;
    holder.SeparateChar = '\0';
    holder.LoadFromFile(ComponentIniFile.toStdString(), false);
    const std::string section = IniFileSection.toStdString();
    // Clearing the section first drops the entries of names that no longer exist.
    if (clear)
        holder.ClearSection(section);
    auto save = [&](const QObject &object, const QString &name) {
        QString value;
        // A field is always written for every kind, empty for kinds that are not saved, and each
        // is followed by the separator, so the positions match ApplyValue. Example: saving only
        // captions writes "OK¦¦¦¦¦¦¦".
        for (const TPropType kind : kAllKinds)
            value += (SavePropertyTypes.contains(kind) ? FieldText(object, kind) : QString()) +
                     SeparateChar;
        if (value == NoneString)
            return;
        const std::string key = name.toStdString();
        // In this mode an entry that already exists is kept, and only names missing from the
        // section are added.
        if (OnlyReadIniFile) {
            const std::string existing = holder.ReadString(section, key, NoneString.toStdString());
            if (QString::fromStdString(existing) != NoneString)
                return;
        }
        holder.WriteString(section, key, value.toStdString());
    };
    save(form, FormClassName(&form));
    for (QObject *child : NamedDescendants(form))
        if (!Skipped(*child, skipClasses))
            save(*child, child->objectName());
    // The file is written once, after all the entries are in the holder.
    holder.SaveToFile(ComponentIniFile.toStdString(), false);
}

void TCompPropLoader::ExportPropertyList(QWidget &form, const QStringList &skipClasses)
{
    // The list is rebuilt from scratch on every export.
    GetPropertsList.clear();
    // The window itself comes first, under its class name.
    GetPropertsList.append(FormClassName(&form) + SeparateChar + FieldText(form, GetPropertyType));
    for (QObject *child : NamedDescendants(form))
        if (!Skipped(*child, skipClasses))
            GetPropertsList.append(child->objectName() + SeparateChar +
                                   FieldText(*child, GetPropertyType));
}

void TCompPropLoader::ImportPropertyList(QWidget &form, const QStringList &rows) const
{
    for (const QString &row : rows) {
        // Only the first separator splits a row, so the value may contain further separators.
        const qsizetype at = row.indexOf(SeparateChar);
        if (at < 0)
            continue;
        const QString name = row.left(at);
        // A row under the form's class name targets the form; any other name is looked up
        // recursively by object name, and names that are not found are skipped.
        QObject *target = name == FormClassName(&form) ? &form : form.findChild<QObject *>(name);
        if (target)
            ApplyField(*target, GetPropertyType, row.mid(at + SeparateChar.size()).trimmed());
    }
}

} // namespace vellum::gui
