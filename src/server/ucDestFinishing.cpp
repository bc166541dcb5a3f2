// File destination finishing: the per-job tables that collect the rows of XML destination
// files and the files written from them, and bulk loading of text destination files.
#include "server/ucEngineInternal.h"

#include "common/ucDBRoutines.h"
#include "common/ucFieldTypes.h"
#include "common/ucTextRoutines.h"
#include "common/vxScriptNames.h"
#include "common/vxSqlDialect.h"
#include "common/xml_lib.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucApplication.h"

#include <QFile>
#include <QSaveFile>
#include "ucFileSteps.h"
#include <QRegularExpression>
#include <QTextStream>

namespace vx::server {

namespace {

bool isXml(const TbcImp_Dest_Tbl *t)
{
    return t->MyDestFileType == File_Type_XML_ADO_RS || t->MyDestFileType == File_Type_XML_RS;
}

QString xmlTableName(TEngineJobContext &ctx, const TbcImp_Dest_Tbl *t)
{
    const TRowSet &main = ctx.ldm_Main->qry_IMP_MAIN;
    return QString("xml%1_%2_%3_%4")
        .arg(t->iTblCode)
        .arg(main.Integer("iMainCode"))
        .arg(main.Integer("iVerNum"))
        .arg(qint64(ctx.iJobCode));
}

int columnFieldType(TQVFieldType t)
{
    switch (t) {
    case ftQVString: return ftString;
    case ftQVNumber:
    case ftQVFloat: return ftFloat;
    case ftQVDateTime:
    case ftQVDate:
    case ftQVTime: return ftDateTime;
    case ftQVInt: return ftInteger;
    case ftQVCurrency: return ftCurrency;
    case ftQVBytes: return ftBytes;
    // Any other kind holds text of any length.
    default: return ftMemo;
    }
}

// The data-access type an XML file gives a destination column's values. The collecting table
// keeps integers in a 15-digit numeric column, so they are written as 64-bit integers; a STRING
// column holds wide text.
int xmlValueType(TQVFieldType t)
{
    switch (t) {
    case ftQVInt: return ftLargeint;
    case ftQVDate: return ftDate;
    case ftQVTime: return ftTime;
    case ftQVDateTime: return ftDateTime;
    case ftQVString: return ftWideString;
    case ftQVNumber:
    case ftQVFloat:
    case ftQVCurrency:
    case ftQVBytes: return columnFieldType(t);
    default: return ftWideString;
    }
}

void dropTable(DbConnection &conn, const QString &name)
{
    conn.tryGuarded([&] { conn.exec("DROP TABLE " + name); });
}

// The bulk statement with both placeholders filled in one pass, so that a file name holding
// "_TABLE_NAME" stays as it is. The table name goes in as a checked name. The file name (which
// a file-name query may make from data) goes in as a literal: inside a literal the statement
// already opens there, with its quotes doubled; elsewhere as a quoted literal of its own.
// Whether position `at` of the statement lies inside a quoted literal. Comments ("--" to the end
// of the line, "/* */") are skipped: an apostrophe in them opens no literal.
bool insideLiteral(const QString &sql, qsizetype at)
{
    bool quoted = false;
    for (qsizetype i = 0; i < at; ++i) {
        const QChar c = sql[i];
        if (quoted) {
            quoted = c != u'\'';
        } else if (c == u'\'') {
            quoted = true;
        } else if (c == u'-' && i + 1 < at && sql[i + 1] == u'-') {
            i = sql.indexOf(u'\n', i);
            if (i < 0)
                return false;
        } else if (c == u'/' && i + 1 < at && sql[i + 1] == u'*') {
            i = sql.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                return false;
            ++i;
        }
    }
    return quoted;
}

QString fillBulkStatement(const QString &sql, const QString &file, const QString &table, const SqlDialect &dialect)
{
    static const QRegularExpression placeholder(QStringLiteral("_FILE_NAME|_TABLE_NAME"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString literal = dialect.quoteLiteral(file);
    QString out;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += sql.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        if (m.captured().compare(QLatin1String("_TABLE_NAME"), Qt::CaseInsensitive) == 0)
            out += table;
        else if (insideLiteral(sql, m.capturedStart()))
            out += literal.mid(1, literal.size() - 2);
        else
            out += literal;
    }
    return out + sql.mid(at);
}

void openXmlTable(TbcImp_Dest_Tbl *t, const QString &name)
{
    t->sXMLTblName = name;
    t->Set_Insert(name);
    t->SetFieldsType();
}

} // namespace

void CreateXmlExportTables(TEngineJobContext &ctx, bool pi_bFirstAftResume)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    for (TbcImp_Dest_Tbl *t : *ctx.lstDestTbl) {
        if (!isXml(t))
            continue;
        DbConnection &conn = dm.Destination();
        const QString name = xmlTableName(ctx, t);
        if (pi_bFirstAftResume) {
            openXmlTable(t, name);
            SqlStatement q(conn);
            t->bXMLTblCr = TableExists(q, name, conn.dialect());
        }
        if (t->bXMLTblCr)
            continue;
        // The table is named and its columns are the destination's, all unquoted: a name the
        // database would read otherwise (PostgreSQL cuts a long one short) fails the job by name.
        CheckScriptTableName(name, &conn.dialect());
        for (const auto &f : t->doaImp_Dest_Fld)
            CheckScriptColumnName(f->sFldName, &conn.dialect());
        openXmlTable(t, name);
        dropTable(conn, name);
        QStringList lines{"create table " + name + "("};
        bool first = true;
        for (const auto &f : t->doaImp_Dest_Fld) {
            lines << QString(first ? "" : ",") + f->sFldName + " "
                         + conn.dialect()
                               .columnType(columnFieldType(f->ftFldType),
                                           QString::number(f->iFldLen > 0 ? f->iFldLen : 255))
                               .trimmed();
            first = false;
        }
        lines << ")";
        if (!t->doaImp_Dest_Fld.empty())
            conn.exec(lines.join('\n'));
    }
}

void DropXmlExportTables(TEngineJobContext &ctx)
{
    for (TbcImp_Dest_Tbl *t : *ctx.lstDestTbl)
        if (isXml(t) && !t->sXMLTblName.isEmpty())
            dropTable(ctx.ldm_Main->Destination(), t->sXMLTblName);
}

void WriteXmlExportFiles(TEngineJobContext &ctx)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    for (TbcImp_Dest_Tbl *t : *ctx.lstDestTbl) {
        if (!isXml(t) || t->sXMLTblName.isEmpty())
            continue;
        t->Set_Filename(dm.qry_General(), ctx.fGlobalVars);
        DbConnection &conn = dm.Destination();
        SqlStatement count(conn);
        count.setSql("select count(*) from " + t->sXMLTblName);
        count.exec();
        t->iBodyRecCount = count.next() ? count.value(0).toInt() : 0;
        count.close();
        SqlStatement q(conn);
        q.setSql("select * from " + t->sXMLTblName);
        q.setForwardOnly(true);
        q.exec();
        // Written under a temporary name and renamed when whole: a job that fails on a value
        // leaves no partial or empty file under the file's name.
        QSaveFile file(t->sFileName);
        if (!file.open(QIODevice::WriteOnly))
            throw EInOutError("Cannot create file " + t->sFileName);
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        // The collecting table has one column per destination column, in the same order; the
        // driver's view of its types is not enough (SQLite reports date-times as text).
        QList<int> types;
        for (const auto &f : t->doaImp_Dest_Fld)
            types << xmlValueType(f->ftFldType);
        TXmlLib lib;
        if (t->populateType == myPt_XML_ADO_RS) {
            auto rs = TAdoRecordset::fromQuery(q, types);
            lib.ADORecordsetToXML(rs.get(), &out);
        } else {
            lib.GenMSXmlFromQuery(q, "XML_DOC", t->sTblName, t->sDestDateFmt, t->sDestTimeFmt, &out, types);
        }
        out.flush();
        if (file.error() != QFile::NoError || !FileStepCommit(file))
            throw EInOutError("Cannot write file " + t->sFileName);
    }
}

int BulkLoadFile(TEngineJobContext &ctx, const QString &pi_sFileName, const QString &pi_sTableName,
                 int pi_iBulkLoaderCode)
{
    if (pi_iBulkLoaderCode == 0)
        return 0;
    Tdm_Main &dm = *ctx.ldm_Main;
    if (!dm.Set_DestBulkLoader_DB(ctx.iJobCode, pi_iBulkLoaderCode))
        return 0;
    const TRowSet &bulk = dm.qry_IMP_DEST_BULK;
    QString file = pi_sFileName;
    if (!bulk.Text("sReplaceFrom1").isEmpty())
        file.replace(bulk.Text("sReplaceFrom1"), bulk.Text("sReplaceWith1"), Qt::CaseInsensitive);
    if (!bulk.Text("sReplaceFrom2").isEmpty())
        file.replace(bulk.Text("sReplaceFrom2"), bulk.Text("sReplaceWith2"), Qt::CaseInsensitive);
    try {
        CheckSqlIdentifier(pi_sTableName, "table");
        DbConnection &conn = dm.DestinationBulk();
        SqlStatement q(conn);
        q.setSql(fillBulkStatement(bulk.Text("sBulkSqlQry"), file, pi_sTableName, conn.dialect()));
        q.exec();
        const int rows = std::max(0, q.rowsAffected());
        ctx.uoApplication->Log_Msg(ctx.iJobCode, ("Bulk loading into table [" + pi_sTableName + "] passed: ( "
                                                  + QString::number(rows) + " row(s) affected )")
                                                     .left(1000));
        return rows;
    } catch (const std::exception &e) {
        ctx.uoApplication->Log_Msg(ctx.iJobCode, ("Bulk loading into table [" + pi_sTableName
                                                  + "] failed with error: " + ErrorText(e))
                                                     .left(1000));
        return 0;
    }
}

} // namespace vx::server
