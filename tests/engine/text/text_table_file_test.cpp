// Text table files: where records begin and end, code page detection and decoding, against a
// table of cases and against a plain reading of random files (the whole text decoded first,
// then cut character by character).
#include "common/temp_folder.h"
#include "engine/codepage.h"
#include "engine/error.h"
#include "engine/text/text_table_file.h"
#include "engine/unicode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace vellum::engine;

namespace {

// Writes the given bytes to t.csv in a temp folder and loads them with the given settings. Then it
// reads every record back as a UTF-8 string.
class TextTableFileTest : public ::testing::Test {
protected:
    std::vector<std::string> Records(const std::string &bytes, int codePage, bool quoteAware,
                                     char sep = ',', char quote = '"')
    {
        // A binary stream writes CR and other odd bytes unchanged. trunc drops what the previous
        // case wrote.
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << bytes;
        m_file.Load(m_path, codePage, quoteAware, sep, quote);
        std::vector<std::string> out;
        std::string scratch;
        for (std::size_t i = 0; i < m_file.RecordCount(); ++i)
            out.emplace_back(m_file.Record(i, scratch));
        return out;
    }

    vellum::test::TempFolder m_folder;
    // The path is taken from m_folder, which is declared first and so is built first.
    std::string m_path = m_folder.Path("t.csv");
    TextTableFile m_file;
};

// The reading the records must match: the whole text decoded to UTF-8 first, then cut into
// records character by character.
std::vector<std::string> PlainReading(std::string bytes, int codePage, bool quoteAware, char sep,
                                      char quote)
{
    // A UTF-8 BOM is removed. In auto mode, the BOM alone settles the code page as UTF-8.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        bytes.erase(0, 3);
        if (codePage == kCodePageAuto)
            codePage = kCodePageUtf8;
    }
    if (codePage == kCodePageAuto)
        codePage = IsValidUtf8(bytes) ? kCodePageUtf8 : 1250;
    std::string text;
    if (codePage == kCodePageUtf8)
        AppendRepairedUtf8(text, bytes);
    else
        text = CodePage::Get(codePage).ToUtf8(bytes);

    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Without quote handling, a record runs to the next '\n' or to the end of the text.
        const std::size_t lineEnd = std::min(text.find('\n', pos), text.size());
        std::size_t end = lineEnd;
        // A quote opens only at the start of a field. Inside quotes, a doubled quote is a literal
        // quote. A '\n' ends the record only outside quotes.
        if (quoteAware) {
            bool fieldStart = true, inQuote = false;
            std::size_t i = pos;
            for (; i < text.size(); ++i) {
                const char c = text[i];
                if (inQuote) {
                    if (c == quote && i + 1 < text.size() && text[i + 1] == quote)
                        ++i;
                    else if (c == quote)
                        inQuote = false;
                } else if (c == '\n') {
                    break;
                } else if (c == sep) {
                    fieldStart = true;
                } else {
                    inQuote = c == quote && fieldStart;
                    fieldStart = false;
                }
            }
            // A quote still open at the end of the text does not take the rest of the file. The
            // record falls back to its own line end, as in "quote open at the end".
            if (!inQuote)
                end = i;
        }
        std::string record = text.substr(pos, end - pos);
        // Only one trailing CR is removed: "a\r\r" gives "a\r".
        if (!record.empty() && record.back() == '\r')
            record.pop_back();
        // Empty records, from blank lines or CR-only lines, are dropped.
        if (!record.empty())
            out.push_back(record);
        // Skips the '\n'. When end is the text's size, this steps past the end and the loop stops.
        pos = end + 1;
    }
    return out;
}

} // namespace

TEST_F(TextTableFileTest, CutsRecordsAsTheCasesSay)
{
    struct Case {
        const char *what;
        std::string bytes;
        bool quoteAware;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"CR LF", "a,b\r\nc,d\r\n", true, {"a,b", "c,d"}},
        {"LF", "a\nb\n", true, {"a", "b"}},
        {"no line end at the end", "a\nb", true, {"a", "b"}},
        {"empty lines", "\n\na\r\n\r\n\nb\n\n", true, {"a", "b"}},
        {"one CR taken off", "a\r\r\nb\r", true, {"a\r", "b"}},
        {"quoted line break", "x,\"1\n2\",y\nz\n", true, {"x,\"1\n2\",y", "z"}},
        {"quoted CR LF", "\"a\r\nb\"\r\nc\r\n", true, {"\"a\r\nb\"", "c"}},
        {"doubled quote", "\"a\"\"\nb\",c\nd", true, {"\"a\"\"\nb\",c", "d"}},
        {"quote inside a field", "ab\"c\nd\"\n", true, {"ab\"c", "d\""}},
        {"quote open at the end", "a\n\"b\nc\n", true, {"a", "\"b", "c"}},
        {"quoted to the end without line end", "a\n\"b\nc\"", true, {"a", "\"b\nc\""}},
        {"quotes ignored", "\"a\nb\"\n", false, {"\"a", "b\""}},
        {"empty file", "", true, {}},
        {"only line ends", "\r\n\n\r", true, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Records(c.bytes, kCodePageAuto, c.quoteAware), c.records) << c.what;
        // Every case is ASCII or empty, so auto mode picks UTF-8.
        EXPECT_EQ(m_file.CodePage(), kCodePageUtf8) << c.what;
    }
    Records("a\n\n\"b\nc\"\nd\n", kCodePageAuto, true);
    EXPECT_EQ(m_file.LineNumber(0), 1u);
    EXPECT_EQ(m_file.LineNumber(1), 3u);
    EXPECT_EQ(m_file.LineNumber(2), 5u);
    EXPECT_EQ(m_file.LineEnd(), "\n");
}

TEST_F(TextTableFileTest, FindsAndDecodesTheEncoding)
{
    EXPECT_EQ(Records("\xEF\xBB\xBF\xC3\x81rv\nb", kCodePageAuto, true),
              (std::vector<std::string>{"Árv", "b"}));
    EXPECT_TRUE(m_file.HasBom());
    EXPECT_EQ(m_file.CodePage(), kCodePageUtf8);

    // Not valid UTF-8 (the last byte alone): Windows-1250, also where the rest is ASCII.
    EXPECT_EQ(Records("id;name\r\n1;\xC1rv\xEDzt\xFBr\xF5\r\n", kCodePageAuto, true, ';'),
              (std::vector<std::string>{"id;name", "1;Árvíztűrő"}));
    EXPECT_EQ(m_file.CodePage(), 1250);
    EXPECT_FALSE(m_file.HasBom());
    EXPECT_EQ(m_file.LineEnd(), "\r\n");
    std::string written;
    // The record is appended as the file's raw bytes, not as the decoded text.
    m_file.AppendFileRecord(written, 1);
    EXPECT_EQ(written, "1;\xC1rv\xEDzt\xFBr\xF5"); // as the file holds it

    // Valid UTF-8 stays UTF-8, even when the invalid byte would be far into the file.
    std::string big(100000, 'a');
    big += "\n\xC3\xA9\n";
    EXPECT_EQ(Records(big, kCodePageAuto, true).back(), "é");
    EXPECT_EQ(m_file.CodePage(), kCodePageUtf8);
    // A lone \xE9 is not valid UTF-8. The whole file is read as Windows-1250, where \xE9 is é.
    big += "\xE9\n";
    EXPECT_EQ(Records(big, kCodePageAuto, true).back(), "é"); // 1250 now
    EXPECT_EQ(m_file.CodePage(), 1250);

    // Forced UTF-8: invalid bytes read as U+FFFD, also a sequence cut by a line end.
    EXPECT_EQ(Records("a\xFF"
                      "b\n\xE2\x82\nok\n",
                      kCodePageUtf8, true),
              (std::vector<std::string>{"a\uFFFDb", "\uFFFD\uFFFD", "ok"}));
    // Assigning {} empties written before the raw bytes are appended. \xFF stays as it was in the
    // file.
    m_file.AppendFileRecord(written = {}, 0);
    EXPECT_EQ(written, "a\xFF"
                       "b");

    EXPECT_THROW(Records("a\n", 4242, true), Error); // no such code page
}

TEST_F(TextTableFileTest, MatchesThePlainReadingOnRandomFiles)
{
    // Few characters, so that quotes, separators, line ends and odd bytes meet often; code
    // page 500 (EBCDIC) moves ASCII, and a separator outside ASCII is looked for in the
    // decoded text.
    const std::string alphabet = std::string("ab,;\"\n\r\xC3\xA1\xFF\xA7\x25", 13);
    struct Setting {
        int codePage;
        bool quoteAware;
        char sep;
        char quote;
    };
    const std::vector<Setting> settings = {
        {kCodePageAuto, true, ',', '"'}, {kCodePageUtf8, true, ';', '"'},
        {1250, true, ',', '"'},          {kCodePageAuto, false, ',', '"'},
        {1250, true, '\xA7', '"'},       {kCodePageUtf8, true, ',', '\xA1'},
        {500, false, ',', '"'},          {500, true, '\x25', '"'},
    };
    // The fixed seed makes every round repeatable, and a failure reports its round, code page and
    // separator.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        // Lengths run from 0 to 199.
        const std::size_t length = random() % 200; // over more than one 64-byte block
        for (std::size_t i = 0; i < length; ++i)
            bytes += alphabet[random() % alphabet.size()];
        // Rounds 0, 50, 100 and so on start with a UTF-8 BOM.
        if (round % 50 == 0)
            bytes = "\xEF\xBB\xBF" + bytes;
        for (const Setting &s : settings)
            ASSERT_EQ(Records(bytes, s.codePage, s.quoteAware, s.sep, s.quote),
                      PlainReading(bytes, s.codePage, s.quoteAware, s.sep, s.quote))
                << "round " << round << " code page " << s.codePage << " separator " << s.sep;
    }
}

TEST_F(TextTableFileTest, MissingFilesAndFoldersGiveErrorsNamingThem)
{
    try {
        // A missing file and a folder given as the file must both fail. Each error names the path.
        m_file.Load(m_folder.Path("none.csv"), kCodePageAuto, true, ',');
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("none.csv"), std::string::npos) << e.what();
    }
    try {
        m_file.Load(m_folder.Path(), kCodePageAuto, true, ',');
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find(m_folder.Path()), std::string::npos) << e.what();
    }
}
