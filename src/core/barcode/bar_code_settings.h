// The barcode selector's settings in "BarCPort.ini" of the program folder, section "BarCPort":
// the serial port as indexes into the selector's lists, and the selector's options as "1" or
// "0". The port's name is kept too (PAR_PortName), because an index into the ports found now
// points at another device once one is plugged in or out.
#pragma once

#include "core/string_holder.h"

#include <array>
#include <string>

namespace vellum::core {

inline constexpr const char *kBarCodeSettingsName = "BarCPort.ini";
inline constexpr const char *kBarCodeSettingsSection = "BarCPort";

// The items of the port setting lists, in their order.
inline constexpr std::array<const char *, 16> kBaudRateItems{
    "Custom", "110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",
    "14400",  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
inline constexpr std::array<const char *, 4> kDataBitsItems{"5", "6", "7", "8"};
inline constexpr std::array<const char *, 3> kStopBitsItems{"1", "1.5", "2"};
inline constexpr std::array<const char *, 5> kParityItems{"None", "Odd", "Even", "Mark", "Space"};
inline constexpr std::array<const char *, 4> kFlowControlItems{"Hardware", "Software", "None",
                                                               "Custom"};
inline constexpr int kFlowControlNone = 2;

struct BarCodeSettings {
    // Indexes into the lists above; the port index into the ports found. The defaults are the
    // scanner's own set-up: 9600 baud, 8 data bits, 1 stop bit, no parity, no flow control.
    int port = 0;
    std::string portName;
    int baudRate = 7;
    int dataBits = 3;
    int stopBits = 0;
    int parity = 0;
    int flowControl = kFlowControlNone;
    bool scannerInUse = true;       // PAR_Barcode
    bool wholeWordsOnly = true;     // PAR_WWOnly
    bool autoSelectDataset = false; // PAR_AutoSelect
    bool autoSelectRow = true;      // PAR_SelectRow
};

// Program folder + "BarCPort.ini".
std::string BarCodeSettingsFile();

// The settings of the holder's section; a missing key reads as 0 (index) or "0" (option), a
// missing port name as empty. Throws core::Error for an index that is no number or lies
// outside its list.
BarCodeSettings ReadBarCodeSettings(const TStringHolder &holder);
// Clears the section and writes the keys: PAR_Port, PAR_BtSec, PAR_DataBit, PAR_StopBit,
// PAR_Parity, PAR_FlowCtrl, PAR_Barcode, PAR_WWOnly, PAR_AutoSelect, PAR_SelectRow,
// PAR_PortName.
void WriteBarCodeSettings(TStringHolder &holder, const BarCodeSettings &settings);

// The baud rate of a list index; 0 for "Custom" (the port keeps its own rate).
int BaudRateOfIndex(int index);

} // namespace vellum::core
