// TFPar_Options ("Environment options"): the preferences dialog. It loads "System.ini" into its
// controls, saves them back, applies the look and the hint setting to every window and changes
// the language of every open window. Created once at start-up, it lives until exit.
#pragma once

#include "core/interaction.h"
#include "core/string_holder.h"
#include "core/system_ini_settings.h"
#include "gui/look.h"
#include "gui/param_form.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace vellum::gui {

// The UI text tables of the language ("System.lxh"), loaded with the settings.
core::TStringHolder &SHSystem();
// The character change tables ("charchg.lxh" of the output folder).
core::TStringHolder &SHCharCHG();

// Makes every window take its texts from the chosen language's "Components.ini": section
// Inherited, then the section of the window's class.
void InstallWindowTexts(const core::Settings &settings);

class TFPar_Options : public TFInh_ParamF {
    Q_OBJECT
public:
    TFPar_Options(core::SystemIniSettings &settings, core::Interaction &interaction,
                  QWidget *parent = nullptr);

    // Reads "System.ini" into the controls, with the language and scheme lists, the icon sets,
    // the UI text tables and the page rows. A file that cannot be read is replaced by the
    // current state, after "<file> file bad position!".
    void LoadSettings();
    // Writes the controls into "System.ini" (a changed language is applied first); false after
    // "<file> file saving is unsuccessful!".
    bool SaveSettings();
    // Rebuilds the shared image lists and gives every window but the about box the hint
    // setting and the look.
    void ApplySettings();
    // When the chosen language differs from the stored one (or when forced): loads it and
    // reloads the texts of every open window.
    void ChangeLanguage(bool forced);
    // The start-up step: load, apply, forced language change, without showing the dialog.
    void Prepare();

    // The stored look and hint setting on one window (a window shown for the first time).
    void ApplyTo(QWidget &window) const;
    // The look as stored in "System.ini".
    LookSettings StoredLook() const;

    // Choosers, replaceable for tests: a folder under the program folder, a picture file and a
    // colour. Each gives nothing when cancelled.
    std::function<std::optional<QString>(const QString &start)> ChooseFolder;
    std::function<std::optional<QString>()> ChoosePicture;
    std::function<std::optional<QColor>(const QColor &current)> ChooseColor;
    // "Associate *.vpj project files NOW" and "Associate other files >>"; the buttons are
    // disabled while these are not set.
    void SetAssociationCommands(std::function<void()> projects, std::function<void()> others);
    // Runs after a language change (message translations, help file).
    std::function<void(const core::LanguagePaths &)> LanguageChanged;

    // Opens the folder chooser (rows 1 and 2) or the picture chooser (row 3) of the folder grid.
    void ChooseGridRow(int row);

protected:
    bool ApplyChanges() override;
    void CancelChanges() override;

private:
    QWidget *CreateViewPage();
    QWidget *CreateDirsPage();
    QWidget *CreateSystemPage();
    void FillPageRows();
    void FillFolderGrid();
    void FillIconLists();
    void UpdateSamples();

    core::SystemIniSettings &m_settings;
    core::Interaction &m_interaction;
    int m_storedLanguage = 0;
    QColor m_gradientColor = Qt::white;
    QColor m_gradientColorBeforeOff;
    QString m_wallpaper;
    bool m_wallpaperShown = true;
    std::function<void()> m_associateProjects;
    std::function<void()> m_associateOthers;

    QComboBox *m_schemes = nullptr;      // CBScheme
    QWidget *m_gradientSample = nullptr; // PanGradient
    QLabel *m_wallpaperSample = nullptr; // ImgWallpaper
    QListWidget *m_largeIcons = nullptr; // LstLargeIcons
    QListWidget *m_smallIcons = nullptr; // LstSmallIcons
    QTableWidget *m_folders = nullptr;   // StrGridDir
    QLineEdit *m_userName = nullptr;     // EdUserName
    QLineEdit *m_userAddress = nullptr;  // EdUserAddr
    QLineEdit *m_email = nullptr;        // EdEMail
    QCheckBox *m_showHints = nullptr;    // CBShowHints
    QCheckBox *m_autoSave = nullptr;     // CBAutoSave
    QCheckBox *m_askOnExit = nullptr;    // CBAskOnExit
    QCheckBox *m_autoDrop = nullptr;     // CBAutoDrop
    QListWidget *m_languages = nullptr;  // LstLanguages
};

} // namespace vellum::gui
