#pragma once
// The rule editor's tests: an installation with its data module (SQLite or the PostgreSQL test
// server) and small helpers that write template rows and reference lists into the repository.
#include "TemplateStoreTestSetup.h"

#include <map>

namespace maptest {

using vx::DbConnection;
using vx::SqlStatement;

// Inserts a row with the given columns only.
inline void Insert(DbConnection &db, const QString &table, const std::map<QString, QVariant> &values)
{
    QStringList columns, params;
    for (const auto &[name, value] : values) {
        columns << name;
        params << ":" + name;
    }
    SqlStatement q(db);
    q.setSql("insert into " + table + " (" + columns.join(",") + ") values (" + params.join(",") + ")");
    for (const auto &[name, value] : values)
        q.setValue(name, value);
    q.exec();
}

// A source column of a template sequence.
inline void InsertSourceColumn(DbConnection &db, qint64 main, qint64 ver, qint64 cfg, qint64 fld, const QString &name,
                               const QString &type, const QString &testValue, int position, const QString &rule = {},
                               bool isVirtual = false)
{
    Insert(db, "Imp_Src_Fld", {{"iFldCode", fld}, {"iCfgCode", cfg}, {"iMainCode", main}, {"iVerNum", ver},
                               {"sFldName", name}, {"sFldType", type}, {"iFldLen", 50}, {"iFldPosInFile", position},
                               {"sFldDefValue", testValue}, {"sFldMap", rule}, {"iVertual", isVirtual ? 1 : 0}});
}

inline void InsertRule(DbConnection &db, qint64 rule, qint64 main, qint64 ver, qint64 cfg, qint64 fld, int type,
                       const QString &name, const QString &expression)
{
    Insert(db, "Imp_Rules", {{"iRuleCode", rule}, {"iCfgCode", cfg}, {"iFldCode", fld}, {"iMainCode", main},
                             {"iVerNum", ver}, {"iRuleType", type}, {"sRuleName", name}, {"iErrorNum", 7},
                             {"sRulZiv", expression}});
}

class MappingFixture : public tstest::StoreFixture {};

} // namespace maptest
