/*
 * Builds one mail message and hands it to libcurl's SMTP client. SendEmail passes its arguments to
 * send, which checks the TLS mode, the server and the recipients before it makes any libcurl call,
 * then fills one easy handle with the connection options, the envelope, the headers and the MIME
 * parts, and runs the transfer. A failed step is thrown, and SendEmail turns it into a result text
 * with the password masked. The process-wide TLS settings are the only changeable state that calls
 * share; they sit behind a mutex and are copied out, so a message works on its own copy.
 */
#include "common/ucEmail.h"

#include "platform/vxPaths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vx {

namespace {

// Guards g_tls. Code that touches g_tls must hold it, as the setter and the getter below do.
std::mutex g_tlsMutex;
// Until SetSmtpTlsSettings is called this holds the struct's defaults: verification on and no CA
// file of its own.
TSmtpTlsSettings g_tls;

enum class TlsUse { None, Explicit, Implicit, Require };

// An unknown name counts as None, not as an error. With credentials, send then refuses the mode
// unless it is "NoTLSSupport"; an anonymous message goes out without TLS.
TlsUse tlsUseFromName(const QString &mode)
{
    if (mode.compare(QLatin1String("UseExplicitTLS"), Qt::CaseInsensitive) == 0)
        return TlsUse::Explicit;
    if (mode.compare(QLatin1String("UseImplicitTLS"), Qt::CaseInsensitive) == 0)
        return TlsUse::Implicit;
    if (mode.compare(QLatin1String("UseRequireTLS"), Qt::CaseInsensitive) == 0)
        return TlsUse::Require;
    return TlsUse::None;
}

// The breaks are dropped, not replaced by a blank: "a\r\nb" becomes "ab".
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// One recipient. The name is empty when the item gave none, and mailboxHeader then writes the bare
// address.
struct Mailbox {
    QString name;
    QString address;
};

// Splits the recipients text at commas that are outside quotes and angle brackets; an item is
// "address", "<address>" or "display name <address>".
QList<Mailbox> parseRecipients(const QString &text)
{
    QList<Mailbox> out;
    QStringList items;
    QString current;
    bool quoted = false;
    int angle = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && c == QLatin1Char('>') && angle > 0)
            --angle;
        if (c == QLatin1Char(',') && !quoted && angle == 0) {
            items << current;
            current.clear();
        } else {
            current += c;
        }
    }
    items << current;
    for (QString item : std::as_const(items)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        Mailbox m;
        // The last brackets count, so a "<" inside a quoted display name does not start the
        // address. Without a proper pair the whole item is taken as the address, and
        // isUsableAddress refuses it later if a bracket or blank is left in it.
        const qsizetype lt = item.lastIndexOf(QLatin1Char('<'));
        const qsizetype gt = item.lastIndexOf(QLatin1Char('>'));
        if (lt >= 0 && gt > lt) {
            m.address = item.mid(lt + 1, gt - lt - 1).trimmed();
            m.name = item.left(lt).trimmed();
            if (m.name.size() >= 2 && m.name.startsWith(QLatin1Char('"')) && m.name.endsWith(QLatin1Char('"')))
                m.name = m.name.mid(1, m.name.size() - 2);
        } else {
            m.address = item;
        }
        out << m;
    }
    return out;
}

// An address goes into "RCPT TO:<...>" as it is: nothing that could end the command or the
// brackets may be in it.
bool isUsableAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>') || c.unicode() == 0x7F)
            return false;
    return true;
}

// True for an empty text. Tab, CR and LF count as not printable.
bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// A display name: a quoted string when it is ASCII, encoded words otherwise.
QByteArray encodePhrase(const QString &name)
{
    if (!isPrintableAscii(name))
        return EncodeHeaderText(name);
    // The test above makes sure that each character fits in one byte, so the cast to char below
    // loses nothing. Quotes and backslashes get a backslash in front: A"B is written as "A\"B".
    QByteArray quoted = "\"";
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + '"';
}

QByteArray mailboxHeader(const Mailbox &m)
{
    if (m.name.isEmpty())
        return m.address.toUtf8();
    return encodePhrase(m.name) + " <" + m.address.toUtf8() + '>';
}

// The Date header in the fixed English form mail readers expect, whatever the process locale.
QByteArray dateHeader()
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The clock is read once, so the date, the time and the offset belong to the same moment even
    // around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // Minutes east of UTC. An offset of -12600 seconds gives -210 here; the sign is written
    // separately and 210 splits into 3 and 30, which makes "-0330".
    const int offset = now.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    // The day and month names come from the tables above by index: dayOfWeek() is 1 for Monday and
    // month() is 1 for January, hence the - 1.
    return QStringLiteral("Date: %1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The host goes into the URL: a name or an IPv4 address as it is, an IPv6 address in brackets;
// anything that could change the URL's meaning is refused.
bool smtpUrl(const QString &host, int port, bool implicitTls, QByteArray &url)
{
    if (host.isEmpty() || port < 1 || port > 65535)
        return false;
    // isLetterOrNumber also accepts letters outside ASCII, so the extra range test is needed; it
    // also keeps toLatin1 below from changing the host. A "/", "@", "?" or "#" fails the first
    // test.
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')
              || c == QLatin1Char(':')) || c.unicode() > 0x7E)
            return false;
    // A colon can only belong to an IPv6 address here, since the port comes as a separate
    // argument. The brackets keep the address apart from the port that follows.
    const QByteArray h = host.contains(QLatin1Char(':')) ? "[" + host.toLatin1() + "]" : host.toLatin1();
    // The path names this machine in EHLO.
    QString helo;
    // Other characters are left out, not replaced: a machine called "my_pc" announces itself as
    // "mypc".
    for (const QChar c : QSysInfo::machineHostName())
        if (c.unicode() < 0x7F && (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
            helo += c;
    if (helo.isEmpty())
        helo = QStringLiteral("localhost");
    url = (implicitTls ? "smtps://" : "smtp://") + h + ':' + QByteArray::number(port) + '/' + helo.toLatin1();
    return true;
}

// Line breaks of any kind become CR LF, the form a mail body line ends with.
QByteArray bodyBytes(const QString &body)
{
    QString text = body;
    // The order matters. CR LF shrinks to LF first, otherwise the next step would make two breaks
    // of it. Once LF is the only break left, it can be widened: "a\r\nb\rc" ends as "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
}


// Several threads may send their first mail at the same moment; call_once lets one of them run the
// global set-up while the others wait for it to finish.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One deleter for the three libcurl types that send owns through unique_ptr, so an exception
// thrown halfway still releases them.
struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Carries the finished text for the caller. It does not derive from std::exception, so SendEmail
// needs a handler of its own for it.
class MailError {
public:
    explicit MailError(QString text) : text(std::move(text)) {}
    QString text;
};

// Turns a libcurl code into an exception. The second argument names the stage and becomes the
// start of the message, as in "TLS: ...".
void check(CURLcode code, const char *what)
{
    if (code != CURLE_OK)
        throw MailError(QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(curl_easy_strerror(code))));
}

// Does the whole job and returns "Ok", or throws. The cheap checks come first, so a bad setting or
// address fails before a connection is opened. The lists, the MIME tree and the handle are local
// owners that must live until curl_easy_perform has returned.
QString send(const QString &recipients, const QString &subject, const QString &body, const QStringList *attachments,
             const QString &host, int port, const QString &userName, const QString &password,
             const QString &senderName, const QString &tlsMode, int anonymous, int tlsHandler,
             const TSmtpTlsSettings &tls)
{
    const TlsUse use = tlsUseFromName(tlsMode);
    const bool authenticate = anonymous == 0;
    // "UseRequireTLS" implies the handler; the explicit and implicit modes need tlsHandler to be
    // exactly 1.
    const bool handler = tlsHandler == 1 || use == TlsUse::Require;
    if (use != TlsUse::None && !handler)
        throw MailError(QStringLiteral("SSL IOHandler is required for this setting"));
    // Credentials in clear only where the administrator chose a link without TLS on purpose.
    if (use == TlsUse::None && authenticate
        && tlsMode.compare(QLatin1String("NoTLSSupport"), Qt::CaseInsensitive) != 0)
        throw MailError(QStringLiteral("Authentication over an unencrypted connection is refused: "
                                       "choose a TLS mode, or \"NoTLSSupport\" for a server without TLS"));

    QByteArray url;
    if (!smtpUrl(host, port, use == TlsUse::Implicit, url))
        throw MailError(QStringLiteral("Invalid SMTP server or port: %1:%2").arg(withoutLineBreaks(host)).arg(port));

    // Line breaks go before the text is parsed, so neither the envelope nor the To header can
    // receive one from a recipient.
    const QList<Mailbox> rcpts = parseRecipients(withoutLineBreaks(recipients));
    if (rcpts.isEmpty())
        throw MailError(QStringLiteral("No recipients specified"));
    // One bad address stops the whole message; nothing is sent to the good ones.
    for (const Mailbox &m : rcpts)
        if (!isUsableAddress(m.address))
            throw MailError(QStringLiteral("Invalid recipient address: %1").arg(m.address));

    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw MailError(QStringLiteral("Cannot create the SMTP client"));
    CURL *c = curl.get();
    // Starts empty because libcurl may fail without writing a text; the test after the transfer
    // relies on that.
    char errbuf[CURL_ERROR_SIZE] = {0};
    check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf), "SMTP client");
    check(curl_easy_setopt(c, CURLOPT_URL, url.constData()), "SMTP client");
    check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps"), "SMTP client");
    // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a process
    // with several threads.
    check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "SMTP client");
    check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 60L), "SMTP client");
    check(curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 120L), "SMTP client");
    // There is no limit on the total time. A transfer is given up only when it stays below 1 byte
    // per second for 120 seconds, so a large attachment on a slow link can still finish.
    check(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L), "SMTP client");
    check(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L), "SMTP client");

    const QByteArray user = userName.toUtf8();
    const QByteArray pass = password.toUtf8();
    if (authenticate) {
        check(curl_easy_setopt(c, CURLOPT_USERNAME, user.constData()), "SMTP client");
        check(curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData()), "SMTP client");
    }

    if (use != TlsUse::None) {
        // Explicit TLS switches only when the server offers it, unless credentials follow:
        // then the switch is required, so they never travel in clear.
        long level = CURLUSESSL_ALL;
        if (use == TlsUse::Explicit && !authenticate)
            level = CURLUSESSL_TRY;
        // With implicit TLS the smtps URL already encrypts the connection from the start, so there
        // is nothing to upgrade.
        if (use != TlsUse::Implicit)
            check(curl_easy_setopt(c, CURLOPT_USE_SSL, level), "TLS");
        // This sets the lowest version accepted; newer ones are still negotiated.
        check(curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)), "TLS");
        check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, tls.bVerifyPeer ? 1L : 0L), "TLS");
        // The value 2 makes libcurl compare the certificate's name with the host; 0 turns that off
        // together with the chain check.
        check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, tls.bVerifyPeer ? 2L : 0L), "TLS");
        if (!tls.sCAFile.isEmpty())
            check(curl_easy_setopt(c, CURLOPT_CAINFO, platform::toLocalPath(tls.sCAFile).toLocal8Bit().constData()),
                  "TLS");
    }

    // Envelope: no sender address is set, so the reverse path is empty ("MAIL FROM:<>").
    std::unique_ptr<curl_slist, CurlDeleter> rcptList;
    for (const Mailbox &m : rcpts) {
        // libcurl copies the string, so the temporary byte array may go at the end of the
        // statement. On failure it returns null and leaves the list as it was, still owned by
        // rcptList.
        curl_slist *next = curl_slist_append(rcptList.get(), m.address.toUtf8().constData());
        if (!next)
            throw MailError(QStringLiteral("Out of memory"));
        (void)rcptList.release();
        // Appending to a list that is not empty returns the same head. Without the release above,
        // reset would free the list that was just extended.
        rcptList.reset(next);
    }
    check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcptList.get()), "SMTP client");

    // Header fields.
    QList<QByteArray> headerLines;
    headerLines << dateHeader();
    const QString from = withoutLineBreaks(senderName);
    if (!from.isEmpty())
        headerLines << "From: " + encodePhrase(from);
    QByteArray to = "To: ";
    for (qsizetype i = 0; i < rcpts.size(); ++i)
        to += (i ? ", " : "") + mailboxHeader(rcpts[i]);
    headerLines << to;
    // Line breaks are removed before encoding, not after, because EncodeHeaderText adds folding
    // breaks of its own that must stay.
    headerLines << "Subject: " + EncodeHeaderText(withoutLineBreaks(subject));
    std::unique_ptr<curl_slist, CurlDeleter> headers;
    for (const QByteArray &line : std::as_const(headerLines)) {
        curl_slist *next = curl_slist_append(headers.get(), line.constData());
        if (!next)
            throw MailError(QStringLiteral("Out of memory"));
        (void)headers.release();
        headers.reset(next);
    }
    // libcurl keeps only the pointer to this list, as with the recipients, so both lists must
    // outlive the transfer.
    check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()), "SMTP client");

    // Body and attachments.
    std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(c));
    curl_mimepart *text = curl_mime_addpart(mime.get());
    const QByteArray bodyData = bodyBytes(body);
    // The size is passed explicitly, so a zero character in the body does not cut it short.
    check(curl_mime_data(text, bodyData.constData(), size_t(bodyData.size())), "Message");
    check(curl_mime_type(text, "text/plain; charset=utf-8"), "Message");
    check(curl_mime_encoder(text, "quoted-printable"), "Message");
    if (attachments) {
        for (const QString &name : *attachments) {
            const QString path = platform::toLocalPath(name);
            const QFileInfo info(path);
            // Folders and empty names are skipped just like missing files, without a word in the
            // result.
            if (name.isEmpty() || !info.isFile())
                continue;
            curl_mimepart *part = curl_mime_addpart(mime.get());
            check(curl_mime_filedata(part, path.toLocal8Bit().constData()), "Attachment");
            // Must follow curl_mime_filedata, which sets a file name of its own taken from the
            // path; this call replaces it with the UTF-8 form.
            check(curl_mime_filename(part, withoutLineBreaks(info.fileName()).toUtf8().constData()), "Attachment");
            check(curl_mime_type(part, "application/octet-stream"), "Attachment");
            check(curl_mime_encoder(part, "base64"), "Attachment");
        }
    }
    check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), "Message");

    const CURLcode rc = curl_easy_perform(c);
    // The buffer holds the more exact text when libcurl filled it; the general text for the code
    // is the fallback.
    if (rc != CURLE_OK)
        throw MailError(QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)).trimmed());
    return QStringLiteral("Ok");
}

} // namespace

void SetSmtpTlsSettings(const TSmtpTlsSettings &settings)
{
    std::lock_guard lock(g_tlsMutex);
    g_tls = settings;
}

TSmtpTlsSettings GetSmtpTlsSettings()
{
    // Returns a copy made under the lock, so a later change of the settings cannot reach a message
    // already being sent.
    std::lock_guard lock(g_tlsMutex);
    return g_tls;
}

// Error texts come from libcurl and the server's replies; neither should hold the password,
// but a server may echo what it got, so the result never quotes it.
QString MaskCredential(const QString &text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    // The test for an empty secret above must come first, since front() and back() need at least
    // one character.
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    const bool wordStart = wordChar(secret.front()), wordEnd = wordChar(secret.back());
    QString out;
    qsizetype from = 0;
    // The search moves on by one character, not by the secret's length, so a rejected hit cannot
    // hide a valid one that overlaps it. Secret "aa" in "aaa aa": the hits at 0 and 1 touch
    // another letter and stay, the one at 4 is masked, giving "aaa *****".
    for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + 1)) {
        const qsizetype end = at + secret.size();
        // Skips a hit that overlaps text already replaced. Secret "--" in "---" is masked at 0,
        // the hit at 1 lies before from = 2, and the result is "*****-".
        if (at < from)
            continue;
        const bool before = at == 0 || !wordStart || !wordChar(text[at - 1]);
        const bool after = end == text.size() || !wordEnd || !wordChar(text[end]);
        if (!before || !after)
            continue;
        out += QStringView(text).mid(from, at - from);
        out += QStringLiteral("*****");
        from = end;
    }
    out += QStringView(text).mid(from);
    return out;
}

QByteArray EncodeHeaderText(const QString &text)
{
    if (isPrintableAscii(text))
        return text.toLatin1();
    // "=?UTF-8?B?" + base64 + "?=" within 75 characters leaves 63 base64 characters, that is
    // 45 bytes of UTF-8 per word; words end between characters, never inside one.
    constexpr qsizetype maxBytes = 45;
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Words go on lines of their own (folded), so a long subject never makes an overlong line.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        // A surrogate pair is taken as one character, because either half alone cannot be
        // converted to UTF-8.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QByteArray ch = text.mid(i, len).toUtf8();
        // The word is closed before the character that would overfill it. With two-byte letters,
        // 22 of them make 44 bytes; the 23rd would make 46 and starts the next word.
        if (chunk.size() + ch.size() > maxBytes)
            flush();
        chunk += ch;
        i += len - 1;
    }
    flush();
    return out;
}

QString SendEmail(const QString &recipients, const QString &subject, const QString &body,
                  const QStringList *attachments, const QString &host, int port, const QString &userName,
                  const QString &password, const QString &senderName, const QString &tlsMode, int anonymous,
                  int tlsHandler, const TSmtpTlsSettings &tls)
{
    // Both handlers mask the password, since an exception text can carry input or a server reply.
    // A caller recognises success only by the text "Ok".
    try {
        return send(recipients, subject, body, attachments, host, port, userName, password, senderName, tlsMode,
                    anonymous, tlsHandler, tls);
    } catch (const MailError &e) {
        return MaskCredential(e.text, password);
    } catch (const std::exception &e) {
        return MaskCredential(QString::fromUtf8(e.what()), password);
    }
}

QString SendEmail(const QString &recipients, const QString &subject, const QString &body,
                  const QStringList *attachments, const QString &host, int port, const QString &userName,
                  const QString &password, const QString &senderName, const QString &tlsMode, int anonymous,
                  int tlsHandler)
{
    return SendEmail(recipients, subject, body, attachments, host, port, userName, password, senderName, tlsMode,
                     anonymous, tlsHandler, GetSmtpTlsSettings());
}

} // namespace vx
