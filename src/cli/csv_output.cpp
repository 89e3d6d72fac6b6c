// CSV output in blocks, so that large tables do not build one large string.
#include "cli/csv_output.h"

#include "engine/text/text_fields.h"

#include <string>

namespace vellum::cli {

void PrintCsv(engine::Dataset &d, std::ostream &out, long long limit)
{
    std::string block, text;
    // The header line holds the field names, each passed through AppendDelimitedField with the
    // comma delimiter.
    for (int i = 0; i < d.FieldCount(); ++i) {
        if (i > 0)
            block += ',';
        engine::AppendDelimitedField(block, d.FieldAt(i).FieldName(), ',');
    }
    block += '\n';
    long long printed = 0;
    // Stops at Eof or once limit records are printed. A negative limit means no cap, and 0 prints
    // the header alone.
    for (d.First(); !d.Eof() && (limit < 0 || printed < limit); d.Next()) {
        for (int i = 0; i < d.FieldCount(); ++i) {
            if (i > 0)
                block += ',';
            d.FieldAt(i).GetText(text);
            engine::AppendDelimitedField(block, text, ',');
        }
        block += '\n';
        ++printed;
        // Past 64 KiB the block is written out and emptied, which bounds memory. The rest is
        // written with a flush after the loop.
        if (block.size() > 65536) {
            out << block;
            block.clear();
        }
    }
    out << block << std::flush;
}

} // namespace vellum::cli
