// Message boxes, file dialogs and the login dialog for the interaction interface.
#include "gui/dialog_interaction.h"

#include "core/string_helpers.h"
#include "gui/db_log_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace vellum::gui {

namespace {

// Stored messages break lines with CR or CR LF; the message box wants LF.
QString DisplayText(const std::string &text)
{
    // CR LF pairs are replaced before lone CRs, or each pair would turn into two line breaks:
    // "a\r\nb\rc" becomes "a\nb\nc".
    QString s = QString::fromStdString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

// The text alternates description and pattern. For "Text(*.a)|*.a|All files|*.*", the first
// description already holds '(' and stays as is, and the second becomes "All files (*.*)"; the
// result is "Text(*.a);;All files (*.*)". Semicolons become spaces, so "*.a;*.b" reads "*.a *.b"
// as Qt separates patterns. An empty description is dropped, and a trailing description without a
// pattern is kept unchanged.
QString QtFileFilter(const std::string &filter)
{
    const auto parts = core::SplitText(filter, '|');
    QStringList filters;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        QString text = QString::fromStdString(parts[i]);
        if (i + 1 < parts.size() && !text.contains(QLatin1Char('(')))
            text += QLatin1String(" (") + QString::fromStdString(parts[i + 1]) + QLatin1Char(')');
        if (!text.isEmpty())
            filters << text.replace(QLatin1Char(';'), QLatin1Char(' '));
    }
    return filters.join(QLatin1String(";;"));
}

QWidget *DialogInteraction::Parent() const
{
    // window() gives the top-level window, so dialogs centre on it; the active window used without
    // a parent may itself be null.
    return m_parent ? m_parent->window() : QApplication::activeWindow();
}

core::Answer DialogInteraction::Ask(core::MessageKind kind, const std::string &text,
                                    core::Buttons buttons)
{
    using core::Answer;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case core::MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case core::MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case core::MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    case core::MessageKind::Confirmation:
        icon = QMessageBox::Question;
        break;
    }
    // The initial values above stand if a kind or button set matches no case.
    QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
    switch (buttons) {
    case core::Buttons::Ok:
        qtButtons = QMessageBox::Ok;
        break;
    case core::Buttons::OkCancel:
        qtButtons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case core::Buttons::YesNo:
        qtButtons = QMessageBox::Yes | QMessageBox::No;
        break;
    case core::Buttons::YesNoCancel:
        qtButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case core::Buttons::OkCancelAll:
        qtButtons = QMessageBox::Ok | QMessageBox::YesToAll | QMessageBox::Cancel;
        break;
    case core::Buttons::YesAbortAll:
        qtButtons = QMessageBox::Yes | QMessageBox::Abort | QMessageBox::YesToAll;
        break;
    }
    QMessageBox box(icon, QApplication::applicationDisplayName(), DisplayText(text), qtButtons,
                    Parent());
    // Only OkCancelAll relabels the YesToAll button "&All"; YesAbortAll keeps Qt's own label.
    if (QAbstractButton *all = box.button(QMessageBox::YesToAll);
        all && buttons == core::Buttons::OkCancelAll)
        all->setText(QCoreApplication::translate("DialogInteraction", "&All"));
    // Any other result, such as Cancel, Abort, Escape or closing the box, falls to the default: Ok
    // for an Ok-only box, No for YesNo and Cancel otherwise, so Abort comes back as Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::YesToAll:
        return Answer::All;
    default:
        if (buttons == core::Buttons::Ok)
            return Answer::Ok;
        return buttons == core::Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

std::optional<std::string> DialogInteraction::ChooseOpenFile(const core::FileChoice &choice)
{
    QFileDialog dialog(Parent(), QString::fromStdString(choice.title),
                       QString::fromStdString(choice.initialDir), QtFileFilter(choice.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The default suffix is appended when the chosen name has none.
    dialog.setDefaultSuffix(QString::fromStdString(choice.defaultExt));
    if (!choice.fileName.empty())
        dialog.selectFile(QString::fromStdString(choice.fileName));
    // Both a cancel and an empty selection give nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> DialogInteraction::ChooseSaveFile(const core::FileChoice &choice)
{
    QFileDialog dialog(Parent(), QString::fromStdString(choice.title),
                       QString::fromStdString(choice.initialDir), QtFileFilter(choice.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromStdString(choice.defaultExt));
    if (!choice.fileName.empty())
        dialog.selectFile(QString::fromStdString(choice.fileName));
    // A false overwritePrompt turns off Qt's confirmation before replacing an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !choice.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> DialogInteraction::AskText(const std::string &title,
                                                      const std::string &prompt,
                                                      const std::string &proposed)
{
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(DisplayText(prompt));
    dialog.setTextValue(QString::fromStdString(proposed));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<core::LoginAnswer> DialogInteraction::AskLogin(const core::LoginRequest &request)
{
    // The dialog gets the same parent as the message boxes.
    return TFAlt_DBLogDlg::Run(Parent(), request);
}

void DialogInteraction::Beep()
{
    QApplication::beep();
}

} // namespace vellum::gui
