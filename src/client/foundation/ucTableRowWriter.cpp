/*
 * Gives a dataset a WriteRow that turns each posted row into at most one statement on its table.
 * An empty list of old values marks an insert; otherwise old and new values are compared field by
 * field and the row is found by its old key.
 */
#include "ucTableRowWriter.h"

#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "setup/ucSchemaModel.h"

namespace vx::client {

namespace {

void WriteTableRow(TQueryDataSet &ds, const QString &table, const QStringList &keys, const QVariantList &before)
{
    SqlStatement q(ds.Connection());
    QStringList columns, changed;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const QString name = ds.FieldNames().at(i);
        // Column names go into the statement as text, so they pass CheckSqlIdentifier first; the
        // values are bound.
        CheckSqlIdentifier(name, QStringLiteral("column"));
        if (before.isEmpty()) {
            if (!ds.Value(i).isNull())
                columns << name;
        } else if (ds.Value(i) != before.value(i)) {
            changed << name;
        }
    }
    if (before.isEmpty()) {
        QStringList params;
        for (const QString &c : columns)
            params << ":" + c;
        q.setSql("insert into " + table + " (" + columns.join(',') + ") values (" + params.join(',') + ")");
        for (const QString &c : columns)
            q.setValue(c, ds.Value(c));
        q.exec();
        return;
    }
    // An update without a changed value would have an empty set list, so none is sent.
    if (changed.isEmpty())
        return;
    QStringList sets, where;
    for (const QString &c : changed)
        sets << c + " = :" + c;
    for (const QString &k : keys)
        where << k + " = :old_" + k;
    q.setSql("update " + table + " set " + sets.join(", ") + " where " + where.join(" and "));
    for (const QString &c : changed)
        q.setValue(c, ds.Value(c));
    // The old_ prefix keeps both values of an edited key apart: a key changed from 5 to 7 is set
    // to 7 where it equals 5.
    for (const QString &k : keys)
        q.setValue(QString("old_" + k), before.value(ds.FieldIndex(k)));
    q.exec();
    if (q.rowsAffected() != 1)
        throw EVxError("Record not found or changed by another user");
}

} // namespace

void BindTableRowWriter(TQueryDataSet &dataSet, const QString &table)
{
    const setup::TableDef &def = setup::RepositorySchema::instance().table(table);
    if (!def.primaryKey)
        throw EVxError("The table " + table + " has no primary key");
    const QStringList keys = def.primaryKey->columns;
    // Captures copies, since the closure outlives this call.
    dataSet.WriteRow = [table, keys](TQueryDataSet &ds, const QVariantList &before) {
        WriteTableRow(ds, table, keys, before);
    };
}

} // namespace vx::client
