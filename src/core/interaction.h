// The questions, messages and file choices that the workbench puts to its user. The desktop
// program answers them with dialogs, the command line with options, tests with scripted answers.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace vellum::core {

enum class Answer { Ok, Yes, No, Cancel, All };
// OkCancelAll: OK for the chosen items, All for every item, Cancel.
// YesAbortAll: Yes (go on), Abort (answered Cancel), Yes to all (answered All).
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, OkCancelAll, YesAbortAll };
enum class MessageKind { Information, Warning, Error, Confirmation };

// A file choice. The filter has the form "Text(*.ext)|*.ext|All files (*.*)|*.*": pairs of a
// description and its patterns, separated by "|".
struct FileChoice {
    std::string title;
    std::string defaultExt; // without the dot: "vpj"
    std::string filter;
    std::string initialDir;
    std::string fileName;
    bool overwritePrompt = true; // save only
};

// The database login dialog: the database's name, the proposed user name, whether the user
// name is locked; the answer carries the entered login and the "Save variables" box.
struct LoginRequest {
    std::string databaseName;
    std::string userName;
    bool lockUserName = false;
    bool offerSaveVariables = true; // off: no "Save variables" box, nothing is saved
};
struct LoginAnswer {
    std::string userName;
    std::string password;
    bool saveVariables = true;
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // A message box with the given buttons; returns the pressed one. Closing the box without
    // a button gives Cancel (No for Yes/No, Ok for Ok).
    virtual Answer Ask(MessageKind kind, const std::string &text, Buttons buttons) = 0;

    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<std::string> ChooseOpenFile(const FileChoice &choice) = 0;
    virtual std::optional<std::string> ChooseSaveFile(const FileChoice &choice) = 0;

    // An input box with a title, a prompt and a proposed text; nothing when cancelled.
    virtual std::optional<std::string> AskText(const std::string & /*title*/,
                                               const std::string & /*prompt*/,
                                               const std::string & /*proposed*/)
    {
        return std::nullopt;
    }

    // The login dialog; nothing when the user cancelled (or nobody can answer).
    virtual std::optional<LoginAnswer> AskLogin(const LoginRequest &) { return std::nullopt; }

    // The default beep of the desktop; nothing without one.
    virtual void Beep() {}

    void ShowError(const std::string &text) { Ask(MessageKind::Error, text, Buttons::Ok); }
    void ShowWarning(const std::string &text) { Ask(MessageKind::Warning, text, Buttons::Ok); }
    void ShowMessage(const std::string &text) { Ask(MessageKind::Information, text, Buttons::Ok); }
    // Yes/No question; true for Yes.
    bool Confirm(const std::string &text)
    {
        return Ask(MessageKind::Confirmation, text, Buttons::YesNo) == Answer::Yes;
    }
};

// The application's error handler: a user's cancel (core::Abort) shows nothing; any other
// error beeps and shows its message in an error box.
void ReportException(Interaction &interaction, std::exception_ptr error);

} // namespace vellum::core
