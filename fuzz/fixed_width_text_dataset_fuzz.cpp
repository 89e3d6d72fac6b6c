// Opens arbitrary bytes as a fixed-width text table with a layout taken from the input and
// reads every field of every record.
#include "engine/error.h"
#include "engine/text/fixed_width_text_dataset.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static const std::string path = "/tmp/vellum-fuzz-fixed-" + std::to_string(getpid());
    // Three bytes give the widths of three fields (0 leaves a field out), the rest is the file.
    std::vector<std::string> schema;
    for (int i = 0; i < 3; ++i)
        schema.push_back("F" + std::to_string(i) + "=" + std::to_string(data[i] % 40));
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 3, 1, size - 3, f);
        std::fclose(f);
    }
    using namespace vellum::engine;
    TFixedFormatDataSet t;
    t.SetFileName(path);
    t.SetSchema(schema);
    t.SetTrimSpace(data[0] & 1);
    t.SetCodePage((data[1] & 1) ? 852 : kCodePageAuto);
    try {
        t.Open();
        std::string text;
        for (t.Last(); !t.Bof(); t.Prior())
            for (int i = 0; i < t.FieldCount(); ++i)
                t.FieldAt(i).GetText(text);
        t.SetIndexFieldNames(t.FieldAt(0).FieldName());
        t.Locate(t.FieldAt(0).FieldName(), Value::Str("A"), {true, true});
    } catch (const Error &) {
    }
    return 0;
}
