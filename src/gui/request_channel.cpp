// Local socket server and client of the request channel.
#include "gui/request_channel.h"

#include "core/program_dir.h"
#include "core/shell/open_request.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace vellum::gui {

RequestChannel::RequestChannel(QObject *parent) : QObject(parent)
{
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket to the current user, which fits the per-user name from
    // ServerName.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &RequestChannel::Accept);
}

// The name joins the user with the first 12 hex digits of the SHA-1 of the program folder, as
// "vellum-" + user + "-" + 12 hex digits, so copies of the program in different folders get
// separate channels.
QString RequestChannel::ServerName()
{
    const QByteArray folder = QByteArray::fromStdString(core::ProgramDir());
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(12));
    QString user = qEnvironmentVariable("USER");
    // With USER unset or empty the fixed word "user" takes its place, so the name keeps its shape.
    if (user.isEmpty())
        user = QStringLiteral("user");
    return QStringLiteral("vellum-") + user + QLatin1Char('-') + hash;
}

bool RequestChannel::Listen(const QString &name)
{
    if (m_server->listen(name))
        return true;
    // An address still in use after a failed listen is treated as a socket left by a program that
    // ended abnormally: it is removed and listening is tried once more.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(name);
        return m_server->listen(name);
    }
    return false;
}

void RequestChannel::Accept()
{
    // Takes every pending connection, since one newConnection signal can stand for several
    // clients.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each connection gets its own buffer, shared by both of its handlers and kept alive by
        // them.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket,
                [socket, buffer] { buffer->append(socket->readAll()); });
        // A request counts as complete only when the sender disconnects, so parsing waits until
        // then; the last bytes are read first because they can arrive together with the
        // disconnect.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // deleteLater rather than delete, because this runs inside the socket's own signal.
            socket->deleteLater();
            // Emitted before any path, and also for a request without paths, so the window can
            // come forward first.
            emit RequestReceived();
            for (const std::string &path : core::ParseOpenRequest(buffer->toStdString()))
                emit OpenRequested(QString::fromStdString(path));
        });
    }
}

bool RequestChannel::Send(const QStringList &lines, const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Lines are joined with '\n' and end with one, so {"a","b"} is sent as "a\nb\n" in UTF-8.
    socket.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    socket.flush();
    // Blocks until every byte is written; a timeout on any wait reports failure.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    // Disconnecting is what tells the receiving side that the request is complete.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

QStringList RequestChannel::OpenRequestLines(const QStringList &files)
{
    QStringList lines;
    // Relative paths are resolved against this process's working directory, because the receiving
    // program has a working directory of its own.
    for (const QString &file : files)
        lines << QString::fromStdString(
            core::MakeOpenRequest(QFileInfo(file).absoluteFilePath().toStdString()));
    return lines;
}

} // namespace vellum::gui
