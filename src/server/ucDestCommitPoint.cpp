#include "server/ucDestCommitPoint.h"

#include "common/ucFieldTypes.h"
#include "common/vxSqlDialect.h"
#include "common/vxSqlStatement.h"
#include "server/dmMain.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vx::server {

const QString TDestCommitPoint::TableName = QStringLiteral("Sys_Commit_Point");

namespace {

QString tableCountsText(const std::vector<TTableCounts> &tables)
{
    QJsonArray rows;
    for (const TTableCounts &t : tables)
        rows.append(QJsonArray{t.name, t.inserted, t.updated, t.deleted, t.rejected});
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

std::vector<TTableCounts> tableCountsFrom(const QString &text)
{
    std::vector<TTableCounts> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        if (a.size() == 5)
            out.push_back({a[0].toString(), a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt()});
    }
    return out;
}

QString sequencesText(const std::vector<std::pair<QString, double>> &sequences)
{
    QJsonArray rows;
    for (const auto &s : sequences)
        rows.append(QJsonArray{s.first, s.second});
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

std::vector<std::pair<QString, double>> sequencesFrom(const QString &text)
{
    std::vector<std::pair<QString, double>> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        if (a.size() == 2)
            out.emplace_back(a[0].toString(), a[1].toDouble());
    }
    return out;
}

void bindPoint(SqlStatement &q, const TCommitPoint &p)
{
    BindResumeValues(q, p);
    q.setValue(u"iCfgCode", p.iCfgCode);
    q.setValue(u"sTblCounts", tableCountsText(p.tables));
    q.setValue(u"sSequences", sequencesText(p.sequences));
    q.setValue(u"sMinIncFieldValue", p.bIncBounds ? QVariant(p.sMinIncFieldValue.left(50)) : QVariant());
    q.setValue(u"sMaxIncFieldValue", p.bIncBounds ? QVariant(p.sMaxIncFieldValue.left(50)) : QVariant());
}

// The width of the columns that hold the table counts and the sequences.
constexpr int ListColumnWidth = 2000;

const char *const Columns = "iJobCode,iJobRunSeq,iCfgSeq,iCfgCode,iResumeSrcCnt,iSrcAccCnt,iSrcRejCnt,iDestAccCnt,"
                            "iDestRejCnt,sTblName,sKey1,sKey2,sKey3,sTblCounts,sSequences,sMinIncFieldValue,"
                            "sMaxIncFieldValue";

} // namespace

void BindResumeValues(SqlStatement &q, const TCommitPoint &p)
{
    q.setValue(u"iJobCode", p.iJobCode);
    q.setValue(u"iJobRunSeq", p.iJobRunSeq);
    q.setValue(u"iCfgSeq", p.iCfgSeq);
    q.setValue(u"iResumeSrcCnt", p.iResumeSrcCnt);
    q.setValue(u"iSrcAccCnt", p.iSrcAccCnt);
    q.setValue(u"iSrcRejCnt", p.iSrcRejCnt);
    q.setValue(u"iDestAccCnt", p.iDestAccCnt);
    q.setValue(u"iDestRejCnt", p.iDestRejCnt);
    q.setValue(u"sTblName", p.sTblName.left(100));
    q.setValue(u"sKey1", p.sKey1.left(50));
    q.setValue(u"sKey2", p.sKey2.left(50));
    q.setValue(u"sKey3", p.sKey3.left(50));
}

bool TDestCommitPoint::TableExists(DbConnection &dest)
{
    return vx::server::TableExists(dest, TableName);
}

void TDestCommitPoint::EnsureTable(DbConnection &dest)
{
    if (TableExists(dest))
        return;
    const SqlDialect &d = dest.dialect();
    const QString text50 = d.columnType(ftWideString, "50"), text100 = d.columnType(ftWideString, "100"),
                  text2000 = d.columnType(ftWideString, QString::number(ListColumnWidth));
    const QString number = " Numeric(19,0)";
    QStringList lines;
    lines << "create table " + TableName << "(" << "iJobCode" + number + " not null,"
          << "iJobRunSeq" + number + " not null,";
    for (const char *c : {"iCfgSeq", "iCfgCode", "iResumeSrcCnt", "iSrcAccCnt", "iSrcRejCnt", "iDestAccCnt",
                          "iDestRejCnt"})
        lines << QString::fromLatin1(c) + number + " null,";
    lines << "sTblName" + text100 + " null," << "sKey1" + text50 + " null," << "sKey2" + text50 + " null,"
          << "sKey3" + text50 + " null," << "sTblCounts" + text2000 + " null," << "sSequences" + text2000 + " null,"
          << "sMinIncFieldValue" + text50 + " null," << "sMaxIncFieldValue" + text50 + " null,"
          << "primary key (iJobCode, iJobRunSeq)" << ")";
    try {
        dest.inOwnTransaction([&] { dest.exec(lines.join('\n')); });
    } catch (const std::exception &) {
        // Two jobs into one destination may both find the table missing; the loser's error
        // means nothing once the table is there.
        if (!TableExists(dest))
            throw;
    }
}

bool TDestCommitPoint::Write(DbConnection &dest, const TCommitPoint &point)
{
    if (tableCountsText(point.tables).size() > ListColumnWidth
        || sequencesText(point.sequences).size() > ListColumnWidth)
        return false;
    SqlStatement u(dest);
    u.setSql("update " + TableName
             + " set iCfgSeq=:iCfgSeq, iCfgCode=:iCfgCode, iResumeSrcCnt=:iResumeSrcCnt, iSrcAccCnt=:iSrcAccCnt, "
               "iSrcRejCnt=:iSrcRejCnt, iDestAccCnt=:iDestAccCnt, iDestRejCnt=:iDestRejCnt, sTblName=:sTblName, "
               "sKey1=:sKey1, sKey2=:sKey2, sKey3=:sKey3, sTblCounts=:sTblCounts, sSequences=:sSequences, "
               "sMinIncFieldValue=:sMinIncFieldValue, sMaxIncFieldValue=:sMaxIncFieldValue\n"
               "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    bindPoint(u, point);
    u.exec();
    if (u.rowsAffected() > 0)
        return true;
    QStringList params;
    for (const QString &c : QString::fromLatin1(Columns).split(','))
        params << ":" + c;
    SqlStatement i(dest);
    i.setSql("insert into " + TableName + " (" + QString::fromLatin1(Columns) + ")\nvalues (" + params.join(',') + ")");
    bindPoint(i, point);
    i.exec();
    return true;
}

std::optional<TCommitPoint> TDestCommitPoint::Read(DbConnection &dest, qint64 jobCode, int runSeq)
{
    if (!TableExists(dest))
        return std::nullopt;
    SqlStatement q(dest);
    q.setSql("select " + QString::fromLatin1(Columns) + " from " + TableName
             + " where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    q.setValue(u"iJobCode", jobCode);
    q.setValue(u"iJobRunSeq", runSeq);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TCommitPoint p;
    p.iJobCode = jobCode;
    p.iJobRunSeq = runSeq;
    p.iCfgSeq = int(q.numberValue("iCfgSeq"));
    p.iCfgCode = int(q.numberValue("iCfgCode"));
    p.iResumeSrcCnt = int(q.numberValue("iResumeSrcCnt"));
    p.iSrcAccCnt = int(q.numberValue("iSrcAccCnt"));
    p.iSrcRejCnt = int(q.numberValue("iSrcRejCnt"));
    p.iDestAccCnt = int(q.numberValue("iDestAccCnt"));
    p.iDestRejCnt = int(q.numberValue("iDestRejCnt"));
    p.sTblName = q.value(QStringLiteral("sTblName")).toString();
    p.sKey1 = q.value(QStringLiteral("sKey1")).toString();
    p.sKey2 = q.value(QStringLiteral("sKey2")).toString();
    p.sKey3 = q.value(QStringLiteral("sKey3")).toString();
    p.tables = tableCountsFrom(q.value(QStringLiteral("sTblCounts")).toString());
    p.sequences = sequencesFrom(q.value(QStringLiteral("sSequences")).toString());
    const QVariant minV = q.value(QStringLiteral("sMinIncFieldValue")),
                   maxV = q.value(QStringLiteral("sMaxIncFieldValue"));
    p.bIncBounds = !minV.isNull() || !maxV.isNull();
    p.sMinIncFieldValue = minV.toString();
    p.sMaxIncFieldValue = maxV.toString();
    q.close();
    return p;
}

void TDestCommitPoint::Remove(DbConnection &dest, qint64 jobCode)
{
    if (!TableExists(dest))
        return;
    dest.inOwnTransaction([&] {
        SqlStatement q(dest);
        q.setSql("delete from " + TableName + " where iJobCode=:iJobCode");
        q.setValue(u"iJobCode", jobCode);
        q.exec();
    });
}

bool TDestCommitPoint::IsFurtherOn(const TCommitPoint &point, int cfgSeq, int resumeSrcCnt)
{
    if (point.iCfgSeq != cfgSeq)
        return point.iCfgSeq > cfgSeq;
    return point.iResumeSrcCnt > resumeSrcCnt;
}

} // namespace vx::server
