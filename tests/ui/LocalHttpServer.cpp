// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpServer.h"

#include <QTcpSocket>

#include <memory>

// Answers test requests with prepared bytes from the event loop, so the thread that owns it must
// keep its loop running. The constructor listens on a port the system picks, and url() puts that
// port into the addresses tests ask for. serve() and serveSilence() fill one table keyed by exact
// path and query; onNewConnection() looks a target up there when its request arrives, so an entry
// must be in place before then, and a later one for the same key replaces it.
LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("test HTTP server cannot listen: %s", qPrintable(m_server.errorString()));
}

QUrl LocalHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(
        QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
}

void LocalHttpServer::serve(const QString& pathAndQuery, const QByteArray& rawResponse) {
    m_responses.insert(pathAndQuery, rawResponse);
}

void LocalHttpServer::serveSilence(const QString& pathAndQuery) {
    // An empty entry is the mark for silence: onNewConnection() finds it, so no 404 is sent, and
    // leaves the socket open.
    m_responses.insert(pathAndQuery, QByteArray());
}

QByteArray LocalHttpServer::response(int status, const QByteArray& body,
                                     const QList<QPair<QByteArray, QByteArray>>& headers) {
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Test\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : headers) {
        raw += name + ": " + value + "\r\n";
        // A Content-Length given by the caller is kept as it is, even if it differs from the
        // body's size.
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength)
        raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return raw + "Connection: close\r\n\r\n" + body;
}

void LocalHttpServer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared by the copies of the lambda, so a request head that arrives in several pieces
        // adds up across readyRead signals.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
            // Taken before the new bytes are added: only the read that completes the head gets
            // past the next check.
            const bool wasComplete = head->contains("\r\n\r\n");
            *head += socket->readAll();
            if (wasComplete || !head->contains("\r\n\r\n"))
                return;
            // "GET /a?b=1 HTTP/1.1" yields "/a?b=1", the form serve() takes as its key.
            const QString target =
                QString::fromLatin1(head->left(head->indexOf("\r\n")).split(' ').value(1));
            m_requests.append(target);
            const auto found = m_responses.constFind(target);
            const QByteArray answer =
                found == m_responses.cend() ? response(404, "not here") : *found;
            if (answer.isEmpty())
                return;
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }
}
