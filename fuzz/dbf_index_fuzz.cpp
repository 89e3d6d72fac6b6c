// Reads arbitrary bytes as a compound (.cdx), multiple (.mdx) and single (.ndx) index file, and
// parses and evaluates the tag expressions found against a small table.
#include "engine/dbf/dbf_index.h"
#include "engine/dbf/dbf_key_expression.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vellum::engine;
    static const std::string base = "/tmp/vellum-fuzz-index-" + std::to_string(getpid());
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
    const std::string path = base + ".idx";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::vector<DbfIndexTag> tags;
    for (auto reader : {ReadCdxTags, ReadMdxTags}) {
        try {
            const std::vector<DbfIndexTag> found = reader(path);
            tags.insert(tags.end(), found.begin(), found.end());
        } catch (const Error &) {
        }
    }
    try {
        tags.push_back(ReadNdxTag(path));
    } catch (const Error &) {
    }
    // The input itself as an expression, too.
    DbfIndexTag raw;
    raw.expression.assign(reinterpret_cast<const char *>(data), std::min<size_t>(size, 200));
    tags.push_back(raw);
    for (const DbfIndexTag &tag : tags) {
        try {
            const DbfKeyExpression key(tag.expression, *table);
            key.Evaluate(table->RecordBytes(0));
        } catch (const Error &) {
        }
    }
    return 0;
}
