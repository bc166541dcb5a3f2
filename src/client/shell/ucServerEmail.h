#pragma once
// The mail settings of one processing server (its SYS_PROC_SVR_EMAIL row) as the e-mail settings
// window edits them: reading the row or the defaults of a new one, the window's checks, saving,
// and the two test mails sent with the values as they stand in the window.
//
// The SMTP password is a secret: it is held in clear only in memory, stored sealed where the
// schema widened the column (see StoredSmtpPassword) and never written to a log or an error.
#include "common/vxDbConnection.h"

#include <QString>
#include <functional>
#include <optional>

namespace vx::client {

class Tdm_main;

struct TServerEmailRecord {
    qint64 iServerCode = 0;
    int iActive = 1;
    QString sSMTP;
    QString iIPPort;  // as typed; empty is no port
    int iSSL = 0;
    QString sTLS = QStringLiteral("NoTLSSupport");
    int iAnonymousAuth = 1;
    QString sUserName;
    QString sPassword;  // in clear
    QString sSucEmail;
    QString sFailEmail;
};

// The field a failed check puts the focus on.
enum class TServerEmailField { SMTP, Port, SuccessEmail, UserName, Password };

struct TServerEmailCheck {
    TServerEmailField field;
    QString message;
};

class TServerEmailSettings {
public:
    explicit TServerEmailSettings(Tdm_main &dm);

    // The server's row, or a new one with its defaults (nothing is stored until Save). Raises
    // when the stored password cannot be opened with this installation's key.
    TServerEmailRecord Load(qint64 serverCode);
    // Whether Load found a row.
    bool rowExists() const { return rowExists_; }

    // The first check that fails, in the window's order; none when the values can be saved.
    std::optional<TServerEmailCheck> Validate(const TServerEmailRecord &record) const;
    // Writes the row: an update of the row Load found, else an insert.
    void Save(const TServerEmailRecord &record);

    // The SSL box decides the TLS mode.
    static void SslClicked(TServerEmailRecord &record, bool checked);
    // User name and password are editable only without anonymous authentication.
    static bool CredentialsEnabled(int anonymousAuth) { return anonymousAuth == 0; }

    // The test mails' texts for a computer name.
    static QString TestBody(const QString &computer);
    static QString TestSuccessSubject(const QString &computer);
    static QString TestFailureSubject(const QString &computer);

    // Sends the success mail (when it has recipients), then the failure mail (when it has),
    // with the values as given, unchecked; stops at the first that fails. Returns the error
    // text to show ("Error: " + what the mail routine answered), or empty when all went.
    static QString SendTestEmails(const TServerEmailRecord &record, const QString &computer);

private:
    Tdm_main &dm_;
    bool rowExists_ = false;
};

} // namespace vx::client
