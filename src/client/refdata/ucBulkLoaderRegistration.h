#pragma once
// One bulk-loader registration (Imp_BulkDB) being made or edited: its values, the defaults of a
// new row, the checks before saving, the save, and the connection test, which opens the
// registration exactly as a bulk load opens it, so what the test accepts a job can open.
// The ADO settings (isolation level, cursor, timeouts, cache) are stored and shown only.
#include "ucRefOutcome.h"

#include "client/shell/ucMainState.h"

#include <QVariantMap>

namespace vx::client {

class Tdm_main;

class TBulkLoaderRegistration {
public:
    TBulkLoaderRegistration(Tdm_main &dm, TMyOpenType openType);

    // The "Destination Type" list.
    static QStringList Types();
    // The " Database Connection String " presets by button caption ("Other ..." is the data-link
    // dialog and not listed).
    static const QList<QPair<QString, QString>> &Presets();

    // A new registration: draws its code at once (an abandoned one leaves a gap) and sets the
    // values of a new row.
    void InitNewRegistration(const QString &userId);
    // An existing registration: its row, the password in clear.
    void InitEditRegistration(qint64 code);

    TMyOpenType Open_type;
    qint64 iBulkDBCode = 0;
    // The row's values by column name; the password typed in clear beside it.
    QVariantMap row;
    QString sPassword;
    // Set by any edit: closing then asks whether to save.
    bool bChanged = false;

    QVariant Value(const QString &column) const { return row.value(column); }
    QString Text(const QString &column) const { return row.value(column).toString(); }
    void SetValue(const QString &column, const QVariant &value);
    // A type choice: on a new row the type's defaults; for "DB2" no connection string.
    void SetType(const QString &type);

    struct TCheck {
        TRefOutcome outcome;  // done when the row may be saved
        QString field;        // the column (or "Password") to focus
    };
    TCheck ValidateRegistration() const;

    // Writes the row (times and users of the save, the password as the repository keeps it).
    void Store(const QString &userId);
    // The test a bulk load's connection passes: false without a message for a type with no
    // connection string, false with "Source Database : " + the error in `error`.
    bool TestBulkLoaderDB(QString *error) const;
    // "OK" after the checks: stores, tests, and writes the action log entry when the test
    // passed. The row stays stored when the test failed (its error in `error`).
    bool SaveRegistration(const QString &userId, QString *error);

private:
    Tdm_main &dm_;
    bool stored_ = false;
};

} // namespace vx::client
