// Opens arbitrary bytes as a delimited text table, walks it reading every field, filters it,
// changes a record (which writes the file back) and reads the written file again.
#include "engine/error.h"
#include "engine/text/delimited_text_dataset.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const std::string path = "/tmp/vellum-fuzz-sdf-" + std::to_string(getpid());
    // The first byte chooses the separator and options, the rest is the file.
    const uint8_t options = data[0];
    const char separators[] = {',', ';', '\t', '|', ' ', '\0', '"', '\n'};
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    using namespace vellum::engine;
    for (int pass = 0; pass < 2; ++pass) {
        TSdfDataSet t;
        t.SetFileName(path);
        t.SetDelimiter(separators[options & 7]);
        t.SetFirstLineAsSchema((options & 8) == 0);
        t.SetSchema({"A=3", "B", "C=x"});
        t.SetCodePage((options & 16) ? 1250 : kCodePageAuto);
        try {
            t.Open();
            std::string text;
            for (t.First(); !t.Eof(); t.Next())
                for (int i = 0; i < t.FieldCount(); ++i)
                    t.FieldAt(i).GetText(text);
            t.SetFilter(t.FieldAt(0).FieldName().find_first_of("[]") == std::string::npos
                            ? "[" + t.FieldAt(0).FieldName() + "] >= 'a*'"
                            : "1 = 1");
            t.SetFiltered(true);
            t.SetFiltered(false);
            if (pass == 0 && (options & 32)) {
                t.First();
                t.Edit();
                t.FieldAt(0).SetAsString("x,\"y\"\r\nz");
                t.Post();
                t.Append();
                t.Post();
            }
            t.Close();
        } catch (const Error &) {
        }
    }
    return 0;
}
