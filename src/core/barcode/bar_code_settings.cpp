// "BarCPort.ini".
#include "core/barcode/bar_code_settings.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"

#include <charconv>
#include <limits>

namespace vellum::core {

namespace {

// The key's text is trimmed and must parse as a whole decimal number from 0 to count - 1; a
// missing key reads as "0". With the 16 baud items, " 7 " gives 7, while "7x" (parsing stops
// before the end), "-1" and "16" each throw an Error that names the key and its text.
int ReadIndex(const TStringHolder &holder, const char *key, std::size_t count)
{
    const std::string text(Trim(holder.ReadString(kBarCodeSettingsSection, key, "0")));
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        static_cast<std::size_t>(value) >= count)
        throw Error(std::string(key) + ": \"" + text + "\" is no index of its list.");
    return value;
}

// Only the exact text "1" is true; a missing key, "0", " 1" or any other text reads as false.
bool ReadOption(const TStringHolder &holder, const char *key)
{
    return holder.ReadString(kBarCodeSettingsSection, key, "0") == "1";
}

} // namespace

std::string BarCodeSettingsFile()
{
    return ProgramDir() + kBarCodeSettingsName;
}

BarCodeSettings ReadBarCodeSettings(const TStringHolder &holder)
{
    // Every key is read afterwards, so a missing key leaves 0 or false here, not the struct's
    // default (a missing PAR_BtSec gives index 0, "Custom", not 7).
    BarCodeSettings s;
    // Any number of ports may be found; the index is checked against them when applied.
    s.port =
        ReadIndex(holder, "PAR_Port", static_cast<std::size_t>(std::numeric_limits<int>::max()));
    // The name is taken as stored, without the trimming the indexes get.
    s.portName = holder.ReadString(kBarCodeSettingsSection, "PAR_PortName", "");
    s.baudRate = ReadIndex(holder, "PAR_BtSec", kBaudRateItems.size());
    s.dataBits = ReadIndex(holder, "PAR_DataBit", kDataBitsItems.size());
    s.stopBits = ReadIndex(holder, "PAR_StopBit", kStopBitsItems.size());
    s.parity = ReadIndex(holder, "PAR_Parity", kParityItems.size());
    s.flowControl = ReadIndex(holder, "PAR_FlowCtrl", kFlowControlItems.size());
    s.scannerInUse = ReadOption(holder, "PAR_Barcode");
    s.wholeWordsOnly = ReadOption(holder, "PAR_WWOnly");
    s.autoSelectDataset = ReadOption(holder, "PAR_AutoSelect");
    s.autoSelectRow = ReadOption(holder, "PAR_SelectRow");
    return s;
}

void WriteBarCodeSettings(TStringHolder &holder, const BarCodeSettings &s)
{
    const std::string section = kBarCodeSettingsSection;
    // Clearing first means a key that is not written below does not survive in the section.
    holder.ClearSection(section);
    holder.WriteString(section, "PAR_Port", std::to_string(s.port));
    holder.WriteString(section, "PAR_BtSec", std::to_string(s.baudRate));
    holder.WriteString(section, "PAR_DataBit", std::to_string(s.dataBits));
    holder.WriteString(section, "PAR_StopBit", std::to_string(s.stopBits));
    holder.WriteString(section, "PAR_Parity", std::to_string(s.parity));
    holder.WriteString(section, "PAR_FlowCtrl", std::to_string(s.flowControl));
    holder.WriteString(section, "PAR_Barcode", BoolToStr(s.scannerInUse));
    holder.WriteString(section, "PAR_WWOnly", BoolToStr(s.wholeWordsOnly));
    holder.WriteString(section, "PAR_AutoSelect", BoolToStr(s.autoSelectDataset));
    holder.WriteString(section, "PAR_SelectRow", BoolToStr(s.autoSelectRow));
    holder.WriteString(section, "PAR_PortName", s.portName);
}

int BaudRateOfIndex(int index)
{
    // Index 0 ("Custom"), negative indexes and indexes past the list all give 0; index 7 gives
    // "9600", parsed to 9600.
    if (index <= 0 || index >= static_cast<int>(kBaudRateItems.size()))
        return 0;
    return std::stoi(kBaudRateItems[static_cast<std::size_t>(index)]);
}

} // namespace vellum::core
