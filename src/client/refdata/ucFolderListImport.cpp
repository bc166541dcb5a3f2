#include "ucFolderListImport.h"

#include "ucCsvListFile.h"
#include "ucCsvListImport.h"
#include "ucRowBatches.h"

#include "client/common/ucVisualLib.h"
#include "common/ucSequence.h"
#include "common/vxDbError.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace vx::client {

namespace {

QString CounterOf(TReferenceList list)
{
    switch (list) {
    case TReferenceList::TransTables: return QStringLiteral("SEQ_DicCode");
    case TReferenceList::BusGroups: return QStringLiteral("SEQ_GrpHdrCode");
    default: return QStringLiteral("SEQ_PattrnCode");
    }
}

} // namespace

TFolderListImport::TFolderListImport(Tdm_main *dm, DbConnection &db, const TMasterDetailSpec &spec)
    : dm_(dm), db_(db), spec_(spec)
{
}

QStringList TFolderListImport::Run(const QString &folder, bool merge, const QString &logText)
{
    QStringList failures;
    QStringList fileNames;
    // A missing folder loads nothing; the walk is logged all the same.
    if (QFileInfo(folder).isDir())
        fileNames = MatchingFileNames(folder, QStringLiteral("*.csv"));
    else
        failures << QStringLiteral("Directory not found");
    for (const QString &file : fileNames) {
        try {
            LoadfromFolder(folder, file, merge);
        } catch (const std::exception &e) {
            failures << file + ": " + QString::fromUtf8(e.what());
        }
        ++iFiles;
        if (Progress)
            Progress(file, iRows);
    }
    if (dm_)
        dm_->InsertActionLog(db_, spec_.folderActionType, logText);
    return failures;
}

double TFolderListImport::findList(const QString &name)
{
    SqlStatement q(db_);
    q.setSql("select " + spec_.key + " from " + spec_.hdrTable + " where SNAME =:SNAME ");
    q.setValue(u"SNAME", name);
    q.exec();
    return q.next() ? q.numberValue(0) : -1;
}

double TFolderListImport::createList(const QString &name, const QString &asWritten)
{
    TSequence counter(CounterOf(spec_.list), 0, 1, db_, false);
    const double code = counter.GetNextSeq().toDouble();
    SqlStatement q(db_);
    q.setSql("insert into " + spec_.hdrTable + " (" + spec_.key + ", iRegionCode, sName, sDesc) values (:code, 1, "
             ":sName, :sDesc)");
    q.setValue(u"code", code);
    q.setValue(u"sName", name);
    // Translation tables are described by their name, groups and pattern tables by the file name.
    q.setValue(u"sDesc", spec_.list == TReferenceList::TransTables ? name : asWritten);
    q.exec();
    return code;
}

void TFolderListImport::deleteList(double code)
{
    db_.inOwnTransaction([&] {
        for (const QString &table : {spec_.detTable, spec_.hdrTable}) {
            SqlStatement q(db_);
            q.setSql("delete from " + table + " where " + spec_.key + " = :code");
            q.setValue(u"code", code);
            q.exec();
        }
    });
}

void TFolderListImport::LoadfromFolder(const QString &folder, const QString &fileName, bool merge)
{
    QString asWritten;
    const QString name = FolderListName(fileName, &asWritten);
    const bool patterns = spec_.list == TReferenceList::PatternGroups;
    double code = findList(name);
    if (!merge && !patterns && code >= 0) {
        deleteList(code);
        code = -1;
    }
    if (code < 0)
        code = createList(name, asWritten);
    const QString path = QDir(folder).filePath(fileName);
    if (patterns) {
        TCsvListFile file(path, true);
        // Every file replaces its table's patterns.
        db_.inOwnTransaction([&] {
            SqlStatement q(db_);
            q.setSql("delete from Sys_Pattrn_Det where iPattrnCode =:iPattrnCode ");
            q.setValue(u"iPattrnCode", code);
            q.exec();
        });
        LoadPatternRows(db_, file, code, [this] { ++iRows; });
        return;
    }
    importItems(path, code);
}

void TFolderListImport::importItems(const QString &path, double code)
{
    TCsvListFile file(path, true);
    if (file.ColumnCount() < 2)
        return;
    // The values the list holds are read once: a value it holds, or one an earlier row of the
    // file added, keeps its partner, without asking the database row by row.
    QSet<QString> held;
    SqlStatement existing(db_);
    existing.setSql("select " + spec_.valueField + " from " + spec_.detTable + " where " + spec_.key + " =:code");
    existing.setValue(u"code", code);
    existing.exec();
    while (existing.next())
        held.insert(existing.value(0).toString());
    SqlStatement insert(db_);
    insert.setSql("insert into " + spec_.detTable + " (" + spec_.key + ", " + spec_.valueField + ", "
                  + spec_.partnerField + ") values (:code, :a, :b)");
    insert.setValue(u"code", code);
    // The rows are written a batch at a time (see TRowBatches::Flush); each row's outcome is
    // decided when its batch is written.
    TRowBatches batches(db_);
    QString failure;
    const auto outcome = [this, &failure](std::exception_ptr error) {
        if (!error)
            return true;
        try {
            std::rethrow_exception(error);
        } catch (const EDbError &e) {
            // Where the database compares texts more loosely than the set (letter case on some
            // servers), its unique index says the list holds the value: the row is skipped too.
            if (db_.dialect().isUniqueViolation(e))
                return true;
            failure = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // The rows before stay; the rest of the file is abandoned.
        return false;
    };
    bool goOn = true;
    while (goOn && file.Next()) {
        const QString value = file.Value(0);
        // A blank first column is skipped; a value the list holds keeps its partner.
        if (value.trimmed().isEmpty() || held.contains(value))
            continue;
        held.insert(value);
        goOn = batches.Queue(
            [&insert, value, partner = file.Value(1)] {
                insert.setValue(u"a", value);
                insert.setValue(u"b", partner);
                insert.exec();
            },
            outcome);
        if (++iRows % 1000 == 0 && Progress)
            Progress(QFileInfo(path).fileName(), iRows);
    }
    if (goOn)
        goOn = batches.Flush();
    if (!goOn)
        throw EVxError(failure);
}

} // namespace vx::client
