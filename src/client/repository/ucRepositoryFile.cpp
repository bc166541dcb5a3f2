#include "client/repository/ucRepositoryFile.h"

#include "common/vxDbError.h"
#include "platform/vxError.h"
#include "setup/ucSchemaModel.h"
#include "setup/ucSchemaRenderer.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace vx::client {

namespace {

// The columns of each file table, in the order the file is created with. sFolderName (IMP_SRC,
// IMP_DEST_TBL) and sNotes (Imp_Main) are the optional ones that older files lack.
const QHash<QString, QStringList> &FileTableColumns()
{
    static const QHash<QString, QStringList> columns = {
        {"IMP_MAIN",
         {"iMainCode", "iVerNum", "iRegionCode", "iErrorSetCode", "iNextiImpCode", "iNextVerNum", "iDeleted",
          "iOrigVerNum", "iCustFld1", "iCustFld2", "iCustFld3", "iTempType", "iExeDirCode", "sName", "sDescription",
          "sCreatedBy", "sDataStkHldr", "sReviewers", "sApprovedBy", "sDocStatus", "sStatus", "sStatusChgBy",
          "sWhatIf", "sRulesTrgOn", "sCustFld1", "sCustFld2", "sCustFld3", "sSrcDest", "sEncoding", "sBeforeExe",
          "sBeforeExeConfig", "sNotes", "dtCreated", "dtApproved", "dtStatusdate", "dtCustFld1", "dtCustFld2",
          "dtCustFld3"}},
        {"IMP_SRC",
         {"iMainCode", "iVerNum", "iSrcDirCode", "iBkUpDirCode", "iDBConnTmOt", "iDBComTmOt", "iQryTmOt",
          "iClientMaxRec", "sDBType", "sDBConnStr", "sDBUserName", "sDBPassword", "sDBServer", "sDBSchema",
          "sBeforeProc", "sAfterProc", "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType",
          "sSrcFieldSep", "sSrcFieldHdr", "sSrcDateFmt", "sSrcTimeFmt", "sIsolationLevel", "sCursorLocation",
          "sCursorType", "sLockType", "sMarshalMethod", "sEncoding", "sEncoding_Info", "sFolderName"}},
        {"IMP_DEST",
         {"iMainCode", "iVerNum", "iCommitEvery", "iDestDirCode", "iDBConnTmOt", "iDBComTmOt", "iQryTmOt",
          "iClientMaxRec", "sDBType", "sDBConnStr", "sDBUserName", "sDBPassword", "sDBSchema", "sDBServer",
          "sBeforeProc", "sAfterProc", "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType",
          "sIsolationLevel", "sCursorLocation", "sCursorType", "sLockType", "sMarshalMethod", "sEncoding",
          "sEncoding_Info"}},
        {"XML_LIST", {"iMainCode", "iVerNum", "sXmlElement", "sXmlFile", "sXmlFields", "sXmlFieldsType", "sTableName"}},
        {"IMP_CFG",
         {"ICFGCODE", "IMAINCODE", "IVERNUM", "ICFGSEQ", "iTruncateAccTbl", "iSrcFileRecLen", "iFileSkipRecs",
          "iNumberBase", "iMinCounter", "iMaxCounter", "iCurrentCounter", "SDESCRIPTION", "SSRCBEFPROC", "SSRCAFTPROC",
          "SDESTBEFPROC", "SDESTAFTPROC", "SAFTLDRECSCPTS", "SSRCSQLQRY", "SSRCFILENAME", "sSrcKey1", "sSrcKey2",
          "sSrcKey3", "sSrcKey1Type", "sSrcKey2Type", "sSrcKey3Type", "sSrcAcceptedTbl", "sSrcFileMask",
          "sSrcFileFiller", "sSqlHeader", "sBfrScpts", "sAftScpts", "sSqlFooter", "sParamListName", "sParamListType",
          "sRecInd", "sRecTerm", "sIncFieldName", "sIncFieldType", "sIncFieldLastValue"}},
        {"IMP_SRC_FLD",
         {"iFldCode", "IMAINCODE", "IVERNUM", "ICFGCODE", "iFldLen", "iDecimals", "iFldPosInFile", "iFldStratPos",
          "iVertual", "sFldName", "sFldType", "sFldMap", "sFldDefValue", "sFldFiller"}},
        {"IMP_DEST_TBL",
         {"iTblCode", "iCfgCode", "iMainCode", "iVerNum", "iDestFileRecLen", "iDestDirCode", "iTblSeq", "sTblName",
          "sPurge", "sPrmyKey", "sKey2", "sKey3", "sMethod", "sLog", "sActionTrg", "sSqlFileName", "sDestFileType",
          "sDestDateFmt", "sDestTimeFmt", "sHeaderSep", "sBodySep", "sFooterSep", "sHeaderQt", "sBodyQt",
          "sFooterQt", "sFolderName"}},
        {"IMP_DEST_FLD",
         {"iFldCode", "iTblCode", "iMainCode", "iVerNum", "iCfgCode", "iFldLen", "iDecimals", "iFldPosInFile",
          "sFldName", "sFldType", "sFldIsMand", "sFldMap", "sAppend", "sFldDefValue", "sFldFiller"}},
        {"IMP_RULES",
         {"iRuleCode", "iCfgCode", "iFldCode", "iMainCode", "iVerNum", "iRuleType", "iErrorNum", "sRuleName",
          "sRulZiv"}},
        {"IMP_MAIN_PRL", {"IMAINCODE", "IVERNUM", "IMAINCODE_PRL", "IVERNUM_PRL"}},
        {"IMP_MAP", {"IMAINCODE", "IVERNUM", "IMAINCODE_NEW", "IVERNUM_NEW"}},
        {"IMP_MAP_2", {"IMAINCODE", "IVERNUM", "IMAINCODE_NEW", "IVERNUM_NEW"}},
    };
    return columns;
}

// The three tables that only link templates: four codes each, as an older file's client
// creates them on demand.
bool IsLinkTable(const QString &table)
{
    const QString t = table.toUpper();
    return t == u"IMP_MAIN_PRL" || t == u"IMP_MAP" || t == u"IMP_MAP_2";
}

QString LinkTableStatement(const QString &table)
{
    QStringList items;
    for (const QString &c : RepositoryFileColumns(table))
        items << c + " Numeric(19,0) not null";
    return "CREATE TABLE " + table + " (" + items.join(", ") + ")";
}

// The repository column a file column is typed like; the folder names are data-folder names.
std::pair<QString, QString> RepositoryColumnOf(const QString &table, const QString &column)
{
    if (column.compare(u"sFolderName", Qt::CaseInsensitive) == 0)
        return {"SYS_DIR", "SDIRNAME"};
    return {table, column};
}

QString TemplateTableStatement(const QString &table)
{
    const SqlDialect &sqlite = SqlDialect::forType(6);
    QStringList items;
    for (const QString &c : RepositoryFileColumns(table)) {
        const auto [repoTable, repoColumn] = RepositoryColumnOf(table, c);
        items << c + " " + setup::SchemaRenderer::columnType(sqlite, repoTable, repoColumn);
    }
    // The pair identifies a template in the file; the export refuses a second one before this
    // key would.
    if (table.compare(u"Imp_Main", Qt::CaseInsensitive) == 0)
        items << "primary key (iMainCode, iVerNum)";
    return "create table " + table + " (" + items.join(", ") + ")";
}

bool HasTable(DbConnection &db, const QString &table)
{
    SqlStatement q(db);
    q.setSql("select count(*) from sqlite_master where type = 'table' and lower(name) = lower(:name)");
    q.setValue(u"name", table);
    q.exec();
    return q.next() && q.numberValue(0) > 0;
}

// Opened, a file is in WAL mode like every SQLite database here, so that a list still being read
// does not hold off a writer on another connection. Left behind, it is in rollback-journal mode:
// a file handed on as one file must open where no write-ahead log can be made beside it (a
// read-only share), and a database of another program named by mistake keeps the usual journal.
// The switch fails while another connection has the file open; the last one to close makes it.
void UseRollbackJournal(DbConnection &db)
{
    db.tryGuarded([&] { db.exec("PRAGMA journal_mode=DELETE"); });
}

} // namespace

const QStringList &RepositoryFileColumns(const QString &table)
{
    const auto &all = FileTableColumns();
    const auto it = all.find(table.toUpper());
    if (it == all.end())
        throw EVxError("Unknown repository file table " + table);
    return *it;
}

void CreateRepositoryFile(const QString &path)
{
    if (QFileInfo::exists(path))
        throw EVxError(QStringLiteral("The file %1 exists already").arg(path));
    auto db = DbConnection::openSqliteFile(path, SqliteOpenMode::CreateIfMissing);
    db->inOwnTransaction([&] {
        for (const QString &table : kRepositoryFileTables)
            db->exec(IsLinkTable(table) ? LinkTableStatement(table) : TemplateTableStatement(table));
    });
    UseRollbackJournal(*db);
}

// ---- opening --------------------------------------------------------------------------------

TRepositoryFile::TRepositoryFile(const QString &sDBFilePath) : path_(sDBFilePath)
{
    if (sDBFilePath.trimmed().isEmpty())
        throw EVxError("No repository file was given");
    // SQLite takes a zero-byte file for an empty database, and the open alone (WAL and back)
    // would write one into it: a file chosen by mistake is refused untouched.
    const QFileInfo info(sDBFilePath);
    if (info.isFile() && info.size() == 0)
        throw EVxError(QStringLiteral("The file \"%1\" cannot be opened as a template repository: it is empty")
                           .arg(sDBFilePath));
    // ExistingOnly: a path typed wrong must give an error, not a new empty file.
    db_ = DbConnection::openSqliteFile(sDBFilePath, SqliteOpenMode::ExistingOnly);
    bool isRepositoryFile = false;
    try {
        isRepositoryFile = HasTable(*db_, "Imp_Main");
    } catch (const EDbError &e) {
        // SQLite reads the header only now: any other kind of file fails here.
        throw EDbError(QStringLiteral("The file \"%1\" cannot be opened as a template repository: %2")
                           .arg(sDBFilePath, e.message()),
                       QSqlError::ConnectionError, e.nativeCode());
    }
    if (!isRepositoryFile) {
        UseRollbackJournal(*db_);
        throw EVxError(QStringLiteral("The file \"%1\" is not a template repository: it has no table Imp_Main")
                           .arg(sDBFilePath));
    }
    const auto has = [](const QStringList &columns, const QString &name) {
        return columns.contains(name, Qt::CaseInsensitive);
    };
    bHasFolderName = has(fileColumns("IMP_SRC"), "sFolderName");
    bHasNotes = has(fileColumns("Imp_Main"), "sNotes");
    PrepareLinkTables();
}

TRepositoryFile::~TRepositoryFile()
{
    if (db_)
        UseRollbackJournal(*db_);
}

QStringList TRepositoryFile::fileColumns(const QString &table) const
{
    // The table name is one of the file's own, never outside text; PRAGMA takes no parameters.
    if (!kRepositoryFileTables.contains(table, Qt::CaseInsensitive))
        throw EVxError("Unknown repository file table " + table);
    SqlStatement q(*db_);
    q.setSql("PRAGMA table_info(" + table + ")");
    q.exec();
    QStringList names;
    while (q.next())
        names << q.value(QStringLiteral("name")).toString();
    return names;
}

void TRepositoryFile::PrepareLinkTables()
{
    const std::pair<const char *, bool *> tables[] = {
        {"IMP_MAIN_PRL", &bIMP_MAIN_PRL}, {"IMP_MAP", &bIMP_MAP}, {"IMP_MAP_2", &bIMP_MAP_2}};
    for (const auto &[name, flag] : tables) {
        const QString table = QString::fromLatin1(name);
        *flag = db_->tryGuarded([&] { db_->exec("Select Count(*) from " + table); });
        if (!*flag)
            *flag = db_->tryGuarded([&] { db_->exec(LinkTableStatement(table)); });
        // Each opening starts with empty maps. A map that cannot be emptied (a read-only file)
        // counts as absent, so that no link is restored from rows of an earlier opening.
        if (*flag && table != u"IMP_MAIN_PRL")
            *flag = db_->tryGuarded([&] { db_->exec("delete from " + table); });
    }
}

std::unique_ptr<SqlStatement> RunStatement(DbConnection &db, const QString &sql, const TRowValues &params)
{
    auto q = std::make_unique<SqlStatement>(db);
    q->setSql(sql);
    for (const auto &[name, value] : params)
        q->setValue(name, value);
    q->exec();
    return q;
}

// ---- typed rows -----------------------------------------------------------------------------

TypedRowWriter::TypedRowWriter(DbConnection &target, const QString &table, const QStringList &columns)
    : q_(target), columns_(columns)
{
    QStringList params;
    for (const QString &c : columns) {
        params << ":" + c;
        Kind kind = Kind::Number;
        if (!IsLinkTable(table)) {
            const auto [repoTable, repoColumn] = RepositoryColumnOf(table, c);
            const setup::TableDef &def = setup::RepositorySchema::instance().table(repoTable);
            const auto it = std::find_if(def.columns.begin(), def.columns.end(), [&](const setup::ColumnDef &d) {
                return d.name.compare(repoColumn, Qt::CaseInsensitive) == 0;
            });
            if (it == def.columns.end())
                throw EVxError("Unknown column " + c + " of " + table);
            if (it->type.startsWith(u"datetime"))
                kind = Kind::DateTime;
            else if (!it->type.startsWith(u"numeric"))
                kind = Kind::Text;
        }
        kinds_.push_back(kind);
    }
    q_.setSql("insert into " + table + " (" + columns.join(',') + ") values (" + params.join(',') + ")");
}

void TypedRowWriter::insert(const SqlStatement &from, const TRowValues &set) { insertRow(&from, set); }

void TypedRowWriter::insertRow(const SqlStatement *from, const TRowValues &set)
{
    for (int i = 0; i < columns_.size(); ++i) {
        const auto given = std::find_if(set.begin(), set.end(), [&](const auto &v) {
            return v.first.compare(columns_[i], Qt::CaseInsensitive) == 0;
        });
        if (given != set.end())
            bind(i, given->second);
        else if (from)
            bindFrom(i, *from);
        else
            bind(i, QVariant());
    }
    q_.exec();
}

void TypedRowWriter::bindFrom(int column, const SqlStatement &from)
{
    const int source = from.columnIndex(columns_[column]);
    if (kinds_[size_t(column)] == Kind::DateTime) {
        const WallClock w = from.wallClockValue(source);
        bind(column, w.isNull() ? QVariant() : QVariant(QDateTime(w.date, w.time)));
        return;
    }
    bind(column, from.value(source));
}

void TypedRowWriter::bind(int column, const QVariant &value)
{
    const QString &name = columns_[column];
    switch (kinds_[size_t(column)]) {
    case Kind::Number: {
        const QString text = value.isNull() ? QString() : value.toString().trimmed();
        if (text.isEmpty()) {
            q_.setValue(name, qint64(0));
            return;
        }
        bool whole = false;
        const qint64 n = text.toLongLong(&whole);
        if (whole) {
            q_.setValue(name, n);
            return;
        }
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            throw EConvertError("'" + text + "' is not a valid number for " + name);
        if (d == std::trunc(d) && std::fabs(d) < 9.0e18)
            q_.setValue(name, qint64(d));
        else
            q_.setValue(name, d);
        return;
    }
    case Kind::Text: {
        // A null text would bind NULL: an empty one binds the empty text.
        const QString text = value.isNull() ? QString() : value.toString();
        q_.setValue(name, text.isNull() ? QStringLiteral("") : text);
        return;
    }
    case Kind::DateTime: {
        const QDateTime dt = value.isNull() ? kZeroDateTime : value.toDateTime();
        q_.setWallClock(name, WallClock{dt.date(), dt.time()});
        return;
    }
    }
}

} // namespace vx::client
