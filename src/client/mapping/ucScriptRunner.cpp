#include "ucScriptRunner.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "common/vxDbConnection.h"
#include "common/vxSqliteStatement.h"
#include "platform/vxError.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace vx::client {

namespace {

const QString kSuccess = QStringLiteral("Scripts executed successfully");

QString ErrorText(const std::exception &e)
{
    if (const auto *vx = dynamic_cast<const EVxError *>(&e))
        return vx->message();
    return QString::fromUtf8(e.what());
}

} // namespace

QStringList SplitScript(const QString &script)
{
    QStringList statements;
    QString s;
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &raw : lines) {
        QString l = QString(raw).remove(u'\t').trimmed();
        if (l.size() == 2 && l.compare(u"GO", Qt::CaseInsensitive) == 0)
            l = QStringLiteral(";");
        if (!l.isEmpty())
            s += l + QStringLiteral("\r\n");
        if (s.contains(u';')) {
            // A terminator on a line of its own after one that ended the statement (";" then
            // "GO") leaves nothing to run.
            if (!s.remove(u';').trimmed().isEmpty())
                statements << s;
            s.clear();
        }
    }
    if (!s.trimmed().isEmpty() && statements.isEmpty())
        statements << s;
    return statements;
}

void TScriptRunner::RunWholeText(DbConnection &db, const QString &text)
{
    // QtSql's SQLite driver runs only the first statement of a text; the library's own exec runs
    // them all, as the other drivers' simple-query path does.
    if (sqlite3 *handle = SqliteHandleOf(db)) {
        char *error = nullptr;
        if (sqlite3_exec(handle, text.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(handle));
            sqlite3_free(error);
            throw EVxError(message);
        }
        return;
    }
    db.exec(text);
}

QStringList TScriptRunner::RunStatements(DbConnection &db, const QStringList &statements)
{
    QStringList failures;
    for (const QString &statement : statements) {
        QString error;
        const bool ok = db.tryGuarded([&] {
            try {
                db.exec(statement);
            } catch (const std::exception &e) {
                error = ErrorText(e);
                throw;
            }
        });
        if (!ok && !statement.trimmed().startsWith(QStringLiteral("DROP"), Qt::CaseInsensitive))
            failures << statement.trimmed() + QStringLiteral(": ") + error;
    }
    return failures;
}

QString ScriptFailuresText(const QStringList &failures)
{
    return QStringLiteral("These statements failed; the script was not completed:\r\n\r\n")
           + failures.join(QStringLiteral("\r\n\r\n"));
}

bool TScriptRunner::ExecuteScripts(const QString &text)
{
    answeredNo_ = false;
    failures_.clear();
    const bool source = target_.kind == TScriptTarget::SourceDatabase;
    if (target_.kind == TScriptTarget::None)
        return false;
    QString answer;
    AskWarningYesNo(source ? QStringLiteral("The scripts will be executed on the source database, Are you sure?")
                           : QStringLiteral("The scripts will be executed on the destination database, Are you sure?"),
                    answer);
    if (answer != u"Yes") {
        answeredNo_ = true;
        return false;
    }
    try {
        if (source) {
            if (!text.trimmed().isEmpty()) {
                const std::unique_ptr<DbConnection> db = target_.openConnection();
                RunWholeText(*db, text);
            }
        } else {
            if (text.trimmed().isEmpty())
                return false;
            const std::unique_ptr<DbConnection> db = target_.openConnection();
            lstSQL_ = SplitScript(text);
            failures_ = RunStatements(*db, lstSQL_);
            if (!failures_.isEmpty()) {
                DisplayErrorBox(ScriptFailuresText(failures_));
                return false;
            }
        }
        if (target_.addCreateTableLog)
            target_.addCreateTableLog(source);
    } catch (const std::exception &e) {
        DisplayErrorBox(ErrorText(e));
        return false;
    }
    DisplayInformationBox(kSuccess);
    return true;
}

std::function<void(bool source)> CreateTableLogWriter(Tdm_main &dm, double iMainCode, double iVerNum)
{
    return [&dm, iMainCode, iVerNum](bool source) {
        dm.InsertTemplateLog(source ? QStringLiteral("Create table in source DB")
                                    : QStringLiteral("Create table in destination DB"),
                             iMainCode, iVerNum);
    };
}

} // namespace vx::client
