// Parses arbitrary text as a filter expression and evaluates it on a few records.
#include "engine/error.h"
#include "engine/filter_expression.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vellum::engine;
    // The field order here fixes the index that FieldValue receives: 0 NAME, 1 AGE, 2 BORN, 3 PAY.
    static const std::vector<FilterField> fields = {{"NAME", FieldType::ftString},
                                                    {"AGE", FieldType::ftInteger},
                                                    {"BORN", FieldType::ftDate},
                                                    {"PAY", FieldType::ftCurrency}};
    class Record : public FilterRecord {
    public:
        Value values[4];
        const Value &FieldValue(int index) override { return values[index]; }
    } record;
    try {
        const auto expr =
            FilterExpression::Parse(std::string_view(reinterpret_cast<const char *>(data), size),
                                    fields, {(size & 1) != 0, (size & 2) != 0});
        // The first match runs on default-constructed values, the second on extreme ones:
        // INT64_MIN, a date of -1e300 and the largest currency.
        expr->Matches(record);
        record.values[0].SetText("Smith");
        record.values[1].SetInt(INT64_MIN);
        record.values[2].SetDateTime(-1e300);
        record.values[3].SetCurrency(Currency{INT64_MAX});
        expr->Matches(record);
    } catch (const Error &) {
    }
    return 0;
}
