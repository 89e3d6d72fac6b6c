// Alias files: reading, writing, changing, and names that resolve to folders or SQLite files.
#include "temp_folder.h"

#include "engine/alias_store.h"
#include "engine/error.h"
#include "engine/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vellum::engine;
using vellum::engine::test::TempFolder;

// Traces one store through loading a missing file, saving, reloading and editing in memory. The
// expected name order shows that Names() sorts without regard to case: "books" comes before
// "Sales" even though 'S' sorts before 'b' in ASCII.
TEST(AliasStore, RoundTripAndChanges)
{
    TempFolder dir;
    const std::string file = dir.Path("Aliases.ini");
    AliasStore store = AliasStore::Load(file); // missing: empty
    EXPECT_TRUE(store.Aliases().empty());
    Alias pg;
    pg.name = "Sales";
    // The parameter key is given in lower case here and read back after the reload as "SERVER
    // NAME", so lookups of parameter keys ignore case.
    pg.SetParam("server name", "db.example");
    pg.SetParam(kParamPort, "5433");
    pg.SetParam(kParamDriver, "postgresql");
    store.Set(pg);
    Alias lite{"books", {}};
    lite.SetParam(kParamDriver, "SQLITE");
    lite.SetParam(kParamDatabase, "/data/books.sqlite");
    store.Set(lite);
    store.Save(file);

    AliasStore back = AliasStore::Load(file);
    EXPECT_EQ(back.Names(), (std::vector<std::string>{"books", "Sales"}));
    const Alias *a = back.Find("SALES");
    ASSERT_NE(a, nullptr);
    // DRIVER was set third, yet after the reload it is the first parameter and its value comes
    // back upper-cased as "POSTGRESQL".
    EXPECT_EQ(a->params.front().first, "DRIVER");
    EXPECT_EQ(a->Driver(), "POSTGRESQL");
    EXPECT_EQ(a->Param("SERVER NAME"), "db.example");
    EXPECT_EQ(a->Param("port"), "5433");

    // Once the port is set to an empty string, Param returns an empty string for it after the
    // replacement below.
    pg.SetParam(kParamPort, "");
    back.Set(pg); // replaces, case-insensitively
    EXPECT_EQ(back.Find("sales")->Param(kParamPort), "");
    // Remove matches the name without regard to case. It returns false once the alias is gone, so
    // a second removal reports rather than throws.
    EXPECT_TRUE(back.Remove("BOOKS"));
    EXPECT_FALSE(back.Remove("books"));
    EXPECT_EQ(back.Aliases().size(), 1u);
}

// An unknown driver and a name containing ']' are refused by Set, since ']' would close an INI
// section header. A value with a newline is refused as soon as SetParam is called, because the
// newline would begin a new line of the file.
TEST(AliasStore, RejectsBadAliasesAndBadFiles)
{
    AliasStore store;
    Alias bad{"x", {{"DRIVER", "ORACLE"}}};
    EXPECT_THROW(store.Set(bad), Error);
    Alias badName{"a]b", {{"DRIVER", "SQLITE"}}};
    EXPECT_THROW(store.Set(badName), Error);
    Alias newline{"ok", {{"DRIVER", "SQLITE"}}};
    EXPECT_THROW(newline.SetParam("PATH", "a\n[evil]"), Error);

    TempFolder dir;
    // The third line is neither a section header nor a key=value pair, and the error text names
    // the file and that line number.
    WriteFileAtomically(dir.Path("bad.ini"), "[A]\nDRIVER=SQLITE\njust text\n");
    try {
        AliasStore::Load(dir.Path("bad.ini"));
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("bad.ini, line 3"), std::string::npos) << e.what();
    }
}

// Resolve handles names that are not in the store. An existing folder becomes a STANDARD alias
// whose PATH is the folder. An empty file ending in .sqlite3 becomes a SQLite alias. A .db file
// and a missing .sqlite file resolve to nothing, so the file must exist.
TEST(AliasStore, ResolvesFoldersAndSqliteFiles)
{
    TempFolder dir;
    WriteFileAtomically(dir.Path("a.sqlite3"), "");
    WriteFileAtomically(dir.Path("table.db"), ""); // a Paradox table, not SQLite
    AliasStore store;
    const auto folder = store.Resolve(dir.Path());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Driver(), "STANDARD");
    EXPECT_EQ(folder->Param("PATH"), dir.Path());
    const auto lite = store.Resolve(dir.Path("a.sqlite3"));
    ASSERT_TRUE(lite);
    EXPECT_EQ(lite->Driver(), "SQLITE");
    EXPECT_FALSE(store.Resolve(dir.Path("table.db")));
    EXPECT_FALSE(store.Resolve(dir.Path("missing.sqlite")));
    EXPECT_FALSE(store.Resolve("NoSuchAlias"));
}
