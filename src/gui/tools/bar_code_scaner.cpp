// The barcode scanner on a serial port.
#include "gui/tools/bar_code_scaner.h"

#include "core/error.h"

#include <QCoreApplication>

namespace vellum::gui {

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TBarCodeScaner", text);
}

} // namespace

TBarCodeScaner::TBarCodeScaner(QObject *parent) : QObject(parent)
{
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    connect(&m_port, &QSerialPort::readyRead, this, &TBarCodeScaner::ReadArrived);
    connect(&m_port, &QSerialPort::errorOccurred, this, &TBarCodeScaner::ErrorOccurred);
}

TBarCodeScaner::~TBarCodeScaner()
{
    // No signals to an owner that is going away.
    m_port.disconnect(this);
}

void TBarCodeScaner::Open()
{
    if (m_port.isOpen())
        return;
    // A port without modem lines (a pseudo-terminal, some USB adapters) refuses DTR and RTS:
    // that is no fault of the port, so errors while setting it up are not told.
    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadOnly);
    if (opened) {
        m_port.setDataTerminalReady(false);
        if (m_port.flowControl() != QSerialPort::HardwareControl)
            m_port.setRequestToSend(false);
        m_port.clearError();
    }
    m_opening = false;
    if (!opened)
        throw core::Error(Tr("The port %1 cannot be opened: %2")
                              .arg(m_port.portName(), m_port.errorString())
                              .toStdString());
    m_losing = false;
    m_scans.Clear();
}

void TBarCodeScaner::Close()
{
    if (m_port.isOpen())
        m_port.close();
}

void TBarCodeScaner::ReadArrived()
{
    const QByteArray bytes = m_port.readAll();
    try {
        if (const auto code = m_scans.Feed(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            emit BarCode(*code);
    } catch (const core::Error &e) {
        emit LineError(Tr(e.what()));
    }
}

void TBarCodeScaner::ErrorOccurred(QSerialPort::SerialPortError error)
{
    if (m_opening)
        return;
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return;
    case QSerialPort::UnsupportedOperationError:
        emit LineError(Tr("The requested mode is not supported."));
        break;
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError: {
        // A device that is gone fails every read again at once: the port is closed, after the
        // port's own handling of this read has returned, and the loss told once.
        if (m_losing)
            return;
        m_losing = true;
        const QString reason =
            error == QSerialPort::ResourceError
                ? m_port.errorString()
                : Tr("An I/O error occured during communication with the device.");
        QMetaObject::invokeMethod(
            this,
            [this, reason] {
                Close();
                m_losing = false;
                emit PortLost(
                    Tr("The port %1 is no longer available: %2").arg(m_port.portName(), reason));
            },
            Qt::QueuedConnection);
        return;
    }
    default:
        // Opening errors reach Open's caller; others while open are line errors.
        if (m_port.isOpen())
            emit LineError(m_port.errorString());
        break;
    }
    if (m_port.isOpen())
        m_port.clearError();
}

} // namespace vellum::gui
