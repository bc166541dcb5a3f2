/*
 * Finds out whether a database already holds the repository and, if not, runs the dialect's schema
 * statements as one transaction. create() checks first and hands the list to run(), which makes no
 * such check itself, so a caller using run() directly must check beforehand.
 */
#include "ucRepositoryCreator.h"

#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "ucSchemaRenderer.h"

namespace vx::setup {

TRepositoryCreator::TRepositoryCreator(DbConnection &connection) : db_(connection) {}

bool TRepositoryCreator::repositoryExists() const
{
    const SqlDialect &dialect = db_.dialect();
    SqlStatement probe(db_);
    probe.setSql(dialect.tableExistsSql());
    probe.setValue(u"TblName", dialect.tableExistsName(QStringLiteral("Sys_Proc_Broker")));
    // The parameter is bound only where the dialect's query has it.
    if (probe.hasParam(u"xtype"))
        probe.setValue(u"xtype", QStringLiteral("U"));
    probe.exec();
    const bool found = probe.next();
    probe.close();
    return found;
}

void TRepositoryCreator::create(const Progress &progress)
{
    if (repositoryExists())
        throw EVxError(QStringLiteral("Database objects already created !"));
    run(SchemaRenderer::statementsFor(db_.dialect()), progress);
}

void TRepositoryCreator::run(const QStringList &statements, const Progress &progress)
{
    db_.beginTransaction();
    try {
        int done = 0;
        for (const QString &sql : statements) {
            if (!sql.trimmed().isEmpty())
                db_.exec(sql);
            // Skipped blank statements count too, so done reaches the total on the last entry. An
            // empty list never calls progress.
            ++done;
            if (progress)
                progress(done, int(statements.size()));
        }
        db_.commit();
    } catch (...) {
        try {
            db_.rollback();
        } catch (const EVxError &) {
            // The statement's own error says more than a failed rollback after it.
        }
        throw;
    }
}

} // namespace vx::setup
