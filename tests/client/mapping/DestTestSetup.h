#pragma once
// The destination tables window's logic on a template window's session (SQLite or the PostgreSQL
// test server): the stored template opened for edit, its destination of a given kind, the first
// sequence and its first table current, the person's answers scripted. The repository serves as
// the destination database where a test needs one.
#include "SessionTestSetup.h"
#include "client/mapping/ucDestTables.h"
#include "client/shell/ucAdminRows.h"
#include "client/templates/ucColumnMapping.h"

#include <map>

namespace desttest {

using namespace sessiontest;
using vx::client::TDataSetState;
using vx::client::TDestTables;

class DestFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
        repo().exec("update Imp_Dest set sDBType = '" + kind() + "'");
        repo().exec("update Imp_Dest_Tbl set sMethod = 'Insert', sTblName = 'T' || iTblCode");
        repo().exec("update Imp_Dest_Fld set sFldName = 'C' || iFldCode, sFldType = 'STRING', iFldLen = 10, "
                    "iDecimals = 0, sFldMap = 'x', sFldDefValue = ''");
        repo().exec("delete from Imp_Rules");
        session = open(vx::client::mytEdit);
        session->qry_Imp_Cfg().First();
        session->OpenDestTblSrcFlds(false);
        window = std::make_unique<TDestTables>(*session);
        window->OpenRules();
    }
    void TearDown() override
    {
        window.reset();
        SessionFixture::TearDown();
    }
    virtual QString kind() const { return QStringLiteral("OLE DB"); }

    TQueryDataSet &tables() { return window->Tables(); }
    TQueryDataSet &fields() { return window->Columns(); }
    // Rows of a statement on the edit buffer, "|"-joined cells.
    QStringList inBuffer(const QString &sql)
    {
        TRowSet rows = Rows(session->EditBuffer(), sql);
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QStringList cells;
            for (int c = 0; c < rows.FieldNames().size(); ++c)
                cells << TRowSet::VariantText(rows.Value(c));
            out << cells.join('|');
        }
        return out;
    }
    void bufferExec(const QString &sql) { session->EditBuffer().exec(sql); }
    // Columns of the current table replaced by these names (STRING 10, rule = name), positions
    // 1, 2, ...
    void setColumns(const QStringList &names)
    {
        const qint64 tbl = tables().Integer("iTblCode");
        bufferExec(QString("delete from Imp_Dest_Fld where iTblCode = %1").arg(tbl));
        for (int k = 0; k < names.size(); ++k)
            bufferExec(QString("insert into Imp_Dest_Fld (iFldCode, iTblCode, iCfgCode, iMainCode, iVerNum, sFldName, "
                               "sFldType, iFldLen, iDecimals, iFldPosInFile, sFldIsMand, sFldMap, sAppend) values "
                               "(%1, %2, 501, 12, 2, '%3', 'STRING', 10, 0, %4, 'No', '%3', 'No')")
                           .arg(7000 + k)
                           .arg(tbl)
                           .arg(names[k])
                           .arg(k + 1));
        session->Mapping().OpenDestFlds();
    }

    std::unique_ptr<TDestTables> window;
};

} // namespace desttest
