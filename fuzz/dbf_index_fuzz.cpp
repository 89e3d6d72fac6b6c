// Reads arbitrary bytes as a compound (.cdx), multiple (.mdx) and single (.ndx) index file,
// reads every key of the tags found, and parses and evaluates the tag keys and FOR clauses
// found against a small table.
#include "engine/dbf/dbf_index.h"
#include "engine/dbf/dbf_key_expression.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vellum::engine;
    // The process id in the path keeps parallel fuzzing processes on separate files, and the
    // static initializer builds the path only once per process.
    static const std::string base = "/tmp/vellum-fuzz-index-" + std::to_string(getpid());
    // The table is created, opened for writing and given its one record only on the first call,
    // then kept for the whole process, so every later input is evaluated against the same record
    // 0.
    static DbfTable *table = [] {
        DbfTable::Create(base + ".dbf", DbfFlavor::DBase4,
                         {{"NAME", 'C', 10}, {"BORN", 'D'}, {"N", 'N', 8, 2}}, 1252);
        auto *t = new DbfTable;
        DbfOpenOptions o;
        o.readOnly = false;
        t->Open(base + ".dbf", o);
        t->AppendRecord({DbfValue::Text("Smith"), DbfValue::Date(30000), DbfValue::Float(1.5)});
        return t;
    }();
    std::vector<DbfIndexTag> tags;
    using Reader = std::vector<DbfIndexTag> (*)(const std::string &);
    // Both the compound and the multiple reader get the same input bytes, each written under its
    // own extension, because the readers are handed a path rather than bytes.
    const std::pair<Reader, const char *> readers[] = {{ReadCdxTags, ".cdx"},
                                                       {ReadMdxTags, ".mdx"}};
    for (const auto &[reader, extension] : readers) {
        const std::string path = base + extension;
        if (FILE *f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        try {
            const std::vector<DbfIndexTag> found = reader(path);
            // Tags are collected before their keys are read, so a tag whose keys fail to read
            // still has its expressions parsed below.
            tags.insert(tags.end(), found.begin(), found.end());
            for (const DbfIndexTag &tag : found)
                for (const char type : {'C', 'N'})
                    try {
                        // The key type is not taken from the tag here, so each tag's keys are read
                        // once as character and once as numeric keys; each attempt catches its own
                        // error so one failure does not skip the rest.
                        ReadIndexTagKeys(tag, type);
                    } catch (const Error &) {
                    }
        } catch (const Error &) {
        }
    }
    const std::string path = base + ".idx";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        // The single-index reader yields one tag, not a list, so it is pushed directly.
        tags.push_back(ReadNdxTag(path));
    } catch (const Error &) {
    }
    // The input itself as an expression, too.
    DbfIndexTag raw;
    // The expression is capped at 200 bytes; a 1000-byte input gives a 200-character expression,
    // and the FOR clause keeps its default.
    raw.expression.assign(reinterpret_cast<const char *>(data), std::min<size_t>(size, 200));
    tags.push_back(raw);
    for (const DbfIndexTag &tag : tags) {
        // Both the key expression and the FOR clause of every collected tag go through the parser,
        // whatever text the tag holds.
        for (const std::string &expression : {tag.expression, tag.forExpression}) {
            try {
                const DbfKeyExpression key(expression, *table);
                // Evaluate and IsTrueFor both run on the raw bytes of record 0, the only record
                // appended at start-up.
                key.Evaluate(table->RecordBytes(0));
                key.IsTrueFor(table->RecordBytes(0));
            } catch (const Error &) {
            }
        }
    }
    return 0;
}
