// The single-instance request channel: the running program listens on a local socket; a second
// start hands its files over as "[Open("path")]" lines and ends.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace vellum::gui {

class RequestChannel : public QObject {
    Q_OBJECT
public:
    explicit RequestChannel(QObject *parent = nullptr);

    // One channel per user and program folder.
    static QString ServerName();

    // Starts listening; a channel left behind by a program that ended abnormally is replaced.
    bool Listen(const QString &name = ServerName());

    // Sends the request lines to a running program; false when none listens.
    static bool Send(const QStringList &lines, const QString &name = ServerName(),
                     int timeoutMs = 3000);
    // The request lines of files (relative paths are made absolute).
    static QStringList OpenRequestLines(const QStringList &files);

signals:
    // Every path of a received request, in order.
    void OpenRequested(const QString &path);
    // A request arrived (also one without paths): the program should come to the front.
    void RequestReceived();

private:
    void Accept();

    QLocalServer *m_server = nullptr;
};

} // namespace vellum::gui
