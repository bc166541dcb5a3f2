/*
 * Checks the values of a template page by page and answers the first failure, so the order of the
 * tests decides which message the user sees. The three page checks work on typed values alone. The
 * two connection pages share connectionTests, which turns a database type into an ordered list of
 * required fields that the callers walk until one is blank. The sequence check instead reads the
 * stored rows through the connection it is given. Message texts come from the function handed to
 * the constructor.
 */
#include "ucTemplateValidators.h"

#include "client/foundation/dmMain.h"
#include "common/vxSqlStatement.h"

#include <QStringList>
#include <vector>

namespace vx::client {

namespace {

// Text made up of white space counts as missing, so a name of three blanks fails just like an
// empty one.
bool blank(const QString &s) { return s.trimmed().isEmpty(); }

// One test of a connection page: the value, the message number, its field name and the control.
struct TFieldTest {
    // Held by value, so a list of tests stays valid after connectionTests returns.
    QString value;
    int msg;
    QString field;
    QString control;
};

// The controls of one connection page.
struct TPageControls {
    QString type, server, schema, user, password, connStr, folder;
};

// The names are matched by position to the members of TPageControls: type, server, schema, user,
// password, connStr, folder. All are strings, so a swapped pair still compiles and sends the focus
// to the wrong box.
const TPageControls kSourceControls{"dbcmboSrcDBType", "dbeSrcDBServer", "cmbSrcSchema", "edtSrcUserName",
                                    "edSrcPassword", "dbmemoADOSrc", "dblSrcDir"};
const TPageControls kDestinationControls{"dbcmboDestDBType", "cmbDestDBServer", "cmbDestSchema", "edtDestUserName",
                                         "edtDestPassword", "dbmemoADODest", "dblDestDir"};

QString sqlText(const SqlStatement &q, const char *column) { return q.value(QString::fromLatin1(column)).toString(); }

} // namespace

TTemplateValidators::TTemplateValidators(TMessageCatalogue messages) : messages_(std::move(messages)) {}

TTemplateValidators TTemplateValidators::FromDataModule(Tdm_main &dm)
{
    // The lambda keeps a reference to dm, so the data module must outlive this validator and its
    // copies.
    return TTemplateValidators([&dm](int number, const QString &param) { return dm.Get_Message(number, param); });
}

QString TTemplateValidators::message(int number, const QString &param) const { return messages_(number, param); }

TCheckResult TTemplateValidators::ValidateDetailsPage(const TDetailsPageValues &page) const
{
    const TTemplatePage p = TTemplatePage::Details;
    if (blank(page.sName))
        return TCheckResult::Fail(p, "dbeTemplateName", message(11, "Template Name"));
    if (blank(page.validationRules))
        return TCheckResult::Fail(p, "dblBusinessRules", message(6, "Validation Rules"));
    if (blank(page.securityLevel))
        return TCheckResult::Fail(p, "cmbClass", message(6, "Security Level"));
    return TCheckResult::Pass();
}

namespace {

// The tests of a connection page by its type, in order; the first blank value fails.
std::vector<TFieldTest> connectionTests(const TConnectionPageValues &v, const TPageControls &c, bool source,
                                        bool accessFolderNeeded)
{
    // The type is compared with its exact spelling and letter case. Each field carries its own
    // message number, because the texts for 11 and 6 are separate catalogue entries.
    const QString &t = v.sDBType;
    const QString folderField = source ? QStringLiteral("Source Folder") : QStringLiteral("Destination Folder");
    const TFieldTest server{v.sDBServer, 11, "DB Server", c.server};
    const TFieldTest database{v.sDBSchema, 11, "Database", c.schema};
    const TFieldTest user{v.sDBUserName, 11, "User Name", c.user};
    const TFieldTest password{v.password, 11, "Password", c.password};
    const TFieldTest folder{v.folder, 6, folderField, c.folder};
    // The order in the braces is the order of reporting: with both database and password blank,
    // "Database" is the one named.
    if (t == "SQL Server" || t == "SQL Server Native")
        return {server, database, user, password};
    // Neither type is tested for a server here; "DB2" takes this branch as a source only.
    if (t == "Oracle" || (source && t == "DB2"))
        return {database, user, password};
    // The schema value and its box serve as the DSN for these types, so only the field name in the
    // message differs from the database test.
    if (t == "ODBC" || t == "BigQuery")
        return {{v.sDBSchema, 11, "DSN", c.schema}};
    if (t == "OLE DB")
        return {{v.sDBConnStr, 11, "Connection String", c.connStr}};
    // The same box holds the database file here. The folder is tested after it, and only when the
    // caller asks for it.
    if (t == "Microsoft Access") {
        std::vector<TFieldTest> tests{{v.sDBSchema, 11, "Database File", c.schema}};
        if (accessFolderNeeded)
            tests.push_back(folder);
        return tests;
    }
    static const QStringList folderSources = {"XML-ADO-RS", "XML-RS", "Delimited", "Fixed-Length",
                                              "Text", "Binary", "Plug-in"};
    // "Plug-in" needs a folder on both sides; the other types in the list need one only as a
    // source.
    if ((source && folderSources.contains(t)) || (!source && t == "Plug-in"))
        return {folder};
    // A type without a branch, such as a "File" destination, has no tests, so its page passes once
    // the type is filled in.
    return {};
}

} // namespace

TCheckResult TTemplateValidators::ValidateSourcePage(const TConnectionPageValues &page, double iSrc_Dir_Code) const
{
    const TTemplatePage p = TTemplatePage::Source;
    // This must come before connectionTests: a blank type matches no branch there, gives an empty
    // list and would pass.
    if (blank(page.sDBType))
        return TCheckResult::Fail(p, kSourceControls.type, message(6, "Source Type"));
    for (const TFieldTest &t : connectionTests(page, kSourceControls, true, iSrc_Dir_Code == -1))
        if (blank(t.value))
            return TCheckResult::Fail(p, t.control, message(t.msg, t.field));
    return TCheckResult::Pass();
}

TCheckResult TTemplateValidators::ValidateDestinationPage(const TConnectionPageValues &page) const
{
    const TTemplatePage p = TTemplatePage::Destination;
    if (blank(page.sDBType))
        return TCheckResult::Fail(p, kDestinationControls.type, message(6, "Destination Type"));
    // The last argument is fixed to true, so a "Microsoft Access" destination must name its
    // folder, whereas a source needs it only for folder code -1.
    for (const TFieldTest &t : connectionTests(page, kDestinationControls, false, true))
        if (blank(t.value))
            return TCheckResult::Fail(p, t.control, message(t.msg, t.field));
    return TCheckResult::Pass();
}

TCheckResult TTemplateValidators::ValidateSequencesPage(DbConnection &db, double iMainCode, double iVerNum,
                                                        const QString &destDBType) const
{
    const TTemplatePage p = TTemplatePage::DataMapping;
    const QString grid = QStringLiteral("dbgrpCfg");
    // The try block spans all the queries, so an exception in any sequence ends the whole check as
    // one failure on the grid.
    try {
        struct TSequence {
            QVariant cfgCode;
            QString seq, key1, key2, key3;
        };
        // The rows are copied out and the statement's scope is closed before the per-sequence
        // queries start on the same connection.
        std::vector<TSequence> sequences;
        {
            SqlStatement q(db);
            q.setSql("select iCfgCode, iCfgSeq, sSrcKey1, sSrcKey2, sSrcKey3 from Imp_Cfg "
                     "where iMainCode = :iMainCode and iVerNum = :iVerNum order by iCfgSeq");
            q.setValue(u"iMainCode", iMainCode);
            q.setValue(u"iVerNum", iVerNum);
            q.exec();
            while (q.next())
                sequences.push_back({q.value(0), TRowSet::VariantText(q.value(1)), sqlText(q, "sSrcKey1"),
                                     sqlText(q, "sSrcKey2"), sqlText(q, "sSrcKey3")});
        }
        if (sequences.empty())
            return TCheckResult::Fail(p, grid, message(21));

        // Pass an invalid QVariant as tbl when the SQL has no :iTblCode, as the source column
        // count does with {}; the parameter is then not bound. A query without a row counts as 0.
        const auto count = [&](const QString &sql, const QVariant &cfg, const QVariant &tbl) {
            SqlStatement q(db);
            q.setSql(sql);
            q.setValue(u"iMainCode", iMainCode);
            q.setValue(u"iVerNum", iVerNum);
            q.setValue(u"iCfgCode", cfg);
            if (tbl.isValid())
                q.setValue(u"iTblCode", tbl);
            q.exec();
            return q.next() ? q.numberValue(0) : 0.0;
        };
        // The leading blank lets the clause follow a table name directly. Every query that uses it
        // must bind all three codes.
        const QString byCfg = " where iMainCode = :iMainCode and iVerNum = :iVerNum and iCfgCode = :iCfgCode";
        const bool fileDestination = destDBType == "File";

        // Each sequence is checked completely before the next, in iCfgSeq order, so a missing
        // mapping in sequence 1 is reported before missing keys in sequence 2.
        for (const TSequence &s : sequences) {
            const QString seqPrefix = "Sequence #: " + s.seq + ", ";
            if (count("select count(*) from Imp_Src_Fld" + byCfg, s.cfgCode, {}) == 0)
                return TCheckResult::Fail(p, grid, seqPrefix + message(20));
            // One filled key out of three is enough, in any position.
            if (blank(s.key1) && blank(s.key2) && blank(s.key3))
                return TCheckResult::Fail(p, grid, seqPrefix + message(7));

            struct TTable {
                QVariant tblCode, dirCode;
                QString name, fileType, fileName;
            };
            std::vector<TTable> tables;
            {
                SqlStatement q(db);
                q.setSql("select iTblCode, sTblName, iDestDirCode, sDestFileType, sSqlFileName from Imp_Dest_Tbl"
                         + byCfg + " order by iTblSeq");
                q.setValue(u"iMainCode", iMainCode);
                q.setValue(u"iVerNum", iVerNum);
                q.setValue(u"iCfgCode", s.cfgCode);
                q.exec();
                // The select lists the name before the folder code while TTable holds the folder
                // code first, hence column 2 is read ahead of column 1.
                while (q.next())
                    tables.push_back({q.value(0), q.value(2), q.value(1).toString(), q.value(3).toString(),
                                      q.value(4).toString()});
            }
            if (tables.empty())
                return TCheckResult::Fail(p, grid, seqPrefix + message(21));
            const auto tablePrefix = [&](const TTable &t) {
                return "Sequence #: " + s.seq + ", Table Name: [" + t.name + "] ";
            };
            // Reaching a sequence puts its first table in front: only that one must have columns.
            const QString byTable = byCfg + " and iTblCode = :iTblCode";
            // The tables were read in iTblSeq order, so front() is the lowest. A later table
            // without columns passes, because its mapping query below returns no rows to test.
            if (count("select count(*) from Imp_Dest_Fld" + byTable, s.cfgCode, tables.front().tblCode) == 0)
                return TCheckResult::Fail(p, grid, tablePrefix(tables.front()) + message(22));

            for (const TTable &t : tables) {
                if (fileDestination) {
                    // No folder code and a code of 0 both mean that no folder was chosen.
                    if (blank(TRowSet::VariantText(t.dirCode)) || t.dirCode.toDouble() == 0)
                        return TCheckResult::Fail(p, grid, tablePrefix(t) + message(6, "Destination Folder"));
                    if (blank(t.fileType))
                        return TCheckResult::Fail(p, grid, tablePrefix(t) + message(6, "Destination File Type"));
                    if (blank(t.fileName))
                        return TCheckResult::Fail(p, grid, tablePrefix(t) + message(11, "File Name"));
                }
                SqlStatement q(db);
                // The sort order decides which of several unmapped columns is named: the one with
                // the lowest iFldPosInFile. Message 27 takes its name as the parameter.
                q.setSql("select sFldName, sFldMap from Imp_Dest_Fld" + byTable + " order by iFldPosInFile");
                q.setValue(u"iMainCode", iMainCode);
                q.setValue(u"iVerNum", iVerNum);
                q.setValue(u"iCfgCode", s.cfgCode);
                q.setValue(u"iTblCode", t.tblCode);
                q.exec();
                while (q.next())
                    if (blank(q.value(1).toString()))
                        return TCheckResult::Fail(p, grid, tablePrefix(t) + message(27, q.value(0).toString()));
            }
        }
        return TCheckResult::Pass();
    } catch (const std::exception &e) {
        return TCheckResult::Fail(p, grid, QString::fromUtf8(e.what()));
    }
}

} // namespace vx::client
