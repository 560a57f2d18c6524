// SPDX-License-Identifier: GPL-3.0-or-later
#include "CExplorer1.h"

#include <pthread.h>

#include "InfoPage.h"
#include "InfoPageWriter.h"
#include "ZelmoraConfig.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Loads nothing a page refers to: remote images would tell third parties who reads the page,
// and local ones would show the reader's files. Our documents name no resource; should one be
// asked for all the same, the answer is empty data rather than no answer, since on no answer
// the document reads local files by itself.
class SealedBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int, const QUrl&) override { return QByteArray(); }
};

constexpr int kMaxRedirects = 5;
// Network reads are taken in slices so that a page past the cap is never held whole.
constexpr qint64 kReadBufferBytes = 64 * 1024;

bool isWebAddress(const QUrl& url) {
    return (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

QString ownPage() {
    return CExplorer1::tr(
               "<p><b>%1</b> %2 records sound from a microphone, a line input or what "
               "the computer plays, and encodes it to MP3 while it records. When you "
               "stop, the recording plays in this window.</p>"
               "<p><a href=\"%3\">%4 home page</a></p>")
        .arg(QStringLiteral(ZELMORA_PRODUCT), QStringLiteral(ZELMORA_VERSION),
             QString::fromUtf8(ZELMORA_HOME_PAGE_URL).toHtmlEscaped(),
             QStringLiteral(ZELMORA_COMPANY));
}

}  // namespace

CExplorer1::CExplorer1(QWidget* parent, std::chrono::milliseconds transferTimeout)
    : QWidget(parent),
      m_transferTimeout(transferTimeout),
      m_view(new SealedBrowser(this)),
      m_deadline(new QTimer(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    m_view->setAccessibleName(tr("Information"));

    m_view->setOpenLinks(false);
    m_deadline->setSingleShot(true);
    connect(m_view, &QTextBrowser::anchorClicked, this, &CExplorer1::openLink);
    connect(m_deadline, &QTimer::timeout, this, &CExplorer1::onDeadline);

    showOwnPage();
}

CExplorer1::~CExplorer1() {
    // Before anything the worker posts to is gone.
    dropLoad();
}

void CExplorer1::Navigate(const QString& address) {
    dropLoad();
    showOwnPage();

    const QUrl url(address);
    if (!isWebAddress(url)) {
        // Reported from the event loop, as every other end of a load is.
        m_deadline->start(0);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    // Made at the first load: a view that has loaded nothing needs no network.
    if (m_network == nullptr) {
        m_network = new QNetworkAccessManager(this);
    }
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &CExplorer1::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &CExplorer1::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &CExplorer1::onFinished);
    m_deadline->start(m_transferTimeout);
}

void CExplorer1::onDeadline() {
    if (m_reply)
        m_reply->abort();
    else
        emit loadFinished(false);
}

void CExplorer1::onMetaDataChanged() {
    if (m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxPageBytes)
        m_reply->abort();
}

void CExplorer1::onReadyRead() {
    m_body += m_reply->read(kMaxPageBytes + 1 - m_body.size());
    if (m_body.size() > kMaxPageBytes)
        m_reply->abort();
}

void CExplorer1::onFinished() {
    m_deadline->stop();
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    QByteArray body = std::exchange(m_body, {});

    if (reply->error() == QNetworkReply::NoError) {
        body += reply->read(kMaxPageBytes + 1 - body.size());
        if (body.size() <= kMaxPageBytes) {
            buildPage(std::move(body), reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                      reply->url());
            return;
        }
    }
    showOwnPage();
    emit loadFinished(false);
}

void CExplorer1::buildPage(QByteArray body, const QString& contentType, const QUrl& url) {
    const quint64 build = ++m_build;
    m_builder =
        std::jthread([this, body = std::move(body), contentType, url, build](std::stop_token stop) {
            pthread_setname_np(pthread_self(), "zelmora-info");
            auto page = InfoPage::fromReply(body, contentType, stop);
            if (stop.stop_requested())
                return;
            std::shared_ptr<const InfoPage::Document> built;
            if (page)
                built = std::make_shared<const InfoPage::Document>(std::move(*page));
            m_postBox.post(
                [this, page = BuiltPage{build, url, std::move(built)}] { takeBuiltPage(page); });
        });
}

void CExplorer1::takeBuiltPage(const BuiltPage& built) {
    if (built.build != m_build)
        return;        // a later load has replaced it
    m_builder.join();  // it has handed over its last word
    if (!built.page) {
        showOwnPage();
        emit loadFinished(false);
        return;
    }
    install(*built.page);
    m_pageUrl = built.url;
    emit loadFinished(true);
}

void CExplorer1::openLink(const QUrl& link) {
    const QUrl target = m_pageUrl.resolved(link);
    if (isWebAddress(target))
        QDesktopServices::openUrl(target);
}

void CExplorer1::showOwnPage() {
    m_pageUrl.clear();
    install(InfoPage::fromOwnHtml(ownPage()));
}

void CExplorer1::install(const InfoPage::Document& page) {
    // A new document each time; the view deletes the one before, its child.
    auto* document = new QTextDocument(m_view);
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(m_view->font());
    InfoPage::write(page, *document, m_view->palette().link());
    m_view->setDocument(document);
}

void CExplorer1::dropLoad() {
    m_deadline->stop();
    ++m_build;
    if (m_builder.joinable()) {
        m_builder.request_stop();
        m_builder.join();
    }
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    m_body.clear();
}

#include "moc_CExplorer1.cpp"
