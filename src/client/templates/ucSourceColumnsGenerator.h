#pragma once
// Source columns generated for a processing sequence: from a query's result (its field types,
// sizes, precisions and scales) or from an inbound plug-in's field definitions, and written in
// place of the sequence's columns on the edit buffer. A generation that cannot be written whole
// changes nothing: what the columns table cannot hold (more than 999 columns, a name longer than
// 60 characters) is refused before anything is deleted, and the deletes and inserts are one
// transaction.
#include "client/common/ucQueryDataSet.h"
#include "common/vxDbConnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vx::client {

struct TSourceColumnKeys {
    qint64 iCfgCode = 0, iMainCode = 0, iVerNum = 0;
};

struct TGeneratedColumn {
    QString name;         // sFldName
    QString type;         // sFldType
    int len = 0;          // iFldLen
    int decimals = 0;     // iDecimals
    QString testValue;    // sFldDefValue; empty: not written
    QString map;          // sFldMap: the source's column the server reads; empty: the name
};

class TSourceColumnsGenerator {
public:
    static constexpr int kMaxColumns = 999;   // iFldPosInFile Numeric(3,0)
    static constexpr int kMaxNameLength = 60;  // sFldName nvarchar(60)

    // The name a result column is generated under: upper case, and every character the rule
    // language and a CREATE TABLE script cannot take as a plain name ("-", a blank, ".") made
    // "_", with "_" before a leading digit ("eol-server" becomes EOL_SERVER) and after a word or
    // value name of the rule language ("in" becomes IN_) or a name a destination database
    // reserves ("order" becomes ORDER_). The column's mapping keeps the result's own name, by
    // which the server reads it.
    static QString RuleSafeName(const QString &resultName);
    // The result's columns, in order, blank names left out. `integerFromPrecision` is the
    // Source SQL window's rule: an integer's length is its precision even when 0; the columns
    // window gives 10 then.
    static QList<TGeneratedColumn> FromResult(const TQueryDataSet &result, const QString &sSrcDBType,
                                              const QString &sSrcDateFmt, const QString &sSrcTimeFmt,
                                              bool integerFromPrecision = false);
    // The test value of a result column by its data type.
    static QString TestValue(TFieldType type, const QString &sSrcDateFmt, const QString &sSrcTimeFmt);
    // The plug-in's definitions ("NAME:TYPE[:LENGTH[:SCALE]]"), parsed by `parse` (the plug-in
    // interface's own parser); the type upper-cased, no test values.
    static QList<TGeneratedColumn> FromPlugInDefinitions(
        const QStringList &definitions,
        const std::function<void(const QString &, QString &, QString &, int &, int &)> &parse);
    // A plug-in's columns (inbound, or outbound for a destination): loaded, opened with
    // "Design-Mode" from record 0, its field definitions read and parsed, closed again. The
    // plug-in's errors pass to the caller.
    static QList<TGeneratedColumn> ReadPlugInColumns(const QString &pluginFile, bool inbound = true);
    // Why the columns cannot be written, or empty.
    static QString Refusal(const QList<TGeneratedColumn> &columns);

    // Replaces the sequence's columns and deletes all its source rules (iRuleType 0). Virtual
    // columns are kept unless `removeVirtual`, and numbered after the generated ones in their
    // present order; positions run 1, 2, ... without gaps. `nextCode` gives each new iFldCode.
    // Raises EVxError with the refusal, or the database's error, with nothing changed.
    static void Write(DbConnection &buffer, const TSourceColumnKeys &keys, const QList<TGeneratedColumn> &columns,
                      bool removeVirtual, const std::function<qint64()> &nextCode);
};

} // namespace vx::client
