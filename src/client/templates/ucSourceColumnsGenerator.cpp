/*
 * Builds lists of generated columns from a query result or from a plug-in's field definitions, and
 * stores such a list in the edit buffer's Imp_Src_Fld table. Both sources fill the same
 * TGeneratedColumn records, but just the result path makes names safe and unique and sets a
 * mapping and a test value; plug-in names pass through as parsed. Refusal judges a finished list
 * without touching the database, and Write calls it first, so a caller need not. Write then draws
 * the codes and does its deletes, renumbering and inserts in one transaction.
 */
#include "ucSourceColumnsGenerator.h"

#include "client/common/ucVisualLib.h"
#include "common/DLLInterface.h"
#include "common/ucDateRoutines.h"
#include "common/vxSqlDestinationDialect.h"
#include "common/vxSqlStatement.h"
#include "expr/ucExprTokenizer.h"
#include "platform/vxError.h"

#include <QSet>

namespace vx::client {

namespace {

// The instant the test values show: 2022-02-28 13:50:40.999.
TDateTime testInstant(bool date, bool time)
{
    // The half that is not asked for stays 0, so a pure date carries no time and a pure time no
    // day.
    TDateTime d = 0, t = 0;
    if (date)
        d = EncodeDate(2022, 2, 28);
    if (time)
        TryEncodeTime(13, 50, 40, 999, t);
    return d + t;
}

QString DuplicateRefusal(const QString &name)
{
    return QString("The column name %1 occurs more than once; give each column a name of its own.").arg(name);
}

} // namespace

QString TSourceColumnsGenerator::TestValue(TFieldType type, const QString &dateFmt, const QString &timeFmt)
{
    switch (type) {
    case ftDateTime: return FormatDateTimeText(dateFmt + ' ' + timeFmt, testInstant(true, true));
    case ftDate: return FormatDateTimeText(dateFmt, testInstant(true, false));
    case ftTime: return FormatDateTimeText(timeFmt, testInstant(false, true));
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftShortint: case ftAutoInc: case ftBCD:
        return QStringLiteral("1234567890");
    case ftFloat: case ftCurrency: case ftExtended:
        return QStringLiteral("1234567890.99");
    default:
        return QStringLiteral("ABCDE - FGHIJ - KLMNO - PQRST - UVWXYZ");
    }
}

// The steps build on each other: "2nd col" becomes "2ND COL", then "2ND_COL", then "_2ND_COL".
// Letters outside A to Z turn into "_" as well. The reserved-word test comes last because it must
// see the name as it will be stored. A blank name comes back empty, and FromResult skips those
// beforehand.
QString TSourceColumnsGenerator::RuleSafeName(const QString &resultName)
{
    QString name = resultName.trimmed().toUpper();
    for (QChar &c : name)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            c = u'_';
    if (!name.isEmpty() && name.front().isDigit())
        name.prepend(u'_');
    // A name the rules read as one of their words or as a value of their own ("in", "_date")
    // would never reach the column; one a destination database reserves ("order", "user",
    // "current_date", "xmin") would leave a CREATE TABLE script that cannot run, with a
    // generated name nobody can edit.
    if (IsReservedRuleName(name) || IsReservedOnAnyDestination(name))
        name.append(u'_');
    return name;
}

QList<TGeneratedColumn> TSourceColumnsGenerator::FromResult(const TQueryDataSet &result, const QString &sSrcDBType,
                                                            const QString &dateFmt, const QString &timeFmt,
                                                            bool integerFromPrecision)
{
    // The server looks a column up by its name before its mapping, so a generated name is never
    // another result column's name, and names that became one ("eol-server", "eol server") are
    // told apart by "_2", "_3", ...
    QSet<QString> taken;
    // All names are collected before the first one is generated, so that an early column cannot
    // take a name that belongs to a later one.
    for (int i = 0; i < result.FieldCount(); ++i)
        taken.insert(result.FieldDef(i).Name.toUpper());
    QSet<QString> given;
    QList<TGeneratedColumn> columns;
    for (int i = 0; i < result.FieldCount(); ++i) {
        const TFieldDef &f = result.FieldDef(i);
        if (f.Name.trimmed().isEmpty())
            continue;
        TGeneratedColumn c;
        c.map = f.Name.toUpper();
        const QString safe = RuleSafeName(f.Name);
        c.name = safe;
        // A name equal to its own mapping is the column's real name and is excused from the
        // `taken` test, though not from `given`. With "eol-server", "eol server" and "eol_server"
        // in the result, EOL_SERVER belongs to the third: the first becomes EOL_SERVER_2, the
        // second EOL_SERVER_3, and the third keeps its name. The suffix can push a name past
        // kMaxNameLength, which Refusal then reports.
        for (int n = 2; given.contains(c.name) || (c.name != c.map && taken.contains(c.name)); ++n)
            c.name = safe + u'_' + QString::number(n);
        given.insert(c.name);
        c.type = FieldTypeToTypeName(f.DataType, sSrcDBType, f.Size);
        if (c.type == "INTEGER") {
            c.len = f.Precision == 0 && !integerFromPrecision ? 10 : f.Precision;
            c.decimals = f.Scale;
        } else if (c.type == "FLOAT" || c.type == "CURRENCY") {
            c.len = f.Precision;
            c.decimals = f.Scale;
        } else {
            // Other types take the field's size as length, and their decimals stay 0.
            c.len = f.Size;
        }
        c.testValue = TestValue(f.DataType, dateFmt, timeFmt);
        columns.append(c);
    }
    return columns;
}

QList<TGeneratedColumn> TSourceColumnsGenerator::FromPlugInDefinitions(
    const QStringList &definitions, const std::function<void(const QString &, QString &, QString &, int &, int &)> &parse)
{
    QList<TGeneratedColumn> columns;
    for (const QString &definition : definitions) {
        // A list that ends with its separator splits into a last empty piece, which is no column.
        if (definition.trimmed().isEmpty())
            continue;
        TGeneratedColumn c;
        QString type;
        parse(definition, c.name, type, c.len, c.decimals);
        c.type = type.toUpper();
        columns.append(c);
    }
    return columns;
}

QList<TGeneratedColumn> TSourceColumnsGenerator::ReadPlugInColumns(const QString &pluginFile, bool inbound)
{
    TDLLInterface plugIn(pluginFile, inbound, 2000);
    plugIn.Open(QStringLiteral("Design-Mode"), 0);
    const QStringList definitions = plugIn.GetFieldsDef().split(u';');
    // The definitions are parsed right here, through the plug-in's own GetFieldDef, so this must
    // come before Close. The returned columns are plain values and outlive the plug-in object.
    const QList<TGeneratedColumn> columns = FromPlugInDefinitions(
        definitions, [&plugIn](const QString &source, QString &name, QString &type, int &length, int &scale) {
            plugIn.GetFieldDef(source, name, type, length, scale);
        });
    plugIn.Close();
    return columns;
}

// Returns the first fault found: the count, then column by column the name's length, its
// repetition and its mapping's repetition. Exactly 999 columns or 60 characters still pass.
QString TSourceColumnsGenerator::Refusal(const QList<TGeneratedColumn> &columns)
{
    if (columns.size() > kMaxColumns)
        return QString("The source has %1 columns; a sequence holds at most %2.").arg(columns.size()).arg(kMaxColumns);
    // The server finds a column by its name without regard to case: of two equal names the
    // last wins and the other column's values are lost without a word.
    // Generated names are made unique, so two result columns of one name are told by what they
    // read.
    QSet<QString> seen;
    QSet<QString> read;
    for (const TGeneratedColumn &c : columns) {
        if (c.name.size() > kMaxNameLength)
            return QString("The column name %1 is longer than %2 characters.").arg(c.name).arg(kMaxNameLength);
        const QString key = c.name.toUpper();
        if (seen.contains(key))
            return DuplicateRefusal(c.name);
        seen.insert(key);
        // Two result columns both called ID arrive as ID and ID_2, which the name test accepts,
        // but both read ID and are refused here. Plug-in columns have no mapping and are exempt.
        // Mappings are compared as they stand, which suits FromResult because it stores them in
        // upper case.
        if (!c.map.isEmpty() && read.contains(c.map))
            return DuplicateRefusal(c.map);
        read.insert(c.map);
    }
    return {};
}

// Checks that need no database come first; those against the kept virtual columns run inside the
// transaction but ahead of its first delete. A failure there changes no column, though the codes
// already drawn stay used up.
void TSourceColumnsGenerator::Write(DbConnection &db, const TSourceColumnKeys &keys,
                                    const QList<TGeneratedColumn> &columns, bool removeVirtual,
                                    const std::function<qint64()> &nextCode)
{
    const QString refusal = Refusal(columns);
    if (!refusal.isEmpty())
        throw EVxError(refusal);
    // Every statement below names the sequence by these three keys, so this is called again after
    // each setSql.
    const auto bindKeys = [&](SqlStatement &q) {
        q.setValue(u"iCfgCode", keys.iCfgCode);
        q.setValue(u"iMainCode", keys.iMainCode);
        q.setValue(u"iVerNum", keys.iVerNum);
    };
    // The codes are drawn before the transaction: the counter lives in the repository.
    QList<qint64> codes;
    for (int i = 0; i < columns.size(); ++i)
        codes << nextCode();
    db.inOwnTransaction([&] {
        // The kept virtual columns, in their present order, step aside (negative positions) so
        // that the generated ones can take 1, 2, ...; they follow them afterwards.
        QList<qint64> virtualCodes;
        // With removeVirtual the list of codes stays empty, and both placeVirtual calls further
        // down do nothing.
        if (!removeVirtual) {
            SqlStatement list(db);
            list.setSql("select iFldCode, sFldName from Imp_Src_Fld where iCfgCode = :iCfgCode and iMainCode = "
                        ":iMainCode and iVerNum = :iVerNum and iVertual <> 0 order by iFldPosInFile, iFldCode");
            bindKeys(list);
            list.exec();
            QStringList virtualNames;
            while (list.next()) {
                virtualCodes << qint64(list.numberValue(0));
                virtualNames << list.value(1).toString().trimmed();
            }
            list.close();
            // A kept virtual column shares the sequence's names.
            for (const TGeneratedColumn &c : columns)
                if (virtualNames.contains(c.name, Qt::CaseInsensitive))
                    throw EVxError(DuplicateRefusal(c.name));
            // Refusal counted the generated columns alone; 990 of them with 10 virtual ones make
            // 1000 and are refused here.
            if (columns.size() + virtualCodes.size() > kMaxColumns)
                throw EVxError(QString("The source has %1 columns with its virtual ones; a sequence holds at most %2.")
                                   .arg(columns.size() + virtualCodes.size())
                                   .arg(kMaxColumns));
        }
        SqlStatement q(db);
        // This has no condition on the column, so the source rules of kept virtual columns are
        // deleted too.
        q.setSql("Delete from Imp_Rules where iRuleType = 0 and iCfgCode = :iCfgCode\n"
                 "and iMainCode = :iMainCode and iVerNum = :iVerNum");
        bindKeys(q);
        q.exec();
        q.setSql(QString("Delete from Imp_Src_Fld where iCfgCode = :iCfgCode and iVerNum = :iVerNum\n"
                         " and iMainCode = :iMainCode")
                 + (removeVirtual ? QString() : QStringLiteral("\n and iVertual = 0")));
        bindKeys(q);
        q.exec();
        // A negative `first` parks the virtual columns at -1, -2, ...; otherwise they are numbered
        // upwards from it. With 3 generated and 2 virtual columns, the virtual ones go to -1 and
        // -2, the generated ones take 1 to 3, and the virtual ones end at 4 and 5.
        const auto placeVirtual = [&](int first) {
            for (int i = 0; i < virtualCodes.size(); ++i) {
                q.setSql("update Imp_Src_Fld set iFldPosInFile = :iFldPosInFile where iFldCode = :iFldCode and "
                         "iCfgCode = :iCfgCode and iMainCode = :iMainCode and iVerNum = :iVerNum");
                bindKeys(q);
                q.setValue(u"iFldPosInFile", first < 0 ? -(i + 1) : first + i);
                q.setValue(u"iFldCode", virtualCodes[i]);
                q.exec();
            }
        };
        placeVirtual(-1);
        for (int i = 0; i < columns.size(); ++i) {
            const TGeneratedColumn &c = columns[i];
            q.setSql("insert into Imp_Src_Fld (iFldCode, iCfgCode, iMainCode, iVerNum, sFldName, sFldMap, iVertual, "
                     "sFldType, iFldLen, iDecimals, iFldPosInFile, iFldStratPos, sFldDefValue) values (:iFldCode, "
                     ":iCfgCode, :iMainCode, :iVerNum, :sFldName, :sFldMap, 0, :sFldType, :iFldLen, :iDecimals, "
                     ":iFldPosInFile, 1, :sFldDefValue)");
            bindKeys(q);
            q.setValue(u"iFldCode", codes[i]);
            q.setValue(u"sFldName", c.name);
            // A column without a mapping, as plug-in columns are, is stored as reading the source
            // column of its own name.
            q.setValue(u"sFldMap", c.map.isEmpty() ? c.name : c.map);
            q.setValue(u"sFldType", c.type);
            q.setValue(u"iFldLen", c.len);
            q.setValue(u"iDecimals", c.decimals);
            q.setValue(u"iFldPosInFile", i + 1);
            // An empty test value is stored as null.
            q.setValue(u"sFldDefValue", c.testValue.isEmpty() ? QVariant() : QVariant(c.testValue));
            q.exec();
        }
        placeVirtual(int(columns.size()) + 1);
    });
}

} // namespace vx::client
