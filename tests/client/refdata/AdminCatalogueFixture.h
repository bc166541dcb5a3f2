#pragma once
// The administration catalogues on a client installation made by the set-up (SQLite or the
// PostgreSQL test server): the administrator logged on through the real rights library, with
// helpers that read the repository and the security log back.
#include "TemplateCommandsFixture.h"

namespace cattest {

using vx::DbConnection;
using vx::SqlStatement;
using vxtest::Backend;

class AdminCatalogueFixture : public shelltest::TemplateCommandsFixture {
protected:
    bool onPostgres() const { return GetParam() == Backend::Postgres; }

    QVariant scalar(const QString &sql) { return vxtest::scalar(*dm->dbMain, sql); }
    int count(const QString &from) { return scalar("select count(*) from " + from).toInt(); }

    // The texts of one column of a select, in the database's order.
    QStringList column(DbConnection &db, const QString &sql)
    {
        SqlStatement q(db);
        q.setSql(sql);
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QStringList actionLog() { return column(*dm->dbMain, "select sActionType || ': ' || sAction from Sys_Act_Log"); }
    QStringList securityLog()
    {
        auto sec = inst.sec.open();
        return column(*sec, "select action || ': ' || note from sec_log order by log_id");
    }

    // A template version's sequence, destination table and source/destination columns, written
    // straight into the repository.
    void addSequence(int cfgCode, int mainCode, int ver, int seq)
    {
        exec(QString("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq) values (%1, %2, %3, %4)")
                 .arg(cfgCode)
                 .arg(mainCode)
                 .arg(ver)
                 .arg(seq));
    }
    void addDestTable(int tblCode, int cfgCode, int mainCode, int ver, const QString &name, qint64 bulkCode = 0)
    {
        exec(QString("insert into Imp_Dest_Tbl (iTblCode, iCfgCode, iMainCode, iVerNum, sTblName, IDESTFILERECLEN) "
                     "values (%1, %2, %3, %4, '%5', %6)")
                 .arg(tblCode)
                 .arg(cfgCode)
                 .arg(mainCode)
                 .arg(ver)
                 .arg(name)
                 .arg(bulkCode));
    }
    void addColumn(bool source, int fldCode, int cfgCode, int mainCode, int ver, const QString &name,
                   const QString &rule, int tblCode = 0)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql(source ? "insert into Imp_Src_Fld (iFldCode, iCfgCode, iMainCode, iVerNum, sFldName, sFldMap) "
                          "values (:f, :c, :m, :v, :n, :r)"
                        : "insert into Imp_Dest_Fld (iFldCode, iTblCode, iCfgCode, iMainCode, iVerNum, sFldName, "
                          "sFldMap) values (:f, :t, :c, :m, :v, :n, :r)");
        q.setValue(u"f", fldCode);
        if (!source)
            q.setValue(u"t", tblCode);
        q.setValue(u"c", cfgCode);
        q.setValue(u"m", mainCode);
        q.setValue(u"v", ver);
        q.setValue(u"n", name);
        q.setValue(u"r", rule);
        q.exec();
    }
};

} // namespace cattest
