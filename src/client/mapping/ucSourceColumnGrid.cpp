/*
 * Builds the query behind the rule editor's source-column list and saves an edited test value back
 * to the row it came from. The key columns the query selects are the ones the update's where
 * clause binds, so the two must change together.
 */
#include "ucSourceColumnGrid.h"

#include "client/common/ucQueryDataSet.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

QString SourceColumnGridSql(bool byName)
{
    return QStringLiteral("select SFLDNAME, SFLDTYPE, SFLDDEFVALUE, IFLDLEN, IDECIMALS, IFLDPOSINFILE, IVERTUAL, "
                          "IMAINCODE, IVERNUM, ICFGCODE, IFLDCODE from Imp_Src_Fld "
                          "where IMAINCODE = :IMAINCODE and IVERNUM = :IVERNUM and ICFGCODE = :ICFGCODE order by ")
        + (byName ? QStringLiteral("SFLDNAME") : QStringLiteral("IFLDPOSINFILE, SFLDNAME"));
}

void AttachTestValueWriter(TQueryDataSet &columns)
{
    columns.WriteRow = [](TQueryDataSet &ds, const QVariantList &) {
        SqlStatement q(ds.Connection());
        q.setSql(QStringLiteral("update Imp_Src_Fld set SFLDDEFVALUE = :SFLDDEFVALUE where IMAINCODE = :IMAINCODE "
                                "and IVERNUM = :IVERNUM and ICFGCODE = :ICFGCODE and IFLDCODE = :IFLDCODE"));
        // Fields and parameters share their names, so one loop binds them all; edits to the row's
        // other columns are not saved.
        for (const char *field : {"SFLDDEFVALUE", "IMAINCODE", "IVERNUM", "ICFGCODE", "IFLDCODE"})
            q.setValue(QString::fromLatin1(field), ds.Value(QString::fromLatin1(field)));
        q.exec();
    };
}

bool CurrentColumnIsVirtual(const TQueryDataSet &columns)
{
    return columns.Active() && !columns.Eof() && columns.Number(QStringLiteral("IVERTUAL")) != 0;
}

} // namespace vx::client
