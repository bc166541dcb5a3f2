#pragma once
// The script window's work without widgets: splitting a script into statements and running it on
// the template's source database (the whole text at once) or destination database (statement by
// statement), with the question before, the template log entry and the report after.
#include "common/vxSqlDestinationDialect.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vx {
class DbConnection;
}

namespace vx::client {

class Tdm_main;

// Splits a script into statements at every ";" outside quoted texts and names and comments, as
// the destination's database reads them (`lexing`: PostgreSQL's E'' texts, nested comments,
// dollar quotes, parentheses and BEGIN ATOMIC bodies; SQLite's [names], `names` and trigger
// bodies), and at a line holding only "GO" (any case). A statement keeps its text as written,
// without the terminator and trimmed; the last one needs no terminator; pieces of nothing but
// blanks and comments are dropped.
QStringList SplitScript(const QString &script, const ScriptLexing &lexing = {});

// Where the script window runs its text: which database, how to reach it and how to log a run.
// The opener fills it in; the window only asks for the connection when it runs.
struct TScriptTarget {
    enum TKind { None, SourceDatabase, DestinationDatabase };
    TKind kind = None;
    std::function<std::unique_ptr<DbConnection>()> openConnection;
    // Writes the template log entry "Create table in source DB" / "... destination DB".
    std::function<void(bool source)> addCreateTableLog;
};

class TScriptRunner {
public:
    explicit TScriptRunner(TScriptTarget target) : target_(std::move(target)) {}

    // The "Execute Scripts" command: asks, runs, logs and reports. True when the script ran
    // completely (the window then closes and a destination opener marks its scripts executed).
    // answeredNo tells the window to keep its button enabled.
    bool ExecuteScripts(const QString &text);
    bool AnsweredNo() const { return answeredNo_; }
    // The statements of the last destination run, and the ones that failed with their errors.
    const QStringList &lstSQL() const { return lstSQL_; }
    const QStringList &Failures() const { return failures_; }

    // Runs the whole text as one batch (every statement in it).
    static void RunWholeText(DbConnection &db, const QString &text);
    // Runs each statement, going on after a failure; returns "statement: error" for each failure
    // except a failed DROP (its first word after comments), which only means there was nothing
    // to drop yet.
    static QStringList RunStatements(DbConnection &db, const QStringList &statements);

private:
    TScriptTarget target_;
    QStringList lstSQL_;
    QStringList failures_;
    bool answeredNo_ = false;
};

// The template window's log entry of a script run, for the open template's code and version:
// "Create table in source DB" or "Create table in destination DB" in the template log.
std::function<void(bool source)> CreateTableLogWriter(Tdm_main &dm, double iMainCode, double iVerNum);

// The text shown when destination statements failed.
QString ScriptFailuresText(const QStringList &failures);

} // namespace vx::client

Q_DECLARE_METATYPE(vx::client::TScriptTarget)
