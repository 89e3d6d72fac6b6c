// The preferences dialog: its three pages, loading and saving "System.ini", applying the look
// and changing the language of the open windows.
#include "gui/options_form.h"

#include "core/encrypted_files.h"
#include "core/program_dir.h"
#include "core/settings/look_scheme.h"
#include "core/string_helpers.h"
#include "engine/file_io.h"
#include "gui/comp_prop_loader.h"
#include "gui/icon_sets.h"
#include "gui/intro_form.h"
#include "gui/select_directory.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

// The pages and their built-in rows "panel|group heading|item text|image"; the language's
// OPTIONS_PANELITEMS gives the texts.
constexpr const char *kPanels[] = {"PanView", "PanDirs", "PanSystem"};
// Each row belongs to the panel at the same index in kPanels. FillPageRows starts from the row and
// lays the language line of the same index over it. A blank or missing language line keeps the row
// as it is here.
constexpr const char *kDefaultPageRows[] = {"PanView|Options|View|24",
                                            "PanDirs|Options|Directory & user opt|25",
                                            "PanSystem|Options|System|26"};
// The designed texts of the folder grid; OPTIONS_STRGRIDDIR replaces its non-blank cells.
constexpr const char *kFolderGridRows[] = {"Setting|Folder", "Input folder", "Output folder",
                                           "Wallpaper picture"};

// A strip running from the gradient colour to the window colour.
class GradientSample : public QWidget {
public:
    using QWidget::QWidget;
    // UpdateSamples sets this before it calls update(). The strip is only repainted with the new
    // colour when that update() call is made.
    QColor colour = Qt::white;

protected:
    // The gradient runs left to right across the full width, from the chosen colour to the
    // palette's window colour. The one-pixel border uses the Mid colour. The rectangle is shrunk
    // by one pixel so the right and bottom lines fall inside the widget.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, palette().color(QPalette::Window));
        p.fillRect(rect(), gradient);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Puts the label in column 0 of the given row, aligned top-left. The buddy may be null, as for the
// wallpaper row. In that case the label's mnemonic has no field to move focus to.
QLabel *AddLabel(QGridLayout *grid, const char *name, const QString &text, int row, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    grid->addWidget(label, row, 0, Qt::AlignTop | Qt::AlignLeft);
    return label;
}

// Makes a fixed, non-selectable grid of icons that wraps to the list width. Each cell is the icon
// size plus 8. For example, 32 gives 40x40 cells.
QListWidget *IconList(const char *name, int size)
{
    auto *list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(size, size));
    list->setMovement(QListView::Static);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setGridSize(QSize(size + 8, size + 8));
    return list;
}

} // namespace

// A function-local static, created on the first call and shared by every caller. LoadSettings
// clears it and refills it from the language's UI text file.
core::TStringHolder &SHSystem()
{
    static core::TStringHolder holder;
    return holder;
}

core::TStringHolder &SHCharCHG()
{
    static core::TStringHolder holder;
    return holder;
}

void InstallWindowTexts(const core::Settings &settings)
{
    // The lambda keeps a reference to settings, so settings must outlive every later window text
    // load. The file name is read on each call. A language change therefore reaches the next
    // window that loads its texts.
    TFInh_SaveForm::SetComponentTextLoader([&settings](QWidget &form, const QString &className) {
        const QString file = Q(settings.Language().componentFile);
        if (file.isEmpty())
            return;
        TCompPropLoader loader = TCompPropLoader::ForWindows(file);
        // The sections of the window's base classes come first, so that a project window
        // takes the texts of the project window base and then its own.
        QStringList sections{className};
        // Qt class names can carry a namespace, so only the part after the last colon is compared.
        // Each TF base is put in front, and Inherited is put before all. For TFA derived from TFB
        // derived from TFInh_SaveForm, the order is Inherited, TFB, TFA.
        for (const QMetaObject *m = form.metaObject()->superClass(); m; m = m->superClass()) {
            const QString base = QString::fromLatin1(m->className()).section(QLatin1Char(':'), -1);
            if (base.startsWith(QLatin1String("TF")) && base != QLatin1String("TFInh_SaveForm"))
                sections.prepend(base);
        }
        sections.prepend(QStringLiteral("Inherited"));
        // The same loader is reused, and only its section is switched. The sections are read one
        // after another, in the order built above.
        for (const QString &section : sections) {
            loader.IniFileSection = section;
            loader.LoadTexts(form);
        }
    });
}

// The pages are added in kPanels order, and each is named after its panel. The page rows start
// from the built-in texts. The three choosers start as real dialogs, and callers may replace them.
TFPar_Options::TFPar_Options(core::SystemIniSettings &settings, core::Interaction &interaction,
                             QWidget *parent)
    : TFInh_ParamF(parent), m_settings(settings), m_interaction(interaction)
{
    setObjectName(QStringLiteral("FPar_Options"));
    setWindowTitle(QStringLiteral("Environment options"));
    setProperty("helpContext", 1100);
    AddPage(QString::fromLatin1(kPanels[0]), CreateViewPage());
    AddPage(QString::fromLatin1(kPanels[1]), CreateDirsPage());
    AddPage(QString::fromLatin1(kPanels[2]), CreateSystemPage());
    // Until a language is loaded, these built-in rows are the page list's rows.
    SHPanelItems.Strings().assign(std::begin(kDefaultPageRows), std::end(kDefaultPageRows));

    // The folder chooser is rooted at the program folder and starts at the given folder.
    ChooseFolder = [this](const QString &start) {
        return TSelectDirectory::Choose(Q(core::ProgramDir()), start, this);
    };
    ChoosePicture = [this]() -> std::optional<QString> {
        const QString file = QFileDialog::getOpenFileName(
            this, QString::fromUtf8("Hátteret választ"), Q(core::ProgramDir()),
            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
        // An empty file name from the dialog means it was cancelled, so the caller gets nothing.
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    ChooseColor = [this](const QColor &current) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, this);
        // An invalid colour is how the colour dialog reports a cancel.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    resize(760, 500);
}

QWidget *TFPar_Options::CreateViewPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    m_schemes = new QComboBox;
    m_schemes->setObjectName(QStringLiteral("CBScheme"));
    AddLabel(grid, "LblScheme", QString::fromUtf8("Séma:"), 0, m_schemes);
    grid->addWidget(m_schemes, 0, 1);

    auto *gradientRow = new QHBoxLayout;
    auto *gradient = new GradientSample;
    gradient->setObjectName(QStringLiteral("PanGradient"));
    gradient->setProperty("ownLook", true); // shows the colour being chosen
    gradient->setFixedHeight(24);
    // Kept as a plain QWidget. UpdateSamples casts it back to GradientSample, so this widget must
    // stay a GradientSample.
    m_gradientSample = gradient;
    auto *colourButton = new QToolButton;
    colourButton->setObjectName(QStringLiteral("BtnGradColor"));
    colourButton->setText(QStringLiteral("..."));
    // Only a chosen colour changes m_gradientColor. It reaches "System.ini" only through
    // SaveSettings.
    connect(colourButton, &QToolButton::clicked, this, [this] {
        if (const auto chosen = ChooseColor(m_gradientColor)) {
            m_gradientColor = *chosen;
            UpdateSamples();
        }
    });
    gradientRow->addWidget(gradient, 1);
    gradientRow->addWidget(colourButton);
    AddLabel(grid, "LblGradient", QString::fromUtf8("Színátmenet:"), 1, colourButton);
    grid->addLayout(gradientRow, 1, 1);

    m_wallpaperSample = new QLabel;
    m_wallpaperSample->setObjectName(QStringLiteral("ImgWallpaper"));
    m_wallpaperSample->setProperty("ownLook", true);
    m_wallpaperSample->setFixedSize(200, 80);
    m_wallpaperSample->setFrameShape(QFrame::StyledPanel);
    // With this policy, the actions added below become the sample's right-click menu.
    m_wallpaperSample->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto addMenu = [this](const char *name, const char *text, auto command) {
        auto *action = new QAction(QString::fromUtf8(text), m_wallpaperSample);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, command);
        m_wallpaperSample->addAction(action);
    };
    // The picture is written into the settings at once. The folder grid's row 3 and the sample are
    // then refreshed.
    addMenu("MnuChoosePicture", "Hátteret választ", [this] {
        if (const auto file = ChoosePicture()) {
            m_wallpaper = *file;
            m_wallpaperShown = true;
            m_settings.SetOption("OPT_Dir_Wpaper", m_wallpaper.toStdString());
            FillFolderGrid();
            UpdateSamples();
        }
    });
    // Only hides the picture. m_wallpaper is kept, so the folder grid still shows its path.
    addMenu("MnuNoPicture", "Nincs kép", [this] {
        m_wallpaperShown = false;
        UpdateSamples();
    });
    // Without a gradient the gradient colour is the window colour: a plain fill.
    addMenu("MnuGradientOn", "Színátmenet", [this] {
        if (m_gradientColorBeforeOff.isValid())
            m_gradientColor = m_gradientColorBeforeOff;
        m_gradientColorBeforeOff = QColor();
        UpdateSamples();
    });
    // The colour is remembered only on the first off. A second off would otherwise store the plain
    // fill colour and lose the real one. The plain colour is the stored scheme's normColor, or the
    // window colour when no scheme loads.
    addMenu("MnuGradientOff", "Nincs színátmenet", [this] {
        if (!m_gradientColorBeforeOff.isValid())
            m_gradientColorBeforeOff = m_gradientColor;
        const LookSettings look = StoredLook();
        m_gradientColor =
            look.scheme ? ToQColor(look.scheme->normColor) : palette().color(QPalette::Window);
        UpdateSamples();
    });
    AddLabel(grid, "LblWallpaper", QString::fromUtf8("Háttérkép:"), 2, nullptr);
    grid->addWidget(m_wallpaperSample, 2, 1, Qt::AlignLeft);

    m_largeIcons = IconList("LstLargeIcons", 32);
    AddLabel(grid, "LblLargeIcons", QString::fromUtf8("Nagy ikonok:"), 3, m_largeIcons);
    grid->addWidget(m_largeIcons, 3, 1);
    m_smallIcons = IconList("LstSmallIcons", 16);
    m_smallIcons->setMaximumHeight(64);
    AddLabel(grid, "LblSmallIcons", QString::fromUtf8("Kis ikonok:"), 4, m_smallIcons);
    grid->addWidget(m_smallIcons, 4, 1);
    grid->setColumnStretch(1, 1);
    // Row 3, the large icon list, takes the spare height of the page.
    grid->setRowStretch(3, 1);
    return page;
}

QWidget *TFPar_Options::CreateDirsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // Row 0 is the heading. Rows 1 to 3 each hold a name and a value.
    m_folders = new QTableWidget(4, 2);
    m_folders->setObjectName(QStringLiteral("StrGridDir"));
    m_folders->horizontalHeader()->hide();
    m_folders->verticalHeader()->hide();
    m_folders->horizontalHeader()->setStretchLastSection(true);
    m_folders->setColumnWidth(0, 160);
    // Cells cannot be edited in place. Values change only through a double click, which calls
    // ChooseGridRow.
    m_folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_folders->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column) {
            auto *item = new QTableWidgetItem;
            // The heading row and the name column are bold. They are only enabled, so they are
            // neither selectable nor editable.
            if (row == 0 || column == 0) { // the fixed cells
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setFlags(Qt::ItemIsEnabled);
            }
            m_folders->setItem(row, column, item);
        }
    // The height is four rows of row 0's height plus the frame at top and bottom. For example, 30
    // * 4 + 2 * 1 = 122.
    m_folders->setFixedHeight(m_folders->rowHeight(0) * 4 + 2 * m_folders->frameWidth());
    connect(m_folders, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ChooseGridRow(row); });
    layout->addWidget(m_folders);

    auto *grid = new QGridLayout;
    // Captures grid by reference, so it is valid only while this function runs.
    auto addEdit = [&](const char *name, const char *labelName, const char *text, int row) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        AddLabel(grid, labelName, QString::fromUtf8(text), row, edit);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    m_userName = addEdit("EdUserName", "LblUserName", "Felhasználó &neve:", 0);
    m_userAddress = addEdit("EdUserAddr", "LblUserAddr", "Felhasználó &címe:", 1);
    m_email = addEdit("EdEMail", "LblEMail", "&E-Mail cím:", 2);
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

QWidget *TFPar_Options::CreateSystemPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto addCheck = [&](const char *name, const char *text) {
        auto *check = new QCheckBox(QString::fromUtf8(text));
        check->setObjectName(QString::fromLatin1(name));
        layout->addWidget(check);
        return check;
    };
    m_showHints = addCheck("CBShowHints", "Show hints");
    m_autoSave = addCheck("CBAutoSave", "Automatic save the project on close");
    m_askOnExit = addCheck("CBAskOnExit", "Don't ask question on exit");
    m_autoDrop = addCheck("CBAutoDrop", "Auto drop down tool windows");

    auto *buttons = new QHBoxLayout;
    auto *projects = new QPushButton(QStringLiteral("Associate *.vpj project files NOW"));
    projects->setObjectName(QStringLiteral("BtnAssocVpj"));
    auto *others = new QPushButton(QStringLiteral("Associate other files >>"));
    others->setObjectName(QStringLiteral("BtnAssocOther"));
    // Both buttons stay disabled until SetAssociationCommands supplies a handler for them.
    projects->setEnabled(false);
    others->setEnabled(false);
    // The handler is checked again, since an empty function may be set.
    connect(projects, &QPushButton::clicked, this, [this] {
        if (m_associateProjects)
            m_associateProjects();
    });
    connect(others, &QPushButton::clicked, this, [this] {
        if (m_associateOthers)
            m_associateOthers();
    });
    buttons->addWidget(projects);
    buttons->addWidget(others);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *label = new QLabel(QStringLiteral("Languages:"));
    label->setObjectName(QStringLiteral("LblLanguages"));
    layout->addWidget(label);
    m_languages = new QListWidget;
    m_languages->setObjectName(QStringLiteral("LstLanguages"));
    m_languages->setIconSize(QSize(16, 16));
    label->setBuddy(m_languages);
    layout->addWidget(m_languages, 1);
    return page;
}

// Finds the buttons by the object names given in CreateSystemPage. Passing an empty function
// disables its button again.
void TFPar_Options::SetAssociationCommands(std::function<void()> projects,
                                           std::function<void()> others)
{
    m_associateProjects = std::move(projects);
    m_associateOthers = std::move(others);
    findChild<QPushButton *>(QStringLiteral("BtnAssocVpj"))->setEnabled(bool(m_associateProjects));
    findChild<QPushButton *>(QStringLiteral("BtnAssocOther"))->setEnabled(bool(m_associateOthers));
}

void TFPar_Options::LoadSettings()
{
    // A non-empty message reports a problem with the file. It is shown, and loading continues with
    // whatever LoadOrReset left.
    if (const std::string message = m_settings.LoadOrReset(); !message.empty())
        m_interaction.ShowError(message);
    try {
        // Each key falls back to the settings class's default for that key.
        auto option = [this](const char *key) {
            return Q(m_settings.Option(key, core::SystemIniSettings::DefaultOption(key)));
        };
        // A flag is on only when its text is exactly "1".
        auto flag = [&](const char *key) { return option(key) == QLatin1String("1"); };
        m_userName->setText(option("OPT_Felhnev"));
        m_userAddress->setText(option("OPT_Felhcim"));
        m_email->setText(option("OPT_EMail"));
        m_wallpaper = option("OPT_Dir_Wpaper");
        m_showHints->setChecked(flag("OPT_BoxHint"));
        m_autoSave->setChecked(flag("OPT_AutoSaveProj"));
        m_askOnExit->setChecked(flag("OPT_AskOnExit"));
        m_autoDrop->setChecked(flag("OPT_AutodropTools"));
        m_storedLanguage = m_settings.LanguageIndex();

        // The icon sets first, so that the language list can show the flags.
        LoadIconSets(m_settings.InputDir());
        FillIconLists();

        m_languages->clear();
        // The language list is filled only when Lang.ini exists in the input folder. Otherwise it
        // stays empty, and SaveSettings keeps m_storedLanguage.
        if (engine::FileExists(m_settings.InputDir() + "Lang.ini")) {
            for (const std::string &name : m_settings.LanguageNames())
                m_languages->addItem(Q(name));
            // Loading the stored language here makes Language() below refer to its files.
            m_languages->setCurrentRow(m_storedLanguage);
            m_settings.LoadLanguage(m_storedLanguage);
            const auto &icons = m_settings.LanguageIcons();
            const auto &small = SmallImageList();
            // The loop stops at the shorter of the list and the icon table. A negative or too
            // large icon index leaves that row without an icon.
            for (int i = 0; i < m_languages->count() && i < static_cast<int>(icons.size()); ++i) {
                const int icon = icons[static_cast<std::size_t>(i)];
                if (icon >= 0 && icon < static_cast<int>(small.size()))
                    m_languages->item(i)->setIcon(small[static_cast<std::size_t>(icon)]);
            }
        }

        m_schemes->clear();
        for (const std::string &name : m_settings.SchemeNames())
            m_schemes->addItem(Q(name));
        m_schemes->setCurrentIndex(m_settings.SchemeIndex());

        // Text that does not parse as a colour gives white.
        m_gradientColor = ToQColor(core::ColorFromText(option("OPT_GRSTARTCOLOR").toStdString())
                                       .value_or(core::Rgb{255, 255, 255}));
        // Clears any colour remembered by "gradient off", so a later "gradient on" cannot bring
        // back a colour from before the reload.
        m_gradientColorBeforeOff = QColor();
        m_wallpaperShown = flag("OPT_BMP");
        UpdateSamples();

        // When the language has no UI text file, the tables stay empty. FillPageRows and
        // FillFolderGrid then keep their built-in texts.
        SHSystem().Strings().clear();
        const std::string uiTexts = m_settings.Language().uiTextFile;
        if (!uiTexts.empty() && engine::FileExists(uiTexts))
            SHSystem().LoadFromFile(uiTexts, false);
        SHCharCHG().Strings().clear();
        const std::string charChanges = m_settings.OutputDir() + "charchg.lxh";
        if (engine::FileExists(charChanges))
            SHCharCHG().LoadFromFile(charChanges, core::kEncryptedFiles);

        FillPageRows();
        FillFolderGrid();
        core::TempDir();
    } catch (const std::exception &) {
        m_interaction.ShowError(core::SystemIniSettings::FileName() + " file bad position!");
    }
}

void TFPar_Options::FillPageRows()
{
    core::TStringHolder::Lines lines;
    SHSystem().ReadSection("OPTIONS_PANELITEMS", lines);
    const QWidget *current = CurrentPage();
    QString currentItem;
    SHPanelItems.Strings().clear();
    // Line i overrides row i. "PanDirs|Options|Folders" has three fields, so it replaces panel,
    // group and item, and the image stays. "Folders" alone replaces only the item text. A panel
    // name not in kPanels keeps the built-in panel.
    for (std::size_t i = 0; i < std::size(kDefaultPageRows); ++i) {
        QStringList row = QString::fromLatin1(kDefaultPageRows[i]).split(QLatin1Char('|'));
        if (i < lines.size() && !core::IsBlank(lines[i])) {
            // A full row "panel|group|item|image", or the item text alone.
            const QStringList given = Q(lines[i]).split(QLatin1Char('|'));
            if (given.size() >= 3) {
                if (std::find(std::begin(kPanels), std::end(kPanels), given[0].trimmed()) !=
                    std::end(kPanels))
                    row[0] = given[0].trimmed();
                row[1] = given[1];
                row[2] = given[2];
                if (given.size() > 3 && !given[3].trimmed().isEmpty())
                    row[3] = given[3].trimmed();
            } else {
                row[2] = given[0];
            }
        }
        // Remembers the item text of the page now shown. After the list is rebuilt, that same page
        // is chosen again.
        if (current && current->objectName() == row[0])
            currentItem = row[2];
        SHPanelItems.Strings().push_back(row.join(QLatin1Char('|')).toStdString());
    }
    // The page list is rebuilt only while the dialog is visible. Otherwise the rows are only
    // stored in SHPanelItems.
    if (isVisible()) {
        RebuildPageList();
        if (!currentItem.isEmpty())
            ChooseItem(currentItem);
    }
}

void TFPar_Options::FillFolderGrid()
{
    core::TStringHolder::Lines lines;
    SHSystem().ReadSection("OPTIONS_STRGRIDDIR", lines);
    for (int row = 0; row < 4; ++row) {
        // Row 0 has two designed fields and the other rows have one. Their value column is skipped
        // below.
        const QStringList designed = QString::fromLatin1(kFolderGridRows[row]).split('|');
        const QStringList given = row < static_cast<int>(lines.size())
                                      ? Q(lines[static_cast<std::size_t>(row)]).split('|')
                                      : QStringList();
        for (int column = 0; column < 2; ++column) {
            if (row > 0 && column == 1)
                continue; // the values
            QString text = column < designed.size() ? designed[column] : QString();
            // For example, a row 0 line "|Path" keeps "Setting" and sets column 1 to "Path".
            if (column < given.size() && !given[column].trimmed().isEmpty())
                text = given[column].trimmed(); // a blank cell leaves the designed text
            m_folders->item(row, column)->setText(text);
        }
    }
    // The input and output values come from the settings. The wallpaper value comes from
    // m_wallpaper, which is set by loading or by a picture chooser.
    auto option = [this](const char *key) { return m_settings.Option(key, ""); };
    m_folders->item(1, 1)->setText(Q(core::ExpandProgramDir(option("OPT_Dir_Input"))));
    m_folders->item(2, 1)->setText(Q(core::ExpandProgramDir(option("OPT_Dir_Output"))));
    m_folders->item(3, 1)->setText(m_wallpaper);
}

void TFPar_Options::FillIconLists()
{
    m_largeIcons->clear();
    m_smallIcons->clear();
    const auto &large = LargeImageList();
    for (std::size_t i = 0; i < large.size(); ++i)
        m_largeIcons->addItem(new QListWidgetItem(large[i], QString()));
    const auto &small = SmallImageList();
    for (std::size_t i = 0; i < small.size(); ++i)
        m_smallIcons->addItem(new QListWidgetItem(small[i], QString()));
}

void TFPar_Options::UpdateSamples()
{
    // The cast relies on the widget created in CreateViewPage.
    static_cast<GradientSample *>(m_gradientSample)->colour = m_gradientColor;
    m_gradientSample->update();
    const QSize size = m_wallpaperSample->size();
    // Both branches below cover the whole pixmap. Expanding scaling makes the picture at least as
    // large as the label in both directions. For example, 400x100 scaled into 200x80 gives 320x80.
    QPixmap sample(size);
    const QPixmap picture(m_wallpaper);
    // With the picture hidden, or a path that does not load, the sample shows the same gradient as
    // the strip.
    if (m_wallpaperShown && !picture.isNull()) {
        sample = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    } else {
        QPainter p(&sample);
        QLinearGradient gradient(0, 0, size.width(), 0);
        gradient.setColorAt(0, m_gradientColor);
        gradient.setColorAt(1, palette().color(QPalette::Window));
        p.fillRect(sample.rect(), gradient);
    }
    m_wallpaperSample->setPixmap(sample);
}

void TFPar_Options::ChooseGridRow(int row)
{
    // Only rows 1 to 3 have choosers. A double click on row 0 does nothing.
    if (row == 1 || row == 2) {
        const char *key = row == 1 ? "OPT_Dir_Input" : "OPT_Dir_Output";
        // The chooser starts at the folder the grid shows, or at the program folder when the cell
        // is empty.
        QString start = m_folders->item(row, 1)->text();
        if (start.isEmpty())
            start = Q(core::ProgramDir());
        const auto chosen = ChooseFolder(start);
        if (!chosen)
            return;
        // Written into the settings at once; the next save takes it into the file.
        m_settings.SetFolder(key, chosen->toStdString());
        FillFolderGrid();
    } else if (row == 3) {
        const auto chosen = ChoosePicture();
        if (!chosen)
            return;
        m_wallpaper = *chosen;
        m_settings.SetOption("OPT_Dir_Wpaper", m_wallpaper.toStdString());
        FillFolderGrid();
        UpdateSamples();
    }
}

bool TFPar_Options::SaveSettings()
{
    // With an empty list, the stored index is kept.
    const int language = m_languages->count() > 0 ? m_languages->currentRow() : m_storedLanguage;
    auto set = [this](const char *key, const QString &value) {
        m_settings.SetOption(key, value.toStdString());
    };
    set("OPT_Felhnev", m_userName->text());
    set("OPT_Felhcim", m_userAddress->text());
    set("OPT_EMail", m_email->text());
    set("OPT_Dir_Wpaper", m_wallpaper);
    m_settings.SetFlag("OPT_BoxHint", m_showHints->isChecked());
    m_settings.SetFlag("OPT_AutoSaveProj", m_autoSave->isChecked());
    m_settings.SetFlag("OPT_AskOnExit", m_askOnExit->isChecked());
    m_settings.SetFlag("OPT_AutodropTools", m_autoDrop->isChecked());
    // A current row of -1, meaning nothing selected, is stored as 0.
    m_settings.SetOption("OPT_Lang", std::to_string(std::max(0, language)));
    m_settings.SetOption("OPT_Shema", std::to_string(std::max(0, m_schemes->currentIndex())));
    m_settings.SetOption("OPT_GRSTARTCOLOR", core::ColorToText(FromQColor(m_gradientColor)));
    m_settings.SetFlag("OPT_BMP", m_wallpaperShown);
    // A failed save shows the error and returns before any language change.
    try {
        m_settings.Save();
    } catch (const std::exception &e) {
        m_interaction.ShowError(e.what());
        return false;
    }
    // The language is loaded from the file just written, so its folders are the new ones.
    if (language != m_storedLanguage)
        ChangeLanguage(true);
    return true;
}

void TFPar_Options::ChangeLanguage(bool forced)
{
    // Nothing happens with no selection, with an unchanged language unless forced, or when
    // Lang.ini is missing.
    const int selected = m_languages->currentRow();
    if (selected < 0 || (!forced && selected == m_storedLanguage) ||
        !engine::FileExists(m_settings.InputDir() + "Lang.ini"))
        return;
    try {
        // If loading throws, m_storedLanguage keeps its old value, so the next call tries again.
        m_settings.LoadLanguage(selected);
    } catch (const std::exception &e) {
        m_interaction.ShowError(e.what());
        return;
    }
    m_storedLanguage = selected;
    // Every window reloads its texts first. The callback then gets the new language's paths.
    TFInh_SaveForm::ReloadAllWindowTexts();
    if (LanguageChanged)
        LanguageChanged(m_settings.Language());
}

// Reads the settings, not the controls, so unsaved changes in the dialog do not appear here. The
// defaults here are "$00FFFFFF" and "1", not DefaultOption.
LookSettings TFPar_Options::StoredLook() const
{
    LookSettings look;
    look.scheme = core::LoadLookScheme(m_settings.SchemeFileName(), m_settings.SchemeIndex());
    look.gradientColor =
        ToQColor(core::ColorFromText(m_settings.Option("OPT_GRSTARTCOLOR", "$00FFFFFF"))
                     .value_or(core::Rgb{255, 255, 255}));
    look.wallpaper = Q(m_settings.Option("OPT_Dir_Wpaper", ""));
    look.wallpaperShown = m_settings.Option("OPT_BMP", "1") == "1";
    return look;
}

void TFPar_Options::ApplyTo(QWidget &window) const
{
    ApplyHints(window, m_settings.ShowHints());
    // The about box keeps its own look but still takes the hint setting.
    if (!qobject_cast<TFAlt_Intro *>(&window))
        ApplyLook(window, StoredLook());
}

// The icon sets are reloaded first, so the image lists match the stored input folder. Tooltip and
// desktop windows are skipped.
void TFPar_Options::ApplySettings()
{
    LoadIconSets(m_settings.InputDir());
    FillIconLists();
    const LookSettings look = StoredLook();
    const bool hints = m_settings.ShowHints();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Desktop)
            continue;
        ApplyHints(*w, hints);
        if (!qobject_cast<TFAlt_Intro *>(w)) // the about box keeps its own look
            ApplyLook(*w, look);
        w->update();
    }
    UpdateSamples();
}

// The language change is forced, so every window loads its texts even when the stored index did
// not change.
void TFPar_Options::Prepare()
{
    LoadSettings();
    ApplySettings();
    ChangeLanguage(true);
}

// Reloading after a successful save makes the controls show what the settings now hold. Applying
// then passes the result to every window.
bool TFPar_Options::ApplyChanges()
{
    if (!SaveSettings())
        return false;
    LoadSettings();
    ApplySettings();
    return true;
}

void TFPar_Options::CancelChanges()
{
    // Reloading sets every control back to the settings and drops edits in the dialog that were
    // not saved.
    LoadSettings();
}

} // namespace vellum::gui
