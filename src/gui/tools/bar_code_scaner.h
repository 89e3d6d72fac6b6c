// TBarCodeScaner: a barcode scanner on a serial port. It reads what arrives on the port and
// hands it to the core's scan assembler, which collects one scan up to the terminator and
// normalises its code; each complete code is told to the owner. Line errors and a port that
// goes away (a scanner unplugged) are told too; the port is closed then and can be opened
// again.
#pragma once

#include "core/barcode/bar_code_assembler.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <string>

namespace vellum::gui {

class TBarCodeScaner : public QObject {
    Q_OBJECT
public:
    // Set up as the scanners expect: 9600 baud, 8 data bits, no parity, one stop bit, no flow
    // control, NUL as terminator.
    explicit TBarCodeScaner(QObject *parent = nullptr);
    ~TBarCodeScaner() override;

    // The port with its settings (name, baud rate, data bits, ...); settings changed while it
    // is open take effect at once.
    QSerialPort &Port() { return m_port; }

    char TermChar() const { return m_scans.Terminator(); }
    void SetTermChar(char terminator) { m_scans.SetTerminator(terminator); }

    bool Connected() const { return m_port.isOpen(); }
    // Opens the port for reading with DTR and RTS off and forgets any unfinished scan. Throws
    // core::Error with the port's name and the system's message when it cannot be opened.
    void Open();
    void Close();

signals:
    // A complete code, normalised; its bytes as the scanner sent them (not checked).
    void BarCode(const std::string &code);
    // A line error or a scan too long to be one; the port stays open.
    void LineError(const QString &message);
    // The port went away (unplugged) or a read failed; it has been closed.
    void PortLost(const QString &message);

private:
    void ReadArrived();
    void ErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    core::BarCodeAssembler m_scans;
    bool m_opening = false; // Open is setting the port up
    bool m_losing = false;  // the port failed for good and is being closed
};

} // namespace vellum::gui
