// "BarCPort.ini": written in its key order, read back, defaults for missing keys and bad
// indexes refused.
#include "common/temp_folder.h"
#include "core/barcode/bar_code_settings.h"
#include "core/error.h"
#include "core/program_dir.h"

#include <gtest/gtest.h>

using namespace vellum;
using namespace vellum::core;

TEST(BarCodeSettings, WrittenInKeyOrderAndReadBackThroughTheFile)
{
    // The temporary folder becomes the program directory, so BarCodeSettingsFile() points inside
    // it and the later load of folder.Path("BarCPort.ini") finds the same file.
    test::TempFolder folder;
    SetProgramDir(folder.Path());
    BarCodeSettings s;
    s.port = 2;
    s.portName = "/dev/ttyUSB0";
    // The serial fields hold list indexes rather than raw values; BaudRateOfIndex turns index 13
    // into 115200.
    s.baudRate = 13;
    s.dataBits = 2;
    s.stopBits = 2;
    s.parity = 4;
    s.flowControl = 0;
    // Booleans are written as 0 or 1, as the expected lines show.
    s.scannerInUse = false;
    s.wholeWordsOnly = false;
    s.autoSelectDataset = true;
    s.autoSelectRow = false;
    TStringHolder holder;
    WriteBarCodeSettings(holder, s);
    ASSERT_TRUE(holder.SaveToFile(BarCodeSettingsFile(), false));
    // portName is set second but written last, so the key order comes from the writer and not from
    // the order of assignment.
    EXPECT_EQ(
        holder.Strings(),
        (TStringHolder::Lines{"[BarCPort]", "PAR_Port = 2", "PAR_BtSec = 13", "PAR_DataBit = 2",
                              "PAR_StopBit = 2", "PAR_Parity = 4", "PAR_FlowCtrl = 0",
                              "PAR_Barcode = 0", "PAR_WWOnly = 0", "PAR_AutoSelect = 1",
                              "PAR_SelectRow = 0", "PAR_PortName = /dev/ttyUSB0"}));

    TStringHolder again;
    // Loading from disk, rather than reusing holder, checks that the saved text parses back.
    ASSERT_TRUE(again.LoadFromFile(folder.Path("BarCPort.ini"), false));
    const BarCodeSettings read = ReadBarCodeSettings(again);
    EXPECT_EQ(read.port, 2);
    EXPECT_EQ(read.portName, "/dev/ttyUSB0");
    EXPECT_EQ(read.baudRate, 13);
    EXPECT_EQ(BaudRateOfIndex(read.baudRate), 115200);
    EXPECT_EQ(read.dataBits, 2);
    EXPECT_EQ(read.stopBits, 2);
    EXPECT_EQ(read.parity, 4);
    EXPECT_EQ(read.flowControl, 0);
    EXPECT_FALSE(read.scannerInUse);
    EXPECT_FALSE(read.wholeWordsOnly);
    EXPECT_TRUE(read.autoSelectDataset);
    EXPECT_FALSE(read.autoSelectRow);
}

TEST(BarCodeSettings, MissingKeysReadAsZero)
{
    TStringHolder holder;
    // The key has no spaces around "=", yet scannerInUse reads true, so both spellings are parsed.
    holder.Strings() = {"[BarCPort]", "PAR_Barcode=1"};
    const BarCodeSettings read = ReadBarCodeSettings(holder);
    EXPECT_EQ(read.baudRate, 0);
    EXPECT_EQ(BaudRateOfIndex(read.baudRate), 0); // "Custom": the port keeps its rate
    EXPECT_EQ(read.dataBits, 0);
    EXPECT_EQ(read.flowControl, 0);
    EXPECT_EQ(read.portName, "");
    EXPECT_TRUE(read.scannerInUse);
    EXPECT_FALSE(read.autoSelectRow);
}

TEST(BarCodeSettings, AnIndexOutsideItsListIsRefused)
{
    // Each line breaks the index rule differently: past the end of the baud list, not a number,
    // negative, and a stop bit index too large.
    for (const char *line :
         {"PAR_BtSec = 16", "PAR_DataBit = x", "PAR_Parity = -1", "PAR_StopBit = 3"}) {
        TStringHolder holder;
        holder.Strings() = {"[BarCPort]", line};
        // A fresh holder on each pass tests one bad key alone, and the streamed line names the
        // failing case.
        EXPECT_THROW(ReadBarCodeSettings(holder), Error) << line;
    }
}
