#pragma once
// Template maintenance tests: the administrator logged on through the real rights library on a
// repository made by the set-up (SQLite or the PostgreSQL test server), with templates, their
// connections, sequences and business folders written straight into the repository.
#include "FolderTestRows.h"
#include "TemplateCommandsFixture.h"
#include "common/ucStoredValues.h"
#include "platform/vxAnsiCodec.h"

namespace maintest {

using vx::DbConnection;
using vx::SqlStatement;
using vxtest::Backend;

class MaintenanceFixture : public shelltest::TemplateCommandsFixture {
protected:
    // A connection row of a template (Imp_Src or Imp_Dest); the password stored as the
    // repository keeps new ones, or in the legacy scrambled form; NULL when `password` is null.
    void addConnection(int code, const QString &table, const QString &type, const QString &server,
                       const QString &user, const QString &password, const QString &schema, bool legacy = false)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("insert into " + table + " (iMainCode, iVerNum, sDBType, sDBServer, sDBUserName, sDBPassword, "
                 "sDBSchema) values (:c, 1, :t, :s, :u, :p, :d)");
        q.setValue(u"c", code);
        q.setValue(u"t", type);
        q.setValue(u"s", server);
        q.setValue(u"u", user);
        const vx::SqlDialect &dialect = legacy ? vx::SqlDialect::forType(1) : dm->dbMain->dialect();
        // Text columns keep the stored bytes as Windows-1252 text.
        q.setValue(u"p", password.isNull() ? QVariant()
                                           : QVariant(vx::platform::fromAnsi(vx::StoredPassword(
                                                 dialect, password, vx::TStoredPasswordKey::Password))));
        q.setValue(u"d", schema);
        q.exec();
    }

    void addSequence(int code, int cfgCode, int seq, const QString &header)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq, sSqlHeader) values (:g, :c, 1, :s, :h)");
        q.setValue(u"g", cfgCode);
        q.setValue(u"c", code);
        q.setValue(u"s", seq);
        q.setValue(u"h", header);
        q.exec();
    }

    void addShortcut(int folder, int code, int ver)
    {
        exec(QString("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (%1, %2, %3)")
                 .arg(folder)
                 .arg(code)
                 .arg(ver));
    }

    // `event` ("update" or "delete") of the row of that code in `table` fails with a database
    // error, on both backends.
    void failOn(const QString &event, const QString &table, int code)
    {
        if (dm->dbMain->dbType() == 6) {
            exec(QString("create trigger vx_fail before %1 on %2 when old.iMainCode = %3 "
                         "begin select raise(abort, 'injected failure'); end")
                     .arg(event, table)
                     .arg(code));
            return;
        }
        exec(QString("create function vx_fail() returns trigger language plpgsql as $$ begin if old.imaincode = %1 "
                     "then raise exception 'injected failure'; end if; return %2; end $$")
                 .arg(code)
                 .arg(event == "delete" ? "old" : "new"));
        exec(QString("create trigger vx_fail before %1 on %2 for each row execute function vx_fail()").arg(event, table));
    }

    int count(const QString &sql) { return int(row("select count(*) as n from " + sql).Integer("n")); }
    QString text(const QString &sql) { return row(sql).Text(row(sql).FieldNames().value(0)); }

    // The action types (and texts) of a log in writing order.
    QStringList actionLog(const QString &what = "sActionType")
    {
        vx::TRowSet rows = row("select " + what + " as v from Sys_Act_Log");
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.Text("v");
        return out;
    }
    QStringList templateLog(int code)
    {
        vx::TRowSet rows = row(QString("select sActionType from Sys_Temp_Act_Log where iMainCode = %1").arg(code));
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.Text("sActionType");
        return out;
    }
};

} // namespace maintest
