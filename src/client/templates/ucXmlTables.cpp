/*
 * Keeps the rows that tie an XML file, and for some sources one of its elements, to a staging
 * table, and builds or drops those tables. The constructor hooks into the list's post, so the
 * checks have to judge a row as that hook will store it. Building runs PrepareStaging, Stage and
 * FinishStaging in that order, and bXML_Created then lets the drop methods act. Rows of the list
 * are queried through the list's own connection, while folders and the SQL dialect come from the
 * data module's main connection.
 */
#include "ucXmlTables.h"

#include "client/foundation/dmMain.h"
#include "common/ucRepositoryTables.h"
#include "common/vxSqlDialect.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QDir>

namespace vx::client {

namespace {
// Stands in for a blank element both when a row is posted and when Check looks for a duplicate
// key; the two must use the same text.
const QString kNoElement = QStringLiteral("XMLElement");

// Removes the space character wherever it stands, so "My Table" becomes "MyTable"; tabs and other
// white space stay.
QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}
} // namespace

// The handler captures this and the datasets are held by reference. The datasets must outlive this
// object, and the list must not post once this object is gone.
TXmlTables::TXmlTables(Tdm_main &dm, TQueryDataSet &xmlList, TQueryDataSet &impMain, TQueryDataSet &impSrc)
    : dm_(dm), list_(xmlList), impMain_(impMain), impSrc_(impSrc)
{
    // The earlier handler is copied before BeforePost is overwritten, or it would be lost. It runs
    // second and so sees the codes and defaults already filled in.
    auto before = list_.BeforePost;
    list_.BeforePost = [this, before](TQueryDataSet &row) {
        BeforePost(row);
        if (before)
            before(row);
    };
}

bool TXmlTables::IsXmlSource(const QString &srcDBType)
{
    return srcDBType == QLatin1String("XML-ADO-RS") || srcDBType == QLatin1String("XML-RS");
}

void TXmlTables::BeforePost(TQueryDataSet &row)
{
    // Both codes are overwritten on each post, so a row cannot keep those of another template or
    // version.
    row.SetFieldValue(row.FieldIndex(QStringLiteral("iMainCode")), impMain_.Value(QStringLiteral("iMainCode")));
    row.SetFieldValue(row.FieldIndex(QStringLiteral("iVerNum")), impMain_.Value(QStringLiteral("iVerNum")));
    row.SetFieldValue(row.FieldIndex(QStringLiteral("sTableName")), withoutBlanks(row.Text(QStringLiteral("sTableName"))));
    if (row.Text(QStringLiteral("sXmlElement")).trimmed().isEmpty())
        row.SetFieldValue(row.FieldIndex(QStringLiteral("sXmlElement")), kNoElement);
}

QString TXmlTables::TableSuffix() const
{
    return QStringLiteral("_%1_%2").arg(impMain_.Integer(QStringLiteral("iMainCode"))).arg(impMain_.Integer(QStringLiteral("iVerNum")));
}

// Counts the file's rows whatever their element. A row still being typed is not in the table yet
// and does not count.
int TXmlTables::CountFileEntries(const QString &xmlFile) const
{
    SqlStatement q(list_.Connection());
    q.setSql(QStringLiteral("select * from Xml_List where IMAINCODE =:IMAINCODE and IVERNUM =:IVERNUM and sXmlFile =:sXmlFile "));
    q.setValue(u"IMAINCODE", impMain_.Value(QStringLiteral("iMainCode")));
    q.setValue(u"IVERNUM", impMain_.Value(QStringLiteral("iVerNum")));
    q.setValue(u"sXmlFile", xmlFile);
    q.exec();
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

QString TXmlTables::ProposedTableName(const QString &xmlFile) const
{
    return ProposedTableName(xmlFile, CountFileEntries(xmlFile), ElementAsked(), TableSuffix());
}

QString TXmlTables::ProposedTableName(const QString &xmlFile, int fileEntries, bool elementSource,
                                      const QString &suffix)
{
    // For "customers.xml" with one entry, an element source and the suffix "_12_3", the result is
    // "customers2_12_3". The lower bound of 0 matters for names under four characters: left() with
    // a negative length would return the whole name. The number is added after the cut to 20, so
    // it is not cut off.
    QString name = xmlFile.left(std::max<qsizetype>(0, xmlFile.size() - 4)).left(20);
    if (elementSource && fileEntries > 0)
        name += QString::number(fileEntries + 1);
    return name + suffix;
}

QString TXmlTables::SourceFolder() const
{
    const QVariant code = impSrc_.Value(QStringLiteral("iSrcDirCode"));
    if (code.isNull())
        return {};
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("select sClientPath from Sys_Dir where iDirCode = :iDirCode"));
    q.setValue(u"iDirCode", code);
    q.exec();
    if (!q.next())
        return {};
    QString folder = platform::toLocalPath(q.value(0).toString());
    // Elements joins folder and file name directly and relies on this slash.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QStringList TXmlTables::XmlFiles() const
{
    const QString folder = SourceFolder();
    // An empty path must stop here, since QDir would take it as the program's working directory
    // and list the files there.
    if (folder.isEmpty())
        return {};
    // A name filter follows the file system's letter case; the list wants every case.
    QStringList files;
    for (const QString &f : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (f.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            files << f;
    }
    return files;
}

QStringList TXmlTables::Elements(const QString &xmlFile) const
{
    QStringList elements;
    TXmlLib().GetNodesList(SourceFolder() + xmlFile, elements);
    return elements;
}

// Use this rather than calling Edit on the list directly: countOthers recognises the edited row by
// the file and element noted here, which must be read before the user changes them.
void TXmlTables::StartEdit()
{
    editedFile_ = list_.Text(QStringLiteral("sXmlFile"));
    editedElement_ = list_.Text(QStringLiteral("sXmlElement"));
    list_.Edit();
}

int TXmlTables::countOthers(const QList<std::pair<QString, QString>> &where) const
{
    QString sql = QStringLiteral("select sXmlFile, sXmlElement from Xml_List where IMAINCODE =:IMAINCODE and IVERNUM =:IVERNUM");
    // Each condition gets a parameter named after its index: "sXmlFile = %1" at index 0 becomes
    // "sXmlFile = :v0". The binding loop below must count the same way.
    for (int i = 0; i < where.size(); ++i)
        sql += QStringLiteral(" and ") + where[i].first.arg(QStringLiteral(":v%1").arg(i));
    SqlStatement q(list_.Connection());
    q.setSql(sql);
    q.setValue(u"IMAINCODE", impMain_.Value(QStringLiteral("iMainCode")));
    q.setValue(u"IVERNUM", impMain_.Value(QStringLiteral("iVerNum")));
    for (int i = 0; i < where.size(); ++i)
        q.setValue(QStringLiteral("v%1").arg(i), where[i].second);
    q.exec();
    int n = 0;
    while (q.next()) {
        // The table still holds the edited row under its old key until the post, so it would
        // otherwise clash with itself. While a row is being inserted, nothing is passed over.
        if (editingRow() && q.value(0).toString() == editedFile_ && q.value(1).toString() == editedElement_)
            continue;
        ++n;
    }
    return n;
}

QString TXmlTables::RefusedNameText(const QString &tableName)
{
    return QStringLiteral("\"%1\" is a table of the repository and cannot stage an XML file!").arg(tableName);
}

QString TXmlTables::InvalidNameText(const QString &tableName)
{
    return QStringLiteral("\"%1\" is not a valid table name: use letters, digits and \"_\" only!").arg(tableName);
}

// The tests run from the plain form of the name to the database's own rules, and the first refusal
// wins. The dot has its own test, so a qualified name such as "dbo.Orders" is refused however
// IsSqlIdentifier treats dots.
QString TXmlTables::StagingNameRefusal(const QString &tableName, const SqlDialect &dialect)
{
    // The staging routine refuses the whole list for one such name, so it is caught here.
    if (!IsSqlIdentifier(tableName) || tableName.contains(u'.'))
        return InvalidNameText(tableName);
    if (IsRepositoryTable(tableName))
        return RefusedNameText(tableName);
    // A job stages the table under the name and its code: the longest code counts.
    try {
        // This check reports by throwing; its message becomes the return value. Exceptions other
        // than EVxError pass on to the caller.
        TXmlLib::CheckStagingNameForEveryJob(tableName, dialect);
    } catch (const EVxError &e) {
        return e.message();
    }
    return {};
}

TXmlCheck TXmlTables::Check(bool elementVisible) const
{
    const QString file = list_.Text(QStringLiteral("sXmlFile"));
    // The post will strip the blanks, so the name is checked in the form it will be stored in. A
    // name of blanks alone thus counts as missing.
    const QString table = withoutBlanks(list_.Text(QStringLiteral("sTableName")));
    const QString element = list_.Text(QStringLiteral("sXmlElement"));
    if (file.trimmed().isEmpty())
        return {dm_.Get_Message(11, QStringLiteral("Xml File")), TXmlBox::XmlFile};
    if (table.isEmpty())
        return {dm_.Get_Message(11, QStringLiteral("DB Table Name")), TXmlBox::TableName};
    if (elementVisible && element.trimmed().isEmpty())
        return {dm_.Get_Message(11, QStringLiteral("Xml Element")), TXmlBox::XmlElement};
    if (const QString refusal = StagingNameRefusal(table, dm_.dbMain->dialect()); !refusal.isEmpty())
        return {refusal, TXmlBox::TableName};
    // Unquoted table names meet in the database whatever their letter case.
    if (countOthers({{QStringLiteral("upper(sTableName) = upper(%1)"), table}}) > 0)
        return {dm_.Get_Message(26), TXmlBox::TableName};
    // BeforePost will store the placeholder for a blank element, so the key is tested with it. A
    // second row of the same file without an element is therefore found as a duplicate.
    const QString keyElement = element.trimmed().isEmpty() ? kNoElement : element;
    if (countOthers({{QStringLiteral("sXmlFile = %1"), file}, {QStringLiteral("sXmlElement = %1"), keyElement}}) > 0)
        return {dm_.Get_Message(43, keyElement), TXmlBox::None};
    return {};
}

// Walks the list itself, so its cursor moves during the call; the bookmark puts it back, and the
// controls are switched on again only after that. Pass a null pointer for refused when the names
// passed over are of no interest.
QList<TXmlListEntry> TXmlTables::Entries(QStringList *refused) const
{
    QList<TXmlListEntry> entries;
    const TBookmark here = list_.GetBookmark();
    list_.DisableControls();
    for (list_.First(); !list_.Eof(); list_.Next()) {
        TXmlListEntry e{list_.Text(QStringLiteral("sTableName")), list_.Text(QStringLiteral("sXmlFile")),
                        list_.Text(QStringLiteral("sXmlElement"))};
        if (!StagingNameRefusal(e.sTableName, dm_.dbMain->dialect()).isEmpty()) {
            if (refused)
                *refused << e.sTableName;
            continue;
        }
        entries << e;
    }
    if (here >= 0)
        list_.GotoBookmark(here);
    list_.EnableControls();
    return entries;
}

namespace {
// Builds each refusal text anew, one line per name, so dialect must be the one Entries judged the
// names by; otherwise a text could come out empty.
[[noreturn]] void raiseRefused(const QStringList &refused, const SqlDialect &dialect)
{
    QStringList texts;
    for (const QString &name : refused)
        texts << TXmlTables::StagingNameRefusal(name, dialect);
    throw EVxError(texts.join(u'\n'));
}
} // namespace

TXmlTables::TStaging TXmlTables::PrepareStaging() const
{
    TStaging staging;
    staging.folder = SourceFolder();
    if (staging.folder.isEmpty())
        throw EVxError(dm_.Get_Message(10));
    staging.xmlType = impSrc_.Text(QStringLiteral("sDBType"));
    staging.entries = Entries(&staging.refused);
    return staging;
}

// Static, and fed by its arguments alone: it touches neither the list nor the data module, which
// is what allows it to run on another thread with its own connection.
void TXmlTables::Stage(const TStaging &staging, DbConnection &source)
{
    TXmlLib().Gen_xml_Tables(staging.folder, staging.entries, source, staging.xmlType, 0);
}

void TXmlTables::FinishStaging(const TStaging &staging)
{
    // Set before the refused rows are raised: the other tables exist by now and must be dropped
    // later even though this call ends in an exception.
    bXML_Created = true;
    if (!staging.refused.isEmpty())
        raiseRefused(staging.refused, dm_.dbMain->dialect());
}

// When preparing or staging throws, FinishStaging is not reached and bXML_Created keeps its former
// value.
void TXmlTables::BindXmlTables(DbConnection &source)
{
    const TStaging staging = PrepareStaging();
    Stage(staging, source);
    FinishStaging(staging);
}

void TXmlTables::DropXmlTables(DbConnection &source)
{
    if (!bXML_Created)
        return;
    // Entries applies the same name test as at building, so a row that carries the name of a
    // repository table does not get that table dropped.
    TXmlLib().Drop_xml_Tables(Entries(nullptr), source, 0);
}

QString TXmlTables::DeleteCurrent(DbConnection &source)
{
    // The key is copied first, because the list is closed and reopened below. The staging table
    // goes before the row: if dropping it throws, the row is still there.
    const QString table = list_.Text(QStringLiteral("sTableName"));
    const QString file = list_.Text(QStringLiteral("sXmlFile"));
    const QString element = list_.Text(QStringLiteral("sXmlElement"));
    QString refusal;
    if (bXML_Created) {
        refusal = StagingNameRefusal(table, dm_.dbMain->dialect());
        if (refusal.isEmpty())
            TXmlLib().Drop_xml_Table({table, file, element}, source, 0);
    }
    // Runs for a refused name too, so such a row can be removed from the list while the table it
    // names is left alone.
    SqlStatement q(list_.Connection());
    q.setSql(QStringLiteral("delete from Xml_List where iMainCode = :iMainCode and iVerNum = :iVerNum "
                            "and sXmlFile = :sXmlFile and sXmlElement = :sXmlElement"));
    q.setValue(u"iMainCode", impMain_.Value(QStringLiteral("iMainCode")));
    q.setValue(u"iVerNum", impMain_.Value(QStringLiteral("iVerNum")));
    q.setValue(u"sXmlFile", file);
    q.setValue(u"sXmlElement", element);
    q.exec();
    // The position must be read before Close. Positions count from 0: deleting the last of five
    // rows gives at = 4 with four rows left, so the cursor goes to 3. For an emptied list the
    // inner max turns -1 into 0.
    const int at = list_.RecNo();
    list_.Close();
    list_.Open();
    list_.MoveTo(std::min(at, std::max(0, list_.TotalRecordCount() - 1)));
    return refusal;
}

} // namespace vx::client
