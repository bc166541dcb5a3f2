/*
 * Loads, checks, stores and tries out the mail settings kept for one processing server. A record
 * passes by value from Load to the caller and back into Validate, Save or SendTestEmails, and the
 * only state kept between calls is whether the server's row exists. Load sets that flag and Save
 * picks update or insert by it, so a Save must follow a Load for the same server. Save does not
 * call Validate; checking first is up to the caller.
 */
#include "client/shell/ucServerEmail.h"

#include "client/foundation/dmMain.h"
#include "common/ucEmail.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

// Turns NULL into an empty text. Save does the reverse through storedText, so a field left empty
// goes back as NULL.
QString textOf(const SqlStatement &q, const char *column)
{
    const QVariant v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

int flagOf(const SqlStatement &q, const char *column) { return int(q.numberValue(QString::fromLatin1(column))); }

// An empty edit stores NULL, as a cleared data field does.
QVariant storedText(const QString &text) { return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text); }

} // namespace

TServerEmailSettings::TServerEmailSettings(Tdm_main &dm) : dm_(dm) {}

// Without a stored row the record keeps its default values and carries only the server code, ready
// to be filled in and inserted by Save.
TServerEmailRecord TServerEmailSettings::Load(qint64 serverCode)
{
    SqlStatement q(*dm_.dbMain);
    q.setSql("select * from Sys_Proc_Svr_Email where iServerCode=:iServerCode");
    q.setValue(u"iServerCode", serverCode);
    q.exec();
    TServerEmailRecord r;
    r.iServerCode = serverCode;
    rowExists_ = q.next();
    if (!rowExists_)
        return r;
    r.iActive = flagOf(q, "iActive");
    r.sSMTP = textOf(q, "sSMTP");
    const QVariant port = q.value(QStringLiteral("iIPPort"));
    // The port is held as text so that a missing one can stay empty; a plain number would show
    // NULL as 0.
    r.iIPPort = port.isNull() ? QString() : QString::number(qint64(q.numberValue(QStringLiteral("iIPPort"))));
    r.iSSL = flagOf(q, "iSSL");
    r.sTLS = textOf(q, "sTLS");
    r.iAnonymousAuth = flagOf(q, "iAnonymousAuth");
    r.sUserName = textOf(q, "sUserName");
    // The column holds the password in its stored form. It is converted here, and Save converts it
    // back with StoredSmtpPassword, so the record should carry only the converted text.
    r.sPassword = ReadSmtpPassword(textOf(q, "sPassword"));
    r.sSucEmail = textOf(q, "sSucEmail");
    r.sFailEmail = textOf(q, "sFailEmail");
    return r;
}

// Reports the first failure together with its field, or nullopt when the record passes. One
// recipient list is enough: success addresses alone are accepted, and so are failure addresses
// alone.
std::optional<TServerEmailCheck> TServerEmailSettings::Validate(const TServerEmailRecord &r) const
{
    if (r.sSMTP.trimmed().isEmpty())
        return TServerEmailCheck{TServerEmailField::SMTP, dm_.Get_Message(11, QStringLiteral("SMTP Server"))};
    if (r.iIPPort.isEmpty())
        return TServerEmailCheck{TServerEmailField::Port, dm_.Get_Message(11, QStringLiteral("Port Number"))};
    if (r.sSucEmail.isEmpty() && r.sFailEmail.isEmpty())
        return TServerEmailCheck{TServerEmailField::SuccessEmail, QStringLiteral("At least one email should be entered")};
    // User name and password are required only when anonymous login is off.
    if (r.iAnonymousAuth == 0) {
        if (r.sUserName.isEmpty())
            return TServerEmailCheck{TServerEmailField::UserName, dm_.Get_Message(11, QStringLiteral("User Name"))};
        if (r.sPassword.isEmpty())
            return TServerEmailCheck{TServerEmailField::Password, dm_.Get_Message(11, QStringLiteral("Password"))};
    }
    return std::nullopt;
}

void TServerEmailSettings::Save(const TServerEmailRecord &r)
{
    DbConnection &db = *dm_.dbMain;
    SqlStatement q(db);
    // Both statements use the same parameter names, so the bindings below serve either one.
    if (rowExists_)
        q.setSql("update Sys_Proc_Svr_Email set iActive=:iActive, sSMTP=:sSMTP, iIPPort=:iIPPort, iSSL=:iSSL, "
                 "sTLS=:sTLS, iAnonymousAuth=:iAnonymousAuth, sUserName=:sUserName, sPassword=:sPassword, "
                 "sSucEmail=:sSucEmail, sFailEmail=:sFailEmail where iServerCode=:iServerCode");
    else
        q.setSql("insert into Sys_Proc_Svr_Email (iServerCode, iActive, sSMTP, iIPPort, iSSL, sTLS, iAnonymousAuth, "
                 "sUserName, sPassword, sSucEmail, sFailEmail) values (:iServerCode, :iActive, :sSMTP, :iIPPort, "
                 ":iSSL, :sTLS, :iAnonymousAuth, :sUserName, :sPassword, :sSucEmail, :sFailEmail)");
    q.setValue(u"iServerCode", r.iServerCode);
    q.setValue(u"iActive", r.iActive);
    q.setValue(u"sSMTP", storedText(r.sSMTP));
    bool portIsNumber = false;
    const qint64 port = r.iIPPort.toLongLong(&portIsNumber);
    // A port text that is no whole number is stored as NULL: "587" is written as 587, while "58a"
    // or an empty text writes NULL.
    q.setValue(u"iIPPort", portIsNumber ? QVariant(port) : QVariant(QMetaType(QMetaType::LongLong)));
    q.setValue(u"iSSL", r.iSSL);
    q.setValue(u"sTLS", storedText(r.sTLS));
    q.setValue(u"iAnonymousAuth", r.iAnonymousAuth);
    q.setValue(u"sUserName", storedText(r.sUserName));
    q.setValue(u"sPassword", storedText(StoredSmtpPassword(db.dialect(), r.sPassword)));
    q.setValue(u"sSucEmail", storedText(r.sSucEmail));
    q.setValue(u"sFailEmail", storedText(r.sFailEmail));
    q.exec();
    // Set after exec, so a failed insert is tried as an insert again, while a second Save after a
    // successful one becomes an update.
    rowExists_ = true;
}

// Sets both fields together, since iSSL and sTLS are stored and handed to SendEmail separately. A
// click replaces whatever sTLS value was loaded.
void TServerEmailSettings::SslClicked(TServerEmailRecord &record, bool checked)
{
    record.iSSL = checked ? 1 : 0;
    record.sTLS = checked ? QStringLiteral("UseRequireTLS") : QStringLiteral("NoTLSSupport");
}

QString TServerEmailSettings::TestBody(const QString &computer)
{
    return "Verantix Server: " + computer + "\r\n\r\nTemplate Name: " + " XXXXXX XXXXXXXXXX XXXXXXXXX XXXXXXXXXX "
        + "\r\n\r\nTemplate ID: 99999:9";
}

QString TServerEmailSettings::TestSuccessSubject(const QString &computer)
{
    return " " + QString(QChar(0x221A)) + " [Test Email] ZRB Server: " + computer + " Job-ID:99999 Completed Successfully";
}

QString TServerEmailSettings::TestFailureSubject(const QString &computer)
{
    return QString(QChar(0x03C7)) + " [Test Email] ZRB Server: " + computer + " Job-ID:99999 Failed with Errors";
}

// Works from the record it is given and not from the table, so settings can be tried before they
// are saved. Each recipient list that is filled gets one mail, and an empty result means that no
// attempted send failed.
QString TServerEmailSettings::SendTestEmails(const TServerEmailRecord &r, const QString &computer)
{
    const QString body = TestBody(computer);
    const int port = r.iIPPort.toInt();
    const auto send = [&](const QString &recipients, const QString &subject) {
        return SendEmail(recipients, subject, body, nullptr, r.sSMTP, port, r.sUserName, r.sPassword,
                         QStringLiteral("Verantix Client"), r.sTLS, r.iAnonymousAuth, r.iSSL);
    };
    if (!r.sSucEmail.isEmpty()) {
        const QString result = send(r.sSucEmail, TestSuccessSubject(computer));
        // The first failure ends the test: when the success mail is not accepted, the failure mail
        // is not tried. Any result other than the exact text "Ok" counts as an error and is passed
        // on behind "Error: ".
        if (result != QLatin1String("Ok"))
            return "Error: " + result;
    }
    if (!r.sFailEmail.isEmpty()) {
        const QString result = send(r.sFailEmail, TestFailureSubject(computer));
        if (result != QLatin1String("Ok"))
            return "Error: " + result;
    }
    return {};
}

} // namespace vx::client
