// "System.ini" preferences: first-start defaults, save order and round trip, folders in their
// "<VELLUM>" form, the language list and the scheme list.
#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "core/string_holder.h"
#include "core/system_ini_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vellum::core;

namespace {

// Each test points the program folder at a fresh temporary folder, so System.ini and the other
// files named by relative paths are read and written there.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vellum-settings-XXXXXX";
        m_dir = mkdtemp(tmpl);
        // This must run before any SystemIniSettings is used, because the settings file is looked
        // up under the program folder.
        SetProgramDir(m_dir.string());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void Write(const std::string &name, const std::string &text)
    {
        // Parent folders are created first, so that names such as "In/Lang.ini" can be written.
        fs::create_directories((m_dir / name).parent_path());
        std::ofstream(m_dir / name) << text;
    }
    std::string Read(const std::string &name)
    {
        std::ifstream in(m_dir / name);
        // A file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_dir;
};

} // namespace

TEST_F(SettingsFolder, FirstStartWritesTheDefaults)
{
    SystemIniSettings settings;
    // With no System.ini present, LoadOrReset writes the defaults and returns this message; a
    // normal load returns an empty string.
    EXPECT_EQ(settings.LoadOrReset(), SystemIniSettings::FileName() + " file bad position!");
    TStringHolder file;
    ASSERT_TRUE(file.LoadFromFile(SystemIniSettings::FileName(), false));
    // Defaults are stored as text: flags as "1" or "0", and the colour in "$" hex form.
    EXPECT_EQ(file.ReadString("Options", "OPT_BoxHint", ""), "1");
    EXPECT_EQ(file.ReadString("Options", "OPT_BMP", ""), "1");
    EXPECT_EQ(file.ReadString("Options", "OPT_GRSTARTCOLOR", ""), "$00FFFFFF");
    EXPECT_EQ(file.ReadString("Options", "OPT_Lang", ""), "0");
    EXPECT_EQ(file.ReadString("Options", "OPT_Shema", ""), "0");
    EXPECT_EQ(file.ReadString("Options", "OPT_AskOnExit", ""), "0");

    // The second start reads the file without a message.
    SystemIniSettings again;
    EXPECT_EQ(again.LoadOrReset(), "");
    EXPECT_TRUE(again.ShowHints());
    // With the default folder option, the input folder is the program folder itself.
    EXPECT_EQ(again.InputDir(), ProgramDir());
}

TEST_F(SettingsFolder, SaveWritesTheKeysInOrderAndKeepsOtherSections)
{
    // Besides [Options], the file holds another section, a key outside the known options
    // (OPT_Zzz), and keys out of their list order.
    Write("System.ini", "[WindowReopenList]\n/a/b.vpj\n[Options]\nOPT_Lang=1\nOPT_Zzz=old\n"
                        "OPT_BoxHint=0\n");
    SystemIniSettings settings;
    ASSERT_EQ(settings.LoadOrReset(), "");
    EXPECT_FALSE(settings.ShowHints());
    settings.SetFlag("OPT_AutoSaveProj", true);
    settings.SetOption("OPT_Felhnev", "Kiss Anna");
    settings.Save();

    TStringHolder file;
    ASSERT_TRUE(file.LoadFromFile(SystemIniSettings::FileName(), false));
    TStringHolder::Lines options;
    file.ReadSection("Options", options);
    // After Save, [Options] holds one line per listed key, in the order of OptionKeys().
    ASSERT_EQ(options.size(), SystemIniSettings::OptionKeys().size());
    for (std::size_t i = 0; i < options.size(); ++i)
        EXPECT_EQ(Trim(options[i].substr(0, options[i].find('='))),
                  SystemIniSettings::OptionKeys()[i]);
    TStringHolder::Lines reopen;
    file.ReadSection("WindowReopenList", reopen);
    // A section the settings do not own is written back line for line.
    EXPECT_EQ(reopen, TStringHolder::Lines{"/a/b.vpj"});

    SystemIniSettings reread;
    reread.Load();
    EXPECT_TRUE(reread.AutoSaveProjectOnClose());
    EXPECT_FALSE(reread.ShowHints());
    // OPT_Lang=1 from the hand-written file survives the load and the save.
    EXPECT_EQ(reread.LanguageIndex(), 1);
    EXPECT_EQ(reread.Option("OPT_Felhnev", ""), "Kiss Anna");
}

TEST_F(SettingsFolder, CheckBoxKeysAreOnOnlyForExactlyOne)
{
    // Only the exact value "1" turns a check-box key on; "yes", "11" and an empty value are all
    // off.
    for (const auto &[value, on] :
         {std::pair{"1", true}, {"0", false}, {"yes", false}, {"11", false}, {"", false}}) {
        Write("System.ini", std::string("[Options]\nOPT_UseBDE=") + value + "\n");
        SystemIniSettings settings;
        settings.Load();
        EXPECT_EQ(settings.UseLocalEngine(), on) << value;
    }
}

TEST_F(SettingsFolder, FoldersAreStoredInTheirProgramFolderForm)
{
    SystemIniSettings settings;
    settings.LoadOrReset();
    // ProgramDir() ends in "/", so ProgramDir()+"Lang" is stored as "<VELLUM>/Lang/", with the
    // program folder replaced and a trailing slash added.
    settings.SetFolder("OPT_Dir_Input", ProgramDir() + "Lang");
    EXPECT_EQ(settings.Option("OPT_Dir_Input", ""), "<VELLUM>/Lang/");
    EXPECT_EQ(settings.InputDir(), ProgramDir() + "Lang/");
    // A value without the placeholder expands to nothing: the program folder is used.
    settings.SetOption("OPT_Dir_Output", "/elsewhere/");
    EXPECT_EQ(settings.OutputDir(), ProgramDir());
    // The output key also answers to its other spelling.
    Write("System.ini", "[Options]\nOPT_Dir_OutPut=<VELLUM>/Out/\n");
    SystemIniSettings reread;
    reread.Load();
    EXPECT_EQ(reread.OutputDir(), ProgramDir() + "Out/");
}

TEST_F(SettingsFolder, SaveFailsWithItsMessage)
{
    // A folder at the file's path makes the write fail.
    fs::create_directories(m_dir / "System.ini"); // a folder where the file should be
    SystemIniSettings settings;
    try {
        settings.Save();
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(std::string(e.what()),
                  SystemIniSettings::FileName() + " file saving is unsuccessful!");
    }
}

TEST_F(SettingsFolder, LoadLanguagePicksTheSectionAndItsFiles)
{
    // OPT_Dir_Input points the language files at the "In" folder; OPT_Lang=1 selects the second
    // section of Lang.ini.
    Write("System.ini", "[Options]\nOPT_Dir_Input=<VELLUM>/In/\nOPT_Lang=1\n");
    Write("In/Lang.ini", "[English]\nLangShort=en\nHelpFile=help.html\nIconNdx=3\n"
                         "[Magyar]\nLangShort=hu\nResFile=msg.ini\nTipFile=tips.txt\n");
    SystemIniSettings settings;
    // An index of -1 uses the stored OPT_Lang, which here picks the Magyar section.
    settings.LoadLanguage(-1);
    const std::string in = ProgramDir() + "In/";
    EXPECT_EQ(settings.Language().shortName, "hu");
    EXPECT_EQ(settings.Language().folder, in + "hu/");
    EXPECT_EQ(settings.Language().resFile, in + "hu/msg.ini");
    EXPECT_EQ(settings.Language().tipFile, in + "hu/tips.txt");
    // Files that the section does not name get fixed names inside the language folder:
    // Components.ini and System.lxh.
    EXPECT_EQ(settings.Language().componentFile, in + "hu/Components.ini");
    EXPECT_EQ(settings.Language().uiTextFile, in + "hu/System.lxh");
    // There are 101 icon slots: slot 0 takes English's IconNdx 3, and Magyar, which has no
    // IconNdx, gets -1, as does every unused slot.
    ASSERT_EQ(settings.LanguageIcons().size(), 101u);
    EXPECT_EQ(settings.LanguageIcons()[0], 3);
    EXPECT_EQ(settings.LanguageIcons()[1], -1);
    EXPECT_EQ(settings.LanguageIcons()[2], -1);
    EXPECT_EQ(settings.LanguageNames(), (std::vector<std::string>{"English", "Magyar"}));

    settings.LoadLanguage(0);
    EXPECT_EQ(settings.Language().helpFile, in + "en/help.html");
    // Index 2 lies past the two sections, so it throws.
    EXPECT_THROW(settings.LoadLanguage(2), Error);
}

TEST_F(SettingsFolder, LoadLanguageWithoutSystemIniFails)
{
    SystemIniSettings settings;
    EXPECT_THROW(settings.LoadLanguage(-1), Error);
}

TEST_F(SettingsFolder, SchemeListFromFileOrTheTwoDefaults)
{
    SystemIniSettings settings;
    settings.LoadOrReset();
    // With no schemes.shf, the two built-in scheme names are returned.
    EXPECT_EQ(settings.SchemeNames(), (std::vector<std::string>{"Normal windows", "Black matic"}));
    Write("schemes.shf", "[Light]\nSHM_NORMFONTNAME|Sans\n[Dark]\n[High contrast]\n");
    // The same object now returns the file's section names in file order, so the list is read anew
    // on each call.
    EXPECT_EQ(settings.SchemeNames(), (std::vector<std::string>{"Light", "Dark", "High contrast"}));
}
