#include "ucCreateTableScripts.h"
#include "ucConfigSession.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"

#include <cmath>

namespace vx::client {

namespace {

// A stored number as whole-number text: "12" for 12, 12.0 or "12.000"; empty for NULL; any
// other text as it stands.
QString WholeNumberText(const QVariant &value)
{
    const QString text = TRowSet::VariantText(value).trimmed();
    if (text.isEmpty())
        return text;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return text;
}

} // namespace

QString TransFldType(const QString &target, const QString &type, const QVariant &iFldLen, const QVariant &iDecimals)
{
    QString L = WholeNumberText(iFldLen);
    if (L == QLatin1String("0")) {
        if (type == QLatin1String("INTEGER"))
            L = QStringLiteral("6");
        else if (type == QLatin1String("AUTO_INC"))
            L = QStringLiteral("28");
        else if (type == QLatin1String("STRING"))
            L = QStringLiteral("10");
    }
    const QString D = WholeNumberText(iDecimals);
    const bool oracle = target == QLatin1String("Oracle");
    const bool sqlServer = target == QLatin1String("SQL Server") || target == QLatin1String("SQL Server Native");
    const bool db2 = target == QLatin1String("DB2");
    const QString numeric = " Numeric(" + L + ") ";
    const QString numericDec = " Numeric(" + L + "," + D + ") ";
    if (type == QLatin1String("INTEGER"))
        return db2 ? " DECIMAL(" + L + ") " : numeric;
    if (type == QLatin1String("DATE_TIME") || type == QLatin1String("DATE") || type == QLatin1String("TIME"))
        return oracle || db2 ? QStringLiteral(" Date ") : QStringLiteral(" datetime ");
    if (type == QLatin1String("FLOAT"))
        return db2 ? " DECIMAL(" + L + "," + D + ") " : numericDec;
    if (type == QLatin1String("STRING")) {
        if (oracle)
            return " Varchar2(" + L + ") ";
        if (sqlServer || db2)
            return " Varchar(" + L + ") ";
        return " Text(" + L + ") ";
    }
    if (type == QLatin1String("MEMO"))
        return oracle || db2 ? QStringLiteral(" CLOB ") : QStringLiteral(" Text ");
    if (type == QLatin1String("CURRENCY"))
        return numericDec;
    if (type == QLatin1String("AUTO_INC"))
        return numeric;
    if (type == QLatin1String("BLOB"))
        return oracle || db2 ? QStringLiteral(" BLOB ") : QStringLiteral(" varBinary(MAX) ");
    return {};
}

void CreateTableScripts(QStringList &lines, const QString &table, TQueryDataSet &rows, const QString &term,
                        const QString &target)
{
    lines.clear();
    // A failure while the lines are built leaves the lines built so far.
    try {
        lines << "CREATE TABLE " + table << QStringLiteral("(");
        rows.FetchAll();
        const int name = rows.FieldIndex(QStringLiteral("SFLDNAME"));
        const int type = rows.FieldIndex(QStringLiteral("sFldType"));
        const int len = rows.FieldIndex(QStringLiteral("iFldLen"));
        const int dec = rows.FieldIndex(QStringLiteral("iDecimals"));
        const int count = rows.RecordCount();
        for (int row = 0; row < count; ++row) {
            const QString typeText = TransFldType(target, TRowSet::VariantText(rows.RowValue(row, type)),
                                                  rows.RowValue(row, len), rows.RowValue(row, dec));
            QString line = "\t" + TRowSet::VariantText(rows.RowValue(row, name)) + "\t\t" + typeText;
            if (row < count - 1)
                line += QStringLiteral(", ");
            lines << line;
        }
        lines << ")" + term << QString();
    } catch (const std::exception &) {
    }
}

QString TCreateTableScripts::TableName(const QString &typed)
{
    QString name = typed;
    return name.replace(u' ', u'_');
}

QString TCreateTableScripts::Caption(const QString &tableName)
{
    return "Table \"" + tableName + "\" DDL Scripts";
}

bool TCreateTableScripts::HasSourceColumns()
{
    TQueryDataSet &src = session_.qry_Imp_Src_Fld();
    return src.Active() && !src.IsEmpty();
}

QStringList TCreateTableScripts::Lines(const QString &tableName)
{
    QStringList lines;
    CreateTableScripts(lines, TableName(tableName), session_.qry_Imp_Src_Fld(), QStringLiteral(";"),
                       session_.qry_IMP_DEST().Text(QStringLiteral("sDBType")));
    return lines;
}

QString TCreateTableScripts::CreateTableAsSource(const QString &pi_sTableName)
{
    if (!HasSourceColumns()) {
        DisplayErrorBox(QStringLiteral("Source columns are not available, please add source query! "));
        return {};
    }
    QString text;
    for (const QString &line : Lines(pi_sTableName))
        text += line + QStringLiteral("\r\n");
    return text;
}

void TCreateTableScripts::AddCreateTableLog(bool pi_bSouce, const QString &)
{
    const Tuc_Config &store = session_.uc_Config();
    session_.dm().InsertTemplateLog(pi_bSouce ? QStringLiteral("Create table in source DB")
                                              : QStringLiteral("Create table in destination DB"),
                                    double(store.iMainCode), double(store.iVerNum_Current));
}

} // namespace vx::client
