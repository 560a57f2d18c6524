#pragma once

#include <QUrl>
#include <QWidget>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QTimer;

// The main window's information page: a light HTML view of one page fetched over HTTP(S).
// It runs no scripts and loads nothing a page refers to (no images, no style sheets); a clicked
// http or https link opens in the user's browser, never inside the view. Until a page has
// arrived, and whenever it cannot be fetched, the view shows a short page of its own.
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
    bool showFetchedPage(const QByteArray& body, const QString& contentType);
    void dropLoad();

    const std::chrono::milliseconds m_transferTimeout;
    QTextBrowser* m_view;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_deadline;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    QUrl m_pageUrl;
};
