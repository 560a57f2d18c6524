// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A small HTTP/1.1 server on 127.0.0.1 for tests: each path gets a fixed raw response (or none
// at all, to play a server that accepts and then says nothing); other paths get 404. It
// answers one request per connection and records every request target it sees.
class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    explicit LocalHttpServer(QObject* parent = nullptr);

    QUrl url(const QString& pathAndQuery) const;
    void serve(const QString& pathAndQuery, const QByteArray& rawResponse);
    void serveSilence(const QString& pathAndQuery);
    QStringList requests() const { return m_requests; }

    static QByteArray response(int status, const QByteArray& body,
                               const QList<QPair<QByteArray, QByteArray>>& headers = {});

private:
    void onNewConnection();

    QTcpServer m_server;
    QHash<QString, QByteArray> m_responses;
    QStringList m_requests;
};
