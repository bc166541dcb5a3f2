// The statement of a delimited source as the client checks and previews it (the Source SQL
// window's road: the source opened from the template's rows, the statement as a design-time query
// runs it, with a row limit) and as a job of the processing server runs it: the same statements
// pass and fail on both, and a failure tells the same thing. SQLite and the PostgreSQL test server
// as repository and destination.
#include "ServerTestRepo.h"
#include "client/common/ucQueryDataSet.h"
#include "client/templates/ucSourceQuerySettings.h"
#include "client/templates/ucSourceSqlParams.h"
#include "client/templates/ucTemplateConnections.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vxtest;
using vx::client::TConnectionValues;
using vx::client::TQueryDataSet;
using vx::client::TSourceQuery;
using vx::client::TSourceQuerySettings;
using vx::client::TSourceSqlParams;
using vx::client::TTemplateConnections;

namespace {

constexpr qint64 Job = 810;

class SourceStatementTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        repo = std::make_unique<ServerRepo>(GetParam());
        data = repo->backend.tempFile("in folder");
        QDir().mkpath(data);
        for (const char *name : {"ubuntu.csv", "my file.csv"}) {
            QFile f(data + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ID,NAME\n1,Ann\n2,O'Hara\n3,Cy\n");
        }
        repo->addTemplate("OLE DB", repo->backend.connectString());
        repo->insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", data},
                                 {"sProcSvr", "SRCSQL"}});
        repo->exec("update IMP_SRC set sDBType='Delimited', iSrcDirCode=5, sSrcFieldHdr='Yes', sSrcFieldSep=',', "
                   "iClientMaxRec=100");
        repo->exec("create table TXT (ID varchar(10), NAME varchar(20))");
        repo->addDestTable(1, "TXT", "Insert", "ID");
        int code = 0;
        for (const char *c : {"ID", "NAME"}) {
            ++code;
            repo->insert("IMP_SRC_FLD", {{"iFldCode", 100 + code}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                         {"sFldName", c}, {"sFldType", "STRING"}, {"iFldPosInFile", code},
                                         {"iVertual", 0}});
            repo->addDestField(1, code, c, "STRING", c);
        }
    }

    // The sequence's one "B_" parameter of type STRING, or none.
    void setParameter(const QString &name, const QString &value)
    {
        vx::SqlStatement q(repo->dm->Main());
        q.setSql("update IMP_CFG set sParamListName = :n, sParamListType = :t");
        q.setValue(u"n", name.isEmpty() ? QString() : "B_" + name);
        q.setValue(u"t", name.isEmpty() ? QString() : "STRING");
        q.exec();
        paramValue = value;
    }

    // The client's verdict: the number of rows the preview shows, or the error it reports. The
    // parameter is bound as the Source SQL window binds the value typed in.
    QString clientVerdict(const QString &sql)
    {
        vx::SqlStatement q(repo->dm->Main());
        q.setSql("select * from IMP_SRC where iMainCode = 1");
        q.exec();
        vx::TRowSet src;
        src.Open(q);
        TConnectionValues values;
        values.sDBType = src.Text("sDBType");
        values.dirCode = src.Value("iSrcDirCode");
        values.sSrcFieldHdr = src.Text("sSrcFieldHdr");
        values.sSrcFieldSep = src.Text("sSrcFieldSep");
        auto source = TTemplateConnections::OpenTestConnection(values, repo->dm->Main(), {});
        if (!source.ok || !source.textFolder)
            return "no text folder: " + source.error;
        try {
            TQueryDataSet preview(source.textFolder->connection());
            preview.SetSQL(sql);
            vx::SqlStatement &st = preview.Statement();
            const vx::TRowSet cfg = sequenceRow();
            const auto params = TSourceSqlParams::SectionParams(cfg.Text("sParamListName"),
                                                                cfg.Text("sParamListType"), "B_");
            TSourceSqlParams::Bind(st, params, params.isEmpty() ? QStringList() : QStringList{paramValue},
                                   "dd/mm/yyyy", "hh:nn:ss", "Delimited");
            const TSourceQuerySettings settings = TSourceQuerySettings::FromRow(src, "", "", "");
            st.setSql(TSourceQuery::DesignText(source.textFolder->connection(), source.textFolder.get(), st.sql(),
                                               settings));
            preview.Open();
            return QString("%1 rows").arg(preview.TotalRecordCount());
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }

    // The job's verdict: the number of rows it wrote, or the error it logged.
    QString jobVerdict(const QString &sql)
    {
        repo->exec("delete from TXT");
        repo->exec("delete from Sys_Log");
        repo->exec(QString("delete from Sys_Jobs_Jnl where iJobCode=%1").arg(Job));
        repo->exec(QString("delete from Sys_Jobs_Que where iJobCode=%1").arg(Job));
        repo->exec(QString("delete from Sys_Cfg_Jnl where iJobCode=%1").arg(Job));
        repo->insert("Sys_Cfg_Jnl", {{"iJobCode", Job}, {"iCfgCode", 1}, {"iCurrentCounter", 0},
                                     {"sParamListValue", paramValue}});
        vx::SqlStatement q(repo->dm->Main());
        q.setSql("update IMP_CFG set sSrcSqlQry = :sql");
        q.setValue(u"sql", sql);
        q.exec();
        repo->insert("Sys_Jobs_Que", {{"iJobCode", Job}, {"iMainCode", 1}, {"iVerNum", 1}, {"sJobType", "Immediate"},
                                      {"sSubmitedBy", "T"}, {"sStatus", "In Progress"}, {"iLocked", 1},
                                      {"iJobType", 0}, {"iCallerJobCode", 0}, {"iJobRunSeq", 0}, {"iStage", 1}});
        repo->runEngineJob(Job, 1, 1, "SRCSQL");
        if (repo->rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(Job)) == QStringList{"Completed"})
            return QString("%1 rows").arg(repo->count("TXT"));
        return repo->rows("select sMsg from Sys_Log").join("\n");
    }

    // The client and the job agree on the statement: both read "n rows", or both report an
    // error that holds the verdict.
    void expectVerdict(const QString &sql, const QString &verdict)
    {
        const QString client = clientVerdict(sql);
        const QString job = jobVerdict(sql);
        if (verdict.endsWith(" rows")) {
            EXPECT_EQ(client, verdict);
            EXPECT_EQ(job, verdict);
        } else {
            EXPECT_TRUE(client.contains(verdict)) << client.toStdString();
            EXPECT_TRUE(job.contains(verdict)) << job.toStdString();
        }
    }

    vx::TRowSet sequenceRow()
    {
        vx::SqlStatement q(repo->dm->Main());
        q.setSql("select * from IMP_CFG where iCfgCode = 1");
        q.exec();
        vx::TRowSet row;
        row.Open(q);
        return row;
    }

    std::unique_ptr<ServerRepo> repo;
    QString data;
    QString paramValue;
};

} // namespace

TEST_P(SourceStatementTest, TheClientsCheckAgreesWithTheJob)
{
    const QString bareName = "is a file name, not a query; to read the file write: select * from ubuntu.csv";
    const QString missing = "Source file not found: missing.csv in the folder \"" + data + "\"";
    struct Case {
        const char *sql;
        QString verdict;  // "n rows", or a piece of the error both report
        const char *param = "";  // a "B_" parameter of type STRING, and its value
        const char *value = "";
    } cases[] = {
        {"ubuntu.csv", bareName},
        {"  ubuntu.csv ;\n", bareName},
        {"-- the day's file\nubuntu.csv", bareName},
        {"/* ubuntu.csv */ UBUNTU.CSV", "to read the file write: select * from UBUNTU.CSV"},
        {"[my file.csv]", "to read the file write: select * from [my file.csv]"},
        {"ubuntu#csv", "to read the file write: select * from ubuntu#csv"},
        {"select * from ubuntu.csv", "3 rows"},
        {"SELECT * FROM UBUNTU.CSV", "3 rows"},
        {"Select ID, NAME from ubuntu.csv", "3 rows"},
        {"select * from ubuntu.csv where NAME <> 'O''Hara'", "2 rows"},
        {"select * from [my file.csv]", "3 rows"},
        {"select * from ubuntu#csv;", "3 rows"},
        {"select * from \"ubuntu.csv\"", "no such table: ubuntu.csv"},
        {"select * from missing.csv", missing},
        {"\n\t -- don't read old.csv\n  select ID, NAME from ubuntu.csv", "3 rows"},
        {"/* it's ubuntu.csv, not old.csv */ select * from ubuntu.csv", "3 rows"},
        {"(select * from ubuntu.csv)", "syntax error"},
        {"ubuntu.csv u join [my file.csv] m on u.ID = m.ID", "syntax error"},
        {"select * from ubuntu.csv where NAME <> :WHO", "2 rows", "WHO", "Cy"},
        {"select * from @FILE", "3 rows", "@FILE", "ubuntu.csv"},
        {"select * from @FILE", missing, "@FILE", "missing.csv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        setParameter(c.param, c.value);
        expectVerdict(c.sql, c.verdict);
    }
}

// A text source reads its files from its folder: a file named by a path (absolute, relative,
// in the Windows form) is refused by name before the bridge sees it, wherever a table stands
// (FROM, JOIN, a list, a sub-query, parentheses, IN, after a table-valued function, the statement
// alone), for delimited and fixed-length sources alike. The files named exist, so the refusal is
// the path's alone; a "/" that divides, a path inside a text and a column or alias whose quoted
// name holds one are no file's name, and a qualified column named like a file's extension is a
// column: those statements run and give their values. A bare name of several dots is the whole
// file's name.
TEST_P(SourceStatementTest, AFileNamedByAPathIsRefusedByTheClientAndTheJobAlike)
{
    const QString elsewhere = repo->backend.tempFile("elsewhere");
    ASSERT_FALSE(elsewhere.contains(' ')) << "the unquoted rows need a path without blanks";
    const QByteArray rows = "ID,NAME\n1,Ann\n2,O'Hara\n3,Cy\n";
    const QByteArray fixed = "1  Ann       \r\n2  O'Hara    \r\n3  Cy        \r\n";
    // Columns named like a file's extension.
    const QByteArray orders = "ID,NAME,TOTAL,DAT,TXT\n1,Ann,10,2,1\n2,O'Hara,9,3,1\n3,Cy,8,4,1\n";
    const QByteArray schema = "[fixed.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCol1=ID Text Width 3\r\n"
                              "Col2=NAME Text Width 10\r\n";
    for (const QString &folder : {data, data + "/sub", elsewhere}) {
        QDir().mkpath(folder);
        for (const auto &[name, bytes] : {std::pair{"ubuntu.csv", rows}, {"my.data.csv", rows}, {"fixed.txt", fixed},
                                          {"Schema.ini", schema}, {"orders.csv", orders}}) {
            QFile f(folder + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    const auto byPath = [&](const QString &name) {
        return "The source statement names the file by a path (" + name + "); the files of a text source are read "
               "from its folder \"" + data + "\": name the file alone.";
    };
    const QString abs = elsewhere + "/ubuntu.csv";
    struct Case {
        const char *type;
        QString sql, verdict;  // "n rows", or the error both report
        QStringList written = {};  // what the job wrote ("ID|NAME", sorted), where it counts
    } cases[] = {
        {"Delimited", "select * from \"" + abs + "\"", byPath(abs)},
        {"Delimited", "select * from [" + abs + "]", byPath(abs)},
        {"Delimited", "select * from " + abs, byPath(abs)},
        {"Delimited", "SELECT ID, NAME FROM [" + abs + "];", byPath(abs)},
        {"Delimited", "select * from `sub/ubuntu.csv`", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from sub/ubuntu.csv", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from \"..\\ubuntu.csv\"", byPath("..\\ubuntu.csv")},
        {"Delimited", "select * from ..\\ubuntu.csv", byPath("..\\ubuntu.csv")},
        {"Delimited", "select * from [C:\\data\\ubuntu.csv]", byPath("C:\\data\\ubuntu.csv")},
        {"Delimited", "select * from C:\\data\\ubuntu.csv", byPath("C:\\data\\ubuntu.csv")},
        {"Delimited", "select u.ID, u.NAME from ubuntu.csv u join [sub/ubuntu.csv] m on u.ID = m.ID",
         byPath("sub/ubuntu.csv")},
        {"Delimited", "select u.ID, u.NAME from ubuntu.csv as u\nLEFT OUTER JOIN " + abs + " m on u.ID = m.ID",
         byPath(abs)},
        {"Delimited", "select u.ID, u.NAME from ubuntu.csv u, \"sub/ubuntu.csv\" m where u.ID = m.ID",
         byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from (select * from `" + abs + "`) t", byPath(abs)},
        {"Delimited", "select * from '" + abs + "'", byPath(abs)},
        {"Delimited", "[sub/ubuntu.csv]", byPath("sub/ubuntu.csv")},
        // Where the bridge's own reading finds a table: in parentheses, after a schema, after IN,
        // after a sub-query of a list.
        {"Delimited", "select * from (\"" + abs + "\")", byPath(abs)},
        {"Delimited", "select u.ID, u.NAME from ubuntu.csv u, (\"sub/ubuntu.csv\") m where u.ID = m.ID",
         byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from (select 1 as ID) s, [sub/ubuntu.csv] m", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from \"main\".\"sub/ubuntu.csv\"", byPath("main.sub/ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID in \"..\\ubuntu.csv\"", byPath("..\\ubuntu.csv")},
        {"Delimited", " sub/ubuntu.csv;", byPath("sub/ubuntu.csv")},
        // Every other place a table stands: in parentheses, after IN, after a table-valued function
        // or a sub-query of a list, bare or quoted, with either separator or a drive.
        {"Delimited", "select * from (sub/ubuntu.csv)", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from ( " + abs + " ) t", byPath(abs)},
        {"Delimited", "select * from (C:/data/ubuntu.csv)", byPath("C:/data/ubuntu.csv")},
        {"Delimited", "select u.ID, u.NAME from ubuntu.csv u join (..\\ubuntu.csv) m on u.ID = m.ID",
         byPath("..\\ubuntu.csv")},
        {"Delimited", "select u.ID, u.NAME from ubuntu.csv u join ([sub/ubuntu.csv]) m on u.ID = m.ID",
         byPath("sub/ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID in C:\\data\\ubuntu.csv", byPath("C:\\data\\ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID in sub/ubuntu.csv", byPath("sub/ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID not in ../ubuntu.csv", byPath("../ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID in [c:\\data\\ubuntu.csv]", byPath("c:\\data\\ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID in `sub/ubuntu.csv`", byPath("sub/ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID in 'sub/ubuntu.csv'", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from json_each('[1]') j, sub/ubuntu.csv m", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from json_each('[1]') j, \"..\\ubuntu.csv\" m", byPath("..\\ubuntu.csv")},
        {"Delimited", "select * from (select 1 as ID) s, sub/ubuntu.csv m", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from (select 1 as ID) s, C:\\data\\ubuntu.csv", byPath("C:\\data\\ubuntu.csv")},
        {"Delimited", "select * from (select 1 as ID) s, `" + abs + "` m", byPath(abs)},
        {"Delimited", "with t as (select * from ubuntu.csv) select * from t, (..\\ubuntu.csv)", byPath("..\\ubuntu.csv")},
        // A path whose steps are quoted apart, or some of them.
        {"Delimited", "select ID, NAME from ubuntu.csv where ID in sub/\"ubuntu.csv\"", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from (\"sub\"/[ubuntu.csv])", byPath("sub/ubuntu.csv")},
        {"Delimited", "select * from (..\\`ubuntu.csv`) m", byPath("..\\ubuntu.csv")},
        {"Delimited", "select ID, NAME from ubuntu.csv where ID not in [sub]/ubuntu.csv", byPath("sub/ubuntu.csv")},
        // A bare name of several dots is the whole file's name.
        {"Delimited", "select * from my.data.csv", "3 rows"},
        {"Delimited", "select * from [my.data.csv]", "3 rows"},
        {"Delimited", "select * from my.other.csv", "Source file not found: my.other.csv in the folder"},
        {"Delimited", "select * from sub/my.data.csv", byPath("sub/my.data.csv")},
        {"Delimited", "select * from main.ubuntu.csv", "3 rows"},
        {"Delimited", "select ubuntu.csv.ID, NAME from ubuntu.csv", "3 rows"},
        // Division and texts that hold a path are no file's name.
        {"Delimited", "select ID, NAME from ubuntu.csv where ID/1 > 0 and NAME <> 'sub/ubuntu.csv' -- not ..\\x.csv",
         "3 rows"},
        {"Delimited", "select u.ID, u.NAME from ubuntu.csv u where u.ID/u.ID = 1 and u.ID / 1 > 0", "3 rows"},
        {"Delimited", "select ID, NAME from ubuntu.csv where \"ID\"/\"ID\" = 1 and [ID]/2 >= 0 and `ID`/[ID] = 1", "3 rows"},
        {"Delimited", "select ID, NAME from (select ID, NAME, ID/2 as [half/id] from ubuntu.csv) where ID in "
                      "(select ID from my.data.csv where ID/2 >= 0) and NAME not in ('C:\\data\\x.csv', '../x.csv')",
         "3 rows"},
        {"Delimited", "select [ID], NAME from [my file.csv] /* from /elsewhere/ubuntu.csv */", "3 rows"},
        {"Delimited", "select ID, NAME from ubuntu.csv where NAME is not distinct from 'sub/x' or NAME IS DISTINCT\nFROM 'a/b'",
         "3 rows"},
        // A qualified column named like a file's extension, divided by or alone, is a column.
        {"Delimited", "select o.TOTAL/o.DAT as ID, o.NAME from orders.csv o", "3 rows", {"2|Cy", "3|O'Hara", "5|Ann"}},
        {"Delimited", "select o.ID, o.NAME from orders.csv o where o.TOTAL/o.DAT >= 3 and o.TOTAL / o.TXT > 0",
         "2 rows", {"1|Ann", "2|O'Hara"}},
        {"Delimited", "select o.DAT as ID, o.NAME from orders.csv o order by o.TXT", "3 rows",
         {"2|Ann", "3|O'Hara", "4|Cy"}},
        // A quoted name holding a path where no table stands names a column or is a text.
        {"Delimited", "select ID, \"sub/ubuntu.csv\" as NAME from (select ID, NAME as \"sub/ubuntu.csv\" from ubuntu.csv)",
         "3 rows", {"1|Ann", "2|O'Hara", "3|Cy"}},
        {"Delimited", "select ID, [C:\\data\\x.csv] as NAME from (select ID, NAME as [C:\\data\\x.csv], NAME as `..\\ubuntu.csv` "
                      "from ubuntu.csv) where `..\\ubuntu.csv` <> 'Cy'",
         "2 rows", {"1|Ann", "2|O'Hara"}},
        {"Delimited", "select ID, NAME from ubuntu.csv where NAME <> \"sub/ubuntu.csv\" and ID/1 > 0", "3 rows",
         {"1|Ann", "2|O'Hara", "3|Cy"}},
        {"Fixed-Length", "select * from fixed.txt", "3 rows"},
        {"Fixed-Length", "select ID, \"../fixed.txt\" as NAME from (select ID, NAME as \"../fixed.txt\" from fixed.txt)",
         "3 rows"},
        {"Fixed-Length", "select * from [sub/fixed.txt]", byPath("sub/fixed.txt")},
        {"Fixed-Length", "select * from \"" + elsewhere + "/fixed.txt\"", byPath(elsewhere + "/fixed.txt")},
        {"Fixed-Length", "select * from ..\\fixed.txt", byPath("..\\fixed.txt")},
        {"Fixed-Length", "select * from (sub/fixed.txt)", byPath("sub/fixed.txt")},
        {"Fixed-Length", "select ID, NAME from fixed.txt where ID in ..\\fixed.txt", byPath("..\\fixed.txt")},
        {"Fixed-Length", "select ID, NAME from fixed.txt where ID in \"sub\"\\\"fixed.txt\"", byPath("sub\\fixed.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.type + QString(": ") + c.sql).toStdString());
        repo->exec(QString("update IMP_SRC set sDBType='%1'").arg(c.type));
        expectVerdict(c.sql, c.verdict);
        if (!c.written.isEmpty()) {
            QStringList written = repo->rows("select ID || '|' || NAME from TXT");
            written.sort();
            EXPECT_EQ(written, c.written);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceStatementTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
