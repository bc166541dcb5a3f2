#pragma once
// SendEmail: one plain-text message over SMTP, with optional TLS, authentication and file
// attachments; the outcome comes back as a text ("Ok" or the error's message), never as an
// exception.
//
// Safety rules the sender keeps whatever the caller passes:
// - TLS peers are verified (certificate chain and host name, TLS 1.2 or later) unless the
//   installation turned that off; a CA file can be named for a private certificate authority.
// - Credentials are never sent over a link that is not encrypted, except in "NoTLSSupport" mode,
//   which an administrator chooses for a relay that cannot do TLS.
// - CR and LF are removed from every header field, so no text can add headers or recipients.
// - The password never appears in the result text.
#include <QString>
#include <QStringList>

namespace vx {

// TLS verification settings of the installation (keys of the settings file, loaded by the
// configuration object).
struct TSmtpTlsSettings {
    QString sCAFile;          // a CA bundle to trust instead of the system's; empty: the system's
    bool bVerifyPeer = true;  // false turns certificate and host-name checks off
};

// The process-wide settings SendEmail uses when it is given none; thread-safe.
void SetSmtpTlsSettings(const TSmtpTlsSettings &settings);
TSmtpTlsSettings GetSmtpTlsSettings();

// recipients: comma-separated addresses ("a@x.org, Name <b@y.org>"); attachments: full file
// names, missing files skipped (may be null); tlsMode: "UseExplicitTLS", "UseImplicitTLS",
// "UseRequireTLS" or "NoTLSSupport", any case (another text means no TLS); anonymous: 0 to
// authenticate with user name and password; tlsHandler: 1 to allow TLS ("UseRequireTLS" counts
// as 1; explicit or implicit TLS without it fails). Returns "Ok" or the error text.
QString SendEmail(const QString &recipients, const QString &subject, const QString &body,
                  const QStringList *attachments, const QString &host, int port, const QString &userName,
                  const QString &password, const QString &senderName, const QString &tlsMode, int anonymous,
                  int tlsHandler);

// The same with explicit TLS settings instead of the process-wide ones.
QString SendEmail(const QString &recipients, const QString &subject, const QString &body,
                  const QStringList *attachments, const QString &host, int port, const QString &userName,
                  const QString &password, const QString &senderName, const QString &tlsMode, int anonymous,
                  int tlsHandler, const TSmtpTlsSettings &tls);

// An error text with every whole-token occurrence of the secret replaced by "*****": where the
// secret begins (ends) with a letter, digit or "_", the character before (after) it must not be
// one. A one-letter password thus stays out of the words around it ("Invalid recipient").
QString MaskCredential(const QString &text, const QString &secret);

// A header text as RFC 2047 encoded words (UTF-8, base64) when it holds anything but printable
// ASCII; unchanged otherwise. Each encoded word stays within 75 characters; words are
// separated by a folding line break (CR LF and a blank).
QByteArray EncodeHeaderText(const QString &text);

} // namespace vx
