#include "CExplorer1.h"

#include "ZelmoraConfig.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Loads nothing a page refers to: remote images would tell third parties who reads the page,
// and local ones would show the reader's files. The answer is empty data rather than no
// answer, since on no answer the document reads local files by itself.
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
    return QStringLiteral(
               "<p><b>%1</b> %2 records sound from a microphone, a line input or what "
               "the computer plays, and encodes it to MP3 while it records. When you "
               "stop, the recording plays in this window.</p>"
               "<p><a href=\"%3\">%4 home page</a></p>")
        .arg(QStringLiteral(ZELMORA_PRODUCT), QStringLiteral(ZELMORA_VERSION),
             QString::fromUtf8(ZELMORA_HOME_PAGE_URL).toHtmlEscaped(),
             QStringLiteral(ZELMORA_COMPANY));
}

// The charset the server names wins; an HTML page may name its own, otherwise UTF-8.
QStringDecoder decoderFor(const QByteArray& body, const QString& contentType, bool isHtml) {
    for (const QString& parameter : contentType.split(u';').mid(1)) {
        const QString assignment = parameter.trimmed();
        if (!assignment.startsWith(u"charset=", Qt::CaseInsensitive))
            continue;
        QString name = assignment.mid(8).trimmed();
        name.remove(u'"');
        QStringDecoder named(name.toLatin1().constData());
        if (named.isValid())
            return named;
    }
    return isHtml ? QStringDecoder::decoderForHtml(body) : QStringDecoder(QStringDecoder::Utf8);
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

    m_view->setOpenLinks(false);
    m_deadline->setSingleShot(true);
    connect(m_view, &QTextBrowser::anchorClicked, this, &CExplorer1::openLink);
    connect(m_deadline, &QTimer::timeout, this, &CExplorer1::onDeadline);

    showOwnPage();
}

CExplorer1::~CExplorer1() {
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
        if (body.size() <= kMaxPageBytes &&
            showFetchedPage(body, reply->header(QNetworkRequest::ContentTypeHeader).toString())) {
            m_pageUrl = reply->url();
            emit loadFinished(true);
            return;
        }
    }
    showOwnPage();
    emit loadFinished(false);
}

void CExplorer1::openLink(const QUrl& link) {
    const QUrl target = m_pageUrl.resolved(link);
    if (isWebAddress(target))
        QDesktopServices::openUrl(target);
}

void CExplorer1::showOwnPage() {
    m_pageUrl.clear();
    m_view->setHtml(ownPage());
}

bool CExplorer1::showFetchedPage(const QByteArray& body, const QString& contentType) {
    const QString mimeType = contentType.section(u';', 0, 0).trimmed().toLower();
    const bool isHtml =
        mimeType.isEmpty() || mimeType == u"text/html" || mimeType == u"application/xhtml+xml";
    if (body.isEmpty() || (!isHtml && mimeType != u"text/plain"))
        return false;

    QStringDecoder decoder = decoderFor(body, contentType, isHtml);
    const QString text = decoder.decode(body);
    if (isHtml)
        m_view->setHtml(text);
    else
        m_view->setPlainText(text);
    return true;
}

void CExplorer1::dropLoad() {
    m_deadline->stop();
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    m_body.clear();
}
