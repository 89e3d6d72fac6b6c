// A table of numbered records and a measurer with fixed sizes for the report tests, so that
// layouts come out the same on every machine.
#pragma once

#include "core/reports/report_dataset.h"
#include "engine/memory_dataset.h"

#include <memory>
#include <string>
#include <string_view>

namespace vellum::test {

// Every font is lineHeight high; a character is half a font size wide.
class FixedMeasurer : public core::ReportTextMeasurer {
public:
    explicit FixedMeasurer(double lineHeight = 0) : m_lineHeight(lineHeight) {}
    double LineHeightMm(core::ReportFontRole font) const override
    {
        return m_lineHeight > 0 ? m_lineHeight : core::ReportFontOf(font).sizeMm * 1.2;
    }
    double TextWidthMm(core::ReportFontRole font, std::string_view text) const override
    {
        return static_cast<double>(text.size()) * core::ReportFontOf(font).sizeMm * 0.5;
    }

private:
    double m_lineHeight;
};

// ID (integer), NAME (text), AMOUNT (float), PAID (Boolean): record i has ID i, NAME
// "Name i", AMOUNT i * 1.5 and PAID for even i.
inline std::unique_ptr<engine::MemoryDataset> NumberedTable(int records)
{
    using engine::FieldType;
    auto table = std::make_unique<engine::MemoryDataset>(
        std::vector<engine::FieldDef>{{"ID", FieldType::ftInteger},
                                      {"NAME", FieldType::ftString, 20},
                                      {"AMOUNT", FieldType::ftFloat},
                                      {"PAID", FieldType::ftBoolean}});
    for (int i = 1; i <= records; ++i)
        table->AddRow({engine::Value::Int(i), engine::Value::Str("Name " + std::to_string(i)),
                       engine::Value::Float(i * 1.5), engine::Value::Bool(i % 2 == 0)});
    table->Open();
    return table;
}

inline core::ReportDefinition FixedDefinition()
{
    core::ReportDefinition definition;
    definition.title = "Payments";
    definition.userName = "Anna Kovács";
    definition.userAddress = "Budapest, Fő utca 1.";
    definition.made = "2026.12.15 10:30:00";
    definition.columns = {{"ID", core::PixelsToMillimetres(50)},
                          {"NAME", core::PixelsToMillimetres(150)},
                          {"AMOUNT", core::PixelsToMillimetres(80)},
                          {"PAID", core::PixelsToMillimetres(40)}};
    return definition;
}

} // namespace vellum::test
