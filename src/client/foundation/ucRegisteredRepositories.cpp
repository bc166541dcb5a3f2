/*
 * Creates the registrations file, lists and edits its rows, and turns a registration into a
 * connection string or an open connection. The reader holds one file connection and one dataset
 * over it; the dataset's current row is what current, choose, removeCurrent and an editing save
 * work on, so open has to succeed first. That row is identified by its SQLite rowid, and a
 * completed insert, update or delete ends in reopen, which reads the list again and sets the
 * current row.
 */
#include "client/foundation/ucRegisteredRepositories.h"

#include "client/common/ucPrompter.h"
#include "common/ucConnector.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QFileInfo>

namespace vx::client {

namespace {

// Every column of the registration list. Only the first six are read and written; the others
// are kept for the list's hidden columns.
constexpr const char *kCreateImpSrc =
    "create table imp_src ("
    " sName varchar(256),"
    " sDBType integer,"
    " sDBServer varchar(100),"
    " sDBSchema varchar(256),"
    " sDBUserName varchar(30),"
    " sDBPassword varchar(256),"
    " sDBConnStr varchar(1024),"
    " sSrcDateFmt varchar(30),"
    " sSrcTimeFmt varchar(30),"
    " sIsolationLevel varchar(30),"
    " sCursorLocation varchar(30),"
    " sCursorType varchar(30),"
    " iDBConnTmOt integer,"
    " iDBComTmOt integer,"
    " iQryTmOt integer,"
    " iClientMaxRec integer,"
    " sLockType varchar(30),"
    " sMarshalMethod varchar(30),"
    " sEncoding varchar(100),"
    " sEncoding_Info varchar(256))";

// The list reads the row key beside the columns, so that an edit or delete reaches exactly the
// row shown even when two registrations share a name.
constexpr const char *kSelectRows = "select rowid as vx_rowkey, * from imp_src";

} // namespace

void CreateRepositoriesFile(const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        throw EVxError(QStringLiteral("The file %1 exists already").arg(fileName));
    auto db = DbConnection::openSqliteFile(fileName, SqliteOpenMode::CreateIfMissing);
    db->exec(QString::fromLatin1(kCreateImpSrc));
}

bool RegistrationHasServer(int dbType)
{
    // Code 0 is Oracle and 6 is SQLite. The range is not checked here: a code such as 9 gives true
    // and is refused only when the connection string is built.
    return dbType != 0 && dbType != 6;
}

bool RegistrationHasLogin(int dbType)
{
    return dbType != 6;
}

QString RegistrationConnection(const TRegistration &r)
{
    return RegistrationConnectString(r.sDBType, r.sDBServer, r.sDBSchema, r.sDBUserName, r.password);
}

std::unique_ptr<DbConnection> OpenRegistration(const TRegistration &r)
{
    const QString connect = RegistrationConnection(r);
    return std::make_unique<DbConnection>(r.sDBType, connect, GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
}

TRegisteredRepositories::~TRegisteredRepositories()
{
    close();
}

void TRegisteredRepositories::close()
{
    // The dataset was built on *file_, so it goes before the connection. count_ is left alone, as
    // it reports the last successful opening.
    rows_.reset();
    file_.reset();
}

bool TRegisteredRepositories::open(const QString &fileName)
{
    // Closing first means that a missing file leaves the reader closed instead of still showing
    // the former list.
    close();
    if (!QFileInfo::exists(fileName))
        return false;
    try {
        file_ = DbConnection::openSqliteFile(fileName, SqliteOpenMode::ExistingOnly);
        reopen(-1);
    } catch (const std::exception &e) {
        // reopen may fail when file_ is already open; closing both leaves isOpen false and no
        // half-opened list.
        close();
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    return isOpen();
}

void TRegisteredRepositories::reopen(qint64 rowKey)
{
    // The same dataset is read again, so that a grid showing it stays attached.
    if (!rows_)
        rows_ = std::make_unique<TQueryDataSet>(*file_);
    rows_->Close();
    rows_->SetSQL(QString::fromLatin1(kSelectRows));
    rows_->Open();
    // The rows are fetched before counting, because count_ bounds the search below and the row
    // chosen after a delete.
    rows_->FetchAll();
    count_ = rows_->RecordCount();
    rows_->First();
    if (rowKey < 0)
        return;
    // When no row carries the key, the loop ends without a move and the list stays on its first
    // row.
    for (int row = 0; row < count_; ++row) {
        if (rows_->RowValue(row, rows_->FieldIndex("vx_rowkey")).toLongLong() == rowKey) {
            rows_->MoveTo(row);
            break;
        }
    }
}

qint64 TRegisteredRepositories::currentKey() const
{
    // -1 means no current row: the list is closed or stands past its end. current then returns a
    // default-built registration, save without asNew raises, and removeCurrent does nothing.
    if (!isOpen() || rows_->Eof())
        return -1;
    return rows_->Value(QStringLiteral("vx_rowkey")).toLongLong();
}

TRegistration TRegisteredRepositories::current() const
{
    TRegistration r;
    if (currentKey() < 0)
        return r;
    r.sName = rows_->Text("sName");
    r.sDBType = int(rows_->Integer("sDBType"));
    r.sDBServer = rows_->Text("sDBServer");
    r.sDBSchema = rows_->Text("sDBSchema");
    r.sDBUserName = rows_->Text("sDBUserName");
    r.password = ReadStoredPassword(rows_->Value(QStringLiteral("sDBPassword")), TStoredPasswordKey::Configuration);
    return r;
}

TChosenRepository TRegisteredRepositories::choose() const
{
    const TRegistration r = current();
    TChosenRepository chosen;
    chosen.name = r.sName;
    chosen.dbType = r.sDBType;
    chosen.connectString = RegistrationConnection(r);
    return chosen;
}

void TRegisteredRepositories::save(const TRegistration &registration, bool asNew)
{
    if (!file_)
        throw EVxError(QStringLiteral("The registered repositories file is not open"));
    const qint64 key = asNew ? -1 : currentKey();
    if (!asNew && key < 0)
        throw EVxError(QStringLiteral("No registration is selected"));
    const bool login = RegistrationHasLogin(registration.sDBType);
    SqlStatement q(*file_);
    q.setSql(asNew ? QStringLiteral("insert into imp_src (sName, sDBType, sDBServer, sDBSchema, sDBUserName, sDBPassword) "
                                    "values (:sName, :sDBType, :sDBServer, :sDBSchema, :sDBUserName, :sDBPassword)")
                   : QStringLiteral("update imp_src set sName = :sName, sDBType = :sDBType, sDBServer = :sDBServer, "
                                    "sDBSchema = :sDBSchema, sDBUserName = :sDBUserName, sDBPassword = :sDBPassword "
                                    "where rowid = :vx_rowkey"));
    q.setValue(u"sName", registration.sName);
    q.setValue(u"sDBType", registration.sDBType);
    // The type being saved decides, not the stored one: changing a row to 6 empties server, user
    // and password, changing it to 0 empties only the server.
    q.setValue(u"sDBServer", RegistrationHasServer(registration.sDBType) ? registration.sDBServer : QString(""));
    q.setValue(u"sDBSchema", registration.sDBSchema);
    q.setValue(u"sDBUserName", login ? registration.sDBUserName : QString(""));
    // Sealed under this installation's key: the file is an SQLite file, whose columns are wide
    // enough for the sealed form.
    q.setValue(u"sDBPassword",
               login ? QString::fromLatin1(StoredPassword(SqlDialect::forType(6), registration.password,
                                                          TStoredPasswordKey::Configuration))
                     : QString(""));
    // Only the update statement has this parameter.
    if (!asNew)
        q.setValue(u"vx_rowkey", key);
    q.exec();
    qint64 written = key;
    if (asNew) {
        // SQLite keeps the last inserted rowid per connection, so this has to run on file_ and
        // before any other insert there.
        SqlStatement k(*file_);
        k.setSql(QStringLiteral("select last_insert_rowid()"));
        k.exec();
        written = k.next() ? k.value(0).toLongLong() : -1;
    }
    reopen(written);
}

void TRegisteredRepositories::removeCurrent()
{
    const qint64 key = currentKey();
    if (key < 0)
        return;
    SqlStatement q(*file_);
    q.setSql(QStringLiteral("delete from imp_src where rowid = :vx_rowkey"));
    q.setValue(u"vx_rowkey", key);
    q.exec();
    // Taken before reopen, which goes back to the first row. With row 4 and four rows left, min
    // gives 3, the last one; with none left no move is made.
    const int row = rows_->RecNo();
    reopen(-1);
    if (count_ > 0)
        rows_->MoveTo(std::min(row, count_ - 1));
}

} // namespace vx::client
