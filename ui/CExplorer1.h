// SPDX-License-Identifier: GPL-3.0-or-later
// The information view: shows the maker's information page beside the recorder.
#pragma once

#include <QUrl>
#include <QWidget>

#include <chrono>
#include <memory>
#include <thread>

#include "PostBox.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QTimer;

namespace InfoPage {
struct Document;
}

// The main window's information page: a light view of one page fetched over HTTP(S). The page
// is parsed and cut to a small document of our own on a worker thread, within a time limit
// (InfoPage); the view's thread only installs the finished document. It runs no scripts, has no
// images or style sheets and loads nothing a page refers to; a clicked http or https link opens
// in the user's browser, never inside the view. Until a page has arrived, and whenever it
// cannot be fetched or built, the view shows a short page of its own. An empty address fetches
// nothing: the view then never makes a network connection.
class CExplorer1 : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kMaxPageBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{10'000};

    explicit CExplorer1(QWidget* parent = nullptr,
                        std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout);
    ~CExplorer1() override;

    // Starts loading the page at address and returns at once; a load still running is dropped.
    // Its end is reported by loadFinished, always from the event loop.
    void Navigate(const QString& address);

signals:
    // The load that Navigate started has ended: with the page shown, or with the view's own page.
    void loadFinished(bool ok);

private:
    void onDeadline();
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void openLink(const QUrl& link);
    void showOwnPage();
    void buildPage(QByteArray body, const QString& contentType, const QUrl& url);
    struct BuiltPage {
        quint64 build;
        QUrl url;
        std::shared_ptr<const InfoPage::Document> page;  // null when there is none to show
    };
    // On the view's thread: what the worker handed over.
    void takeBuiltPage(const BuiltPage& built);
    void install(const InfoPage::Document& page);
    void dropLoad();

    const std::chrono::milliseconds m_transferTimeout;
    QTextBrowser* m_view;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_deadline;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    QUrl m_pageUrl;
    quint64 m_build = 0;  // which build's result the view still waits for
    PostBox m_postBox;    // the worker's result, to the view's thread; outlives the worker
    // The page being built. Replacing or dropping it stops the worker and waits for it, which
    // takes no longer than the worker's next look at its budget.
    std::jthread m_builder;
};
