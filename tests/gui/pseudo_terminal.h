// A pseudo-terminal pair for the tests of serial port readers: the reader opens the slave end
// by its path as its port, the test writes what a device would send into the master end.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace vellum::gui::test {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        m_path = QString::fromLocal8Bit(name);
    }
    ~PseudoTerminal()
    {
        CloseMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // The slave end's path ("/dev/pts/7"): the port to open.
    const QString &Path() const { return m_path; }

    // Sends the bytes as the device does; true when all were written.
    bool Send(const QByteArray &bytes)
    {
        return ::write(m_master, bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
               bytes.size();
    }
    // The device goes away: the reader's next read fails. Our own slave descriptor goes too,
    // else the terminal stays alive through it.
    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
        if (m_slave >= 0)
            ::close(m_slave);
        m_slave = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace vellum::gui::test
