/*
 * SystemIniSettings reads the program options from System.ini in the program folder, and the first
 * Load of a missing file writes the defaults into it. Flags are on only for the value 1. Folder
 * options expand "<VELLUM>" to the program folder. The [ScriptLimits] section overrides
 * script::RunLimits defaults only with usable numbers. LoadLanguage picks a section of Lang.ini by
 * index, with -1 taking the index from OPT_Lang.
 */
#include "core/system_ini_settings.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using namespace vellum::core;

namespace {

// Fixture that gives each test a fresh program folder, so System.ini and Lang.ini are read from
// and written to it.
class SystemIniSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(m_dir.Path()); }
    void Write(std::vector<std::string> lines)
    {
        TStringHolder h;
        h.Strings() = std::move(lines);
        h.SaveToFile(m_dir.Path("System.ini"), false);
    }
    test::TempFolder m_dir;
};

} // namespace

TEST_F(SystemIniSettingsTest, FirstLoadWritesTheDefaults)
{
    SystemIniSettings s;
    s.Load();
    TStringHolder stored;
    ASSERT_TRUE(stored.LoadFromFile(m_dir.Path("System.ini"), false));
    EXPECT_EQ(stored.ReadString("Options", "OPT_BoxHint", ""), "1");
    EXPECT_EQ(stored.ReadString("Options", "OPT_GRSTARTCOLOR", ""), "$00FFFFFF");
    EXPECT_TRUE(s.ShowHints());
    EXPECT_FALSE(s.AutoSaveProjectOnClose());
    EXPECT_FALSE(s.DontAskOnExit());
    // With no folder set, the output folder is the program folder with its trailing "/".
    EXPECT_EQ(s.OutputDir(), m_dir.Path());
}

TEST_F(SystemIniSettingsTest, FlagsAreOnOnlyForExactlyOne)
{
    // "yes" is not 1, so OPT_AskOnExit leaves its flag off, and "<VELLUM>/Out" becomes the program
    // folder plus "Out/".
    Write({"[Options]", "OPT_AutoSaveProj = 1", "OPT_AskOnExit = yes", "OPT_BoxHint = 0",
           "OPT_Dir_Output = <VELLUM>/Out", "OPT_Dir_Input = /elsewhere/"});
    SystemIniSettings s;
    s.Load();
    EXPECT_TRUE(s.AutoSaveProjectOnClose());
    EXPECT_FALSE(s.DontAskOnExit());
    EXPECT_FALSE(s.ShowHints());
    EXPECT_EQ(s.OutputDir(), m_dir.Path() + "Out/");
    EXPECT_EQ(s.InputDir(), m_dir.Path()); // not "<VELLUM>": expands to nothing
}

TEST_F(SystemIniSettingsTest, ScriptLimitsKeepTheirDefaultsUnlessSetToANumber)
{
    const script::RunLimits defaults;
    Write({"[Options]", "OPT_BoxHint = 1", "[ScriptLimits]", "MaxStatements = 5000",
           "MaxMemoryMB = 64", "MaxStringMB = lots", "MacroLoopRounds = 0"});
    SystemIniSettings s;
    s.Load();
    const script::RunLimits limits = s.ScriptLimits();
    EXPECT_EQ(limits.maxStatements, 5000);
    // 64 MB is 64 << 20 = 67108864 bytes; "lots" is not a number, so MaxStringMB keeps its
    // default.
    EXPECT_EQ(limits.maxMemoryBytes, std::size_t{64} << 20);
    EXPECT_EQ(limits.maxStringBytes, defaults.maxStringBytes);
    EXPECT_EQ(limits.maxLoopRounds, 0); // no limit
    // A value too large for its kind is the largest it can hold, not a wrapped one.
    Write({"[ScriptLimits]", "MaxMemoryMB = 99999999999999999", "MaxStatements = -3"});
    s.Load();
    EXPECT_EQ(s.ScriptLimits().maxMemoryBytes, std::numeric_limits<std::size_t>::max());
    // A negative count is not accepted and leaves the default.
    EXPECT_EQ(s.ScriptLimits().maxStatements, defaults.maxStatements);
}

TEST_F(SystemIniSettingsTest, LanguageFromLangIni)
{
    Write({"[Options]", "OPT_Lang = 1"});
    TStringHolder langs;
    langs.Strings() = {"[English]", "LangShort = en", "HelpFile = help.html",
                       "[Magyar]",  "LangShort = hu", "HelpFile = sugo.html"};
    langs.SaveToFile(m_dir.Path("Lang.ini"), false);
    SystemIniSettings s;
    // With -1 the index comes from OPT_Lang = 1, the second section [Magyar]; its help and
    // component files lie in the program folder under the short name "hu/".
    s.LoadLanguage(-1);
    EXPECT_EQ(s.Language().shortName, "hu");
    EXPECT_EQ(s.Language().helpFile, m_dir.Path() + "hu/sugo.html");
    EXPECT_EQ(s.Language().componentFile, m_dir.Path() + "hu/Components.ini");
    s.LoadLanguage(0);
    EXPECT_EQ(s.Language().shortName, "en");
    // Lang.ini has only indexes 0 and 1, so index 2 throws.
    EXPECT_THROW(s.LoadLanguage(2), Error);
}

// Without System.ini there is no OPT_Lang to read, so LoadLanguage throws instead of writing
// defaults.
TEST_F(SystemIniSettingsTest, LanguageLoadingFailsWithoutSystemIni)
{
    SystemIniSettings s;
    EXPECT_THROW(s.LoadLanguage(-1), Error);
}
