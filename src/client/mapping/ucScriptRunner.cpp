#include "ucScriptRunner.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlDestinationDialect.h"
#include "common/vxSqliteStatement.h"
#include "platform/vxError.h"

#include <libpq-fe.h>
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

bool IsIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The "$tag$" that opens a dollar-quoted text at `at`, or an empty text.
QString DollarTagAt(const QString &text, qsizetype at)
{
    if (text.at(at) != u'$' || (at > 0 && IsIdentifierChar(text.at(at - 1))))
        return {};
    qsizetype end = at + 1;
    while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == u'_'))
        ++end;
    if (end >= text.size() || text.at(end) != u'$' || (end > at + 1 && text.at(at + 1).isDigit()))
        return {};
    return text.mid(at, end - at + 1);
}

// Where the comment opening at `at` ("/*") ends: at the first "*/", or, where comments nest,
// at the "*/" that closes every "/*" within.
qsizetype CommentEnd(const QString &text, qsizetype at, bool nested)
{
    int depth = 0;
    for (qsizetype i = at; i + 1 < text.size();) {
        if (text.at(i) == u'/' && text.at(i + 1) == u'*' && (nested || depth == 0)) {
            ++depth;
            i += 2;
        } else if (text.at(i) == u'*' && text.at(i + 1) == u'/') {
            if (--depth == 0)
                return i + 2;
            i += 2;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Where the quoted text or name opening at `at` ends (after its closing character): a doubled
// closing character stands for one, and with `escapes` a backslash takes the next character.
qsizetype QuotedEnd(const QString &text, qsizetype at, QChar close, bool escapes)
{
    qsizetype i = at + 1;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (escapes && c == u'\\') {
            i += 2;
        } else if (c == close) {
            if (i + 1 < text.size() && text.at(i + 1) == close && close != u']')
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Where the comment starting at `at` ends ("--" at its line break), or `at` when none starts
// there.
qsizetype CommentEndAt(const QString &text, qsizetype at, bool nested)
{
    const QStringView two = QStringView(text).mid(at, 2);
    if (two == u"--") {
        const qsizetype end = text.indexOf(u'\n', at);
        return end < 0 ? text.size() : end;
    }
    return two == u"/*" ? CommentEnd(text, at, nested) : at;
}

// Where the blanks and comments starting at `at` end.
qsizetype SkipBlanksAndComments(const QString &text, qsizetype at, bool nested)
{
    while (at < text.size()) {
        if (text.at(at).isSpace()) {
            ++at;
            continue;
        }
        const qsizetype end = CommentEndAt(text, at, nested);
        if (end == at)
            break;
        at = end;
    }
    return at;
}

// The first word of a statement after its comments, in upper case.
QString FirstWord(const QString &statement, const ScriptLexing &lexing)
{
    const qsizetype begin = SkipBlanksAndComments(statement, 0, lexing.nestedComments);
    qsizetype end = begin;
    while (end < statement.size() && IsIdentifierChar(statement.at(end)))
        ++end;
    return statement.mid(begin, end - begin).toUpper();
}

// Whether the piece of script ends a statement as SQLite reads it: its own test, which knows
// that the ";" inside a trigger's BEGIN ... END ends nothing.
bool SqliteStatementComplete(QStringView piece) { return sqlite3_complete(piece.toUtf8().constData()) != 0; }

// Whether the line starting at `at` holds nothing but "GO" (any case) between blanks and tabs;
// `next` is then where the following line starts.
bool IsGoLine(const QString &text, qsizetype at, qsizetype &next)
{
    qsizetype end = text.indexOf(u'\n', at);
    next = end < 0 ? text.size() : end + 1;
    const QString line = text.mid(at, (end < 0 ? text.size() : end) - at).remove(u'\t').remove(u'\r').trimmed();
    return line.size() == 2 && line.compare(u"GO", Qt::CaseInsensitive) == 0;
}

// QtSql reads only the first result of a text of several statements, and PostgreSQL rolls the
// whole text back when a later one fails: every result is read here so that no failure passes
// as success.
void RunWholeTextOnPostgres(PGconn *pg, const QString &text)
{
    if (!PQsendQuery(pg, text.toUtf8().constData()))
        throw EVxError(QString::fromUtf8(PQerrorMessage(pg)).trimmed());
    QString error;
    while (PGresult *r = PQgetResult(pg)) {
        const ExecStatusType status = PQresultStatus(r);
        if (error.isEmpty() && (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE))
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        // A COPY in the script has no data here: end it, or read what it sends, so the text
        // runs on to its end.
        if (status == PGRES_COPY_IN) {
            PQputCopyEnd(pg, "a script brings no COPY data");
        } else if (status == PGRES_COPY_OUT) {
            char *row = nullptr;
            while (PQgetCopyData(pg, &row, 0) > 0)
                PQfreemem(row);
        }
    }
    if (!error.isEmpty())
        throw EVxError(error);
}

} // namespace

QStringList SplitScript(const QString &script, const ScriptLexing &lexing)
{
    QStringList statements;
    qsizetype begin = 0;
    bool hasCode = false; // the current piece holds more than blanks and comments
    // With atomicBodies: open "(" and open BEGIN (ATOMIC) ... END of the current statement, and
    // its first words, which tell whether it creates a function or procedure (psql's test).
    int parens = 0, blocks = 0;
    QStringList heads;
    const auto finish = [&](qsizetype end, qsizetype next) {
        const QString statement = script.mid(begin, end - begin).trimmed();
        if (hasCode)
            statements << statement;
        begin = next;
        hasCode = false;
        parens = blocks = 0;
        heads.clear();
    };
    const auto createsRoutine = [&] {
        const auto routine = [&](int at) {
            return heads.size() > at && (heads[at] == u"function" || heads[at] == u"procedure");
        };
        return !heads.isEmpty() && heads[0] == u"create"
               && (routine(1) || (heads.size() > 2 && heads[1] == u"or" && heads[2] == u"replace" && routine(3)));
    };
    bool lineStart = true;
    for (qsizetype i = 0; i < script.size();) {
        qsizetype next = 0;
        if (lineStart && IsGoLine(script, i, next)) {
            finish(i, next);
            i = next;
            continue;
        }
        const QChar c = script.at(i);
        lineStart = c == u'\n';
        if (c == u';') {
            if (lexing.atomicBodies ? parens == 0 && blocks == 0
                                    : !lexing.triggerBodies
                                          || SqliteStatementComplete(QStringView(script).mid(begin, i + 1 - begin)))
                finish(i, i + 1);
            ++i;
            continue;
        }
        if (const qsizetype end = CommentEndAt(script, i, lexing.nestedComments); end > i) {
            i = end;
            continue;
        }
        if (!c.isSpace())
            hasCode = true;
        if (c == u'\'') {
            // E'...' (a letter E standing alone before the quote) takes backslash escapes.
            const bool escapes = lexing.escapeStrings && i > 0 && script.at(i - 1).toUpper() == u'E'
                                 && (i < 2 || !IsIdentifierChar(script.at(i - 2)));
            i = QuotedEnd(script, i, c, escapes);
            continue;
        }
        if (c == u'"' || (c == u'`' && lexing.backtickNames)) {
            i = QuotedEnd(script, i, c, false);
            continue;
        }
        if (c == u'[' && lexing.bracketNames) {
            i = QuotedEnd(script, i, u']', false);
            continue;
        }
        if (const QString tag = lexing.dollarQuotes ? DollarTagAt(script, i) : QString(); !tag.isEmpty()) {
            const qsizetype end = script.indexOf(tag, i + tag.size());
            i = end < 0 ? script.size() : end + tag.size();
            continue;
        }
        if (lexing.atomicBodies) {
            if (c == u'(' || c == u')') {
                parens = qMax(0, parens + (c == u'(' ? 1 : -1));
            } else if ((c.isLetter() || c == u'_') && (i == 0 || !IsIdentifierChar(script.at(i - 1)))) {
                qsizetype end = i + 1;
                while (end < script.size() && IsIdentifierChar(script.at(end)))
                    ++end;
                const QString word = script.mid(i, end - i).toLower();
                if (heads.size() < 4)
                    heads << word;
                if (parens == 0 && createsRoutine()) {
                    if (word == u"begin" || (word == u"case" && blocks > 0))
                        ++blocks;
                    else if (word == u"end" && blocks > 0)
                        --blocks;
                }
                i = end;
                continue;
            }
        }
        ++i;
    }
    finish(script.size(), script.size());
    return statements;
}

void TScriptRunner::RunWholeText(DbConnection &db, const QString &text)
{
    // QtSql's SQLite driver runs only the first statement of a text and its PostgreSQL driver
    // reads only the first result: there each library's own call runs and reports them all.
    if (sqlite3 *handle = SqliteHandleOf(db)) {
        char *error = nullptr;
        if (sqlite3_exec(handle, text.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(handle));
            sqlite3_free(error);
            throw EVxError(message);
        }
        return;
    }
    if (PGconn *pg = PgHandleOf(db)) {
        RunWholeTextOnPostgres(pg, text);
        return;
    }
    db.exec(text);
}

QStringList TScriptRunner::RunStatements(DbConnection &db, const QStringList &statements)
{
    const ScriptLexing lexing = ScriptLexingOf(db.dialect());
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
        if (!ok && FirstWord(statement, lexing) != QLatin1String("DROP"))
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
            lstSQL_ = SplitScript(text, ScriptLexingOf(db->dialect()));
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
