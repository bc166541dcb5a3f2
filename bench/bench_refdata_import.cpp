// The folder import of one translation-table file into a fresh repository: the repository is
// made by the set-up, the folder is imported in purge mode through the client's loader (the
// list's values read once, an insert per row, transactions of about a thousand rows), and the
// time and rows are printed as "seconds rows". Run by refdata_bench.sh; never under ctest.
//   bench_refdata_import FOLDER DBTYPE DATABASE [SERVER USER PASSWORD]
#include "client/refdata/ucFolderListImport.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRepositoryCreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4) {
        std::fprintf(stderr, "usage: %s FOLDER DBTYPE DATABASE [SERVER USER PASSWORD]\n", argv[0]);
        return 2;
    }
    const QString connect = QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                                .arg(a.value(4), a.at(3), a.value(5), a.value(6));
    try {
        vx::DbConnection db(a.at(2).toInt(), connect);
        vx::setup::TRepositoryCreator(db).create();
        vx::client::TFolderListImport walk(nullptr, db, vx::client::TranslationTablesSpec());
        QElapsedTimer clock;
        clock.start();
        const QStringList failures = walk.Run(a.at(1), false, QString());
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!failures.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failures.join('\n')));
            return 1;
        }
        vx::SqlStatement q(db);
        q.setSql("select count(*) from Sys_Dic_Det");
        q.exec();
        q.next();
        std::printf("%.2f %lld\n", seconds, static_cast<long long>(q.numberValue(0)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
