#pragma once
// Creates a new repository on an open connection: every table, index, sequence and seed row of
// the dialect's schema, in one transaction, so that a failed creation leaves nothing behind on
// the databases whose table statements are transactional (PostgreSQL, SQLite, SQL Server).
#include "common/vxDbConnection.h"

#include <QStringList>
#include <functional>

namespace vx::setup {

class TRepositoryCreator {
public:
    // Called after every statement with the number run so far and the total.
    using Progress = std::function<void(int done, int total)>;

    explicit TRepositoryCreator(DbConnection &connection);

    // Whether the database already holds a repository: the catalogue is asked for the broker
    // table, so a failing query (no rights, a lost link) is an error, not an answer.
    bool repositoryExists() const;

    // Creates the repository from SchemaRenderer::statementsFor the connection's dialect.
    // Raises EVxError "Database objects already created !" when repositoryExists(), and the
    // database's message when a statement fails (after rolling everything back).
    void create(const Progress &progress = {});

    // Runs the statements in order inside one transaction; empty statements are skipped.
    void run(const QStringList &statements, const Progress &progress = {});

private:
    DbConnection &db_;
};

} // namespace vx::setup
