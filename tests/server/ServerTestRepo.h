/*
 * Gives server tests a freshly created repository and two ways to use it. After the add helpers
 * have stored a template, a test either calls buildTables and works on the objects step by step
 * with a JobRun, or hands the job to runEngineJob, which runs it on a separate thread and waits.
 * The helpers write fixed keys (template 1, version 1, sequence 1), and buildTables reads back
 * those same keys. Results are then read through scalar, count and rows on the repository's own
 * connection.
 */
#pragma once
// A repository for the server tests on SQLite or on the PostgreSQL fixture, with helpers that
// store a template version (destination, sequence, destination tables, columns and rules) and
// build the objects the engine thread builds for a sequence.
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "expr/ucUniCodeExpression.h"
#include "server/DataClasses.h"
#include "server/dmMain.h"
#include "server/ZREngineThd.h"
#include "server/ucApplication.h"
#include "setup/ucRepositoryCreator.h"

#include <DbTestBackends.h>
#include <QVariantMap>
#include <memory>

namespace vxtest {

using namespace vx;
using namespace vx::server;

class ServerRepo {
public:
    explicit ServerRepo(Backend kind) : backend(kind)
    {
        auto c = backend.open();
        setup::TRepositoryCreator(*c).create();
        // The data module opens connections of its own, so the schema in use here is noted and set
        // again on each of them by the hook below. On SQLite the name stays empty and the hook
        // does nothing.
        if (kind == Backend::Postgres) {
            SqlStatement q(*c);
            q.setSql("select current_schema()");
            q.exec();
            q.next();
            schema = q.value(0).toString();
        }
        // A local copy, so that the hook captures the text itself and not a pointer to this
        // object.
        const QString path = schema;
        dm = std::make_unique<Tdm_Main>(backend.dbType(), backend.connectString(), true, [path](DbConnection &conn) {
            if (!path.isEmpty())
                conn.exec("set search_path to " + path);
        });
    }

    void exec(const QString &sql) { dm->Main().exec(sql); }

    // The map keys serve as column and parameter names: iVerNum and sName give "(iVerNum,sName)
    // values (:iVerNum,:sName)". Both lists come from one loop, so their order agrees. Values are
    // bound, but table and column names go into the SQL as they are. Columns missing from the map
    // are left to the database.
    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList cols, params;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            params << ":" + it.key();
        }
        SqlStatement q(dm->Main());
        q.setSql("insert into " + table + " (" + cols.join(',') + ") values (" + params.join(',') + ")");
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setValue(it.key(), it.value());
        q.exec();
    }

    // No row gives an invalid QVariant, so a test can tell that from a row holding 0 or an empty
    // text.
    QVariant scalar(const QString &sql)
    {
        SqlStatement q(dm->Main());
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &table, const QString &where = QString())
    {
        return scalar("select count(*) from " + table + (where.isEmpty() ? QString() : " where " + where)).toInt();
    }
    // Rows of a select as "a|b|c" lines.
    QStringList rows(const QString &sql) { return rowsOf(dm->Main(), sql); }
    // Static and with its own connection argument, so it can also read a database other than the
    // repository. Cells are joined without escaping: a bar inside a value looks like a column
    // edge.
    static QStringList rowsOf(DbConnection &conn, const QString &sql)
    {
        SqlStatement q(conn);
        q.setSql(sql);
        q.exec();
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << TRowSet::VariantText(q.value(i));
            out << cells.join('|');
        }
        return out;
    }

    // One whole job on its own engine thread with its own data module, as the processing
    // server runs it.
    void runEngineJob(qint64 jobCode, double mainCode, double verNum, const QString &machine)
    {
        TEngineJob job;
        job.wsPath = backend.tempFile("app") + "/";
        job.iJobCode = jobCode;
        job.iMainCode = mainCode;
        job.iVerNum = verNum;
        const QString path = schema;
        // The engine gets a data module of its own and takes ownership of it; dm stays with the
        // test's thread.
        auto engineDm = std::make_unique<Tdm_Main>(backend.dbType(), backend.connectString(), false,
                                                   [path](DbConnection &c) {
                                                       if (!path.isEmpty())
                                                           c.exec("set search_path to " + path);
                                                   });
        ZREngineThd t(job, std::move(engineDm));
        t.SetMachineName(machine);
        t.SetLog(backend.dir().path(), "VerantixSvc");
        t.Start();
        // Waits for the end of the job, so the caller can check its results straight away and t is
        // not destroyed while the thread runs.
        t.WaitFor();
    }

    // Template 1 version 1 with one sequence (code 1) and a destination of the given type.
    void addTemplate(const QString &destType, const QString &destConn, const QString &stopOnError = "Yes",
                     const QString &whatIf = "No")
    {
        insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Daily load"}, {"sCreatedBy", "TEST"},
                            {"iErrorSetCode", 0}, {"sWhatIf", whatIf}, {"sRulesTrgOn", "1"}});
        insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "Plug-in"}});
        insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", destType}, {"sDBConnStr", destConn},
                            {"sStopDBErr", stopOnError}, {"sTransControl", "Yes"}, {"iCommitEvery", 100}});
        insert("IMP_CFG", {{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 1}});
    }
    // The table code is also its sequence number, so codes decide the order of the tables. Entries
    // in extra are inserted last and replace a default of the same name, for example another
    // iTblSeq.
    void addDestTable(int tblCode, const QString &name, const QString &method, const QString &key = QString(),
                      const QString &log = "Yes", const QVariantMap &extra = {})
    {
        QVariantMap v{{"iTblCode", tblCode}, {"iCfgCode", 1},       {"iMainCode", 1}, {"iVerNum", 1},
                      {"iTblSeq", tblCode},  {"sTblName", name},    {"sMethod", method},
                      {"sLog", log},         {"sPrmyKey", key}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            v.insert(it.key(), it.value());
        insert("IMP_DEST_TBL", v);
    }
    // The field code doubles as the position in the file, so number the fields in the order wanted
    // there.
    void addDestField(int tblCode, int fldCode, const QString &name, const QString &type, const QString &map,
                      const QString &defaultValue = QString())
    {
        insert("IMP_DEST_FLD", {{"iFldCode", fldCode}, {"iTblCode", tblCode}, {"iCfgCode", 1}, {"iMainCode", 1},
                                {"iVerNum", 1}, {"sFldName", name}, {"sFldType", type}, {"sFldMap", map},
                                {"iFldPosInFile", fldCode}, {"sFldDefValue", defaultValue}});
    }
    void addRule(int fldCode, int ruleCode, const QString &expression)
    {
        insert("IMP_RULES", {{"iRuleCode", ruleCode}, {"iCfgCode", 1}, {"iFldCode", fldCode}, {"iMainCode", 1},
                             {"iVerNum", 1}, {"iErrorNum", 1}, {"sRulZiv", expression}});
    }

    // What the engine thread builds for sequence 1 after opening the template.
    std::vector<std::unique_ptr<TbcImp_Dest_Tbl>> buildTables(double jobCode)
    {
        // Reads the stored template, so all add calls have to come first. The tables returned are
        // given raw pointers to cfgJnl, dm and srcFields and must not outlive this object.
        dm->Open_tables(1, 1);
        std::vector<std::unique_ptr<TbcImp_Dest_Tbl>> tables;
        for (dm->qry_Imp_Dest_Tbl.First(); !dm->qry_Imp_Dest_Tbl.Eof(); dm->qry_Imp_Dest_Tbl.Next()) {
            // Loads the fields of the table the outer loop stands on. It is needed on every pass,
            // and the field loop has no First() of its own but starts where this call leaves the
            // rowset.
            dm->RefreshDestFlds();
            auto t = std::make_unique<TbcImp_Dest_Tbl>(&cfgJnl, dm.get(), "Plug-in", "dd/mm/yyyy", "hh:nn:ss",
                                                       dm->sDestDBType, &srcFields, false, false);
            t->SetFieldsValues(dm->qry_Imp_Dest_Tbl);
            for (TRowSet &f = dm->qry_Imp_Dest_Fld; !f.Eof(); f.Next()) {
                auto fld = std::make_unique<TdcImp_Dest_Fld>();
                fld->SetFieldsValues(f);
                TRowSet rules = dm->OpenRules(1, fld->iFldCode, 1);
                for (; !rules.Eof(); rules.Next()) {
                    auto r = std::make_unique<TdcImpRules>();
                    r->SetFieldsValues(rules);
                    fld->doaImpRules.push_back(std::move(r));
                }
                // The rules are attached before this line because the move leaves fld empty.
                t->AddField(std::move(fld));
            }
            t->bStopOnDBError = dm->bStopOnDBError;
            t->bUseSQLParams = dm->bUseSQLParams;
            t->iJobCode = jobCode;
            t->iJobRunSeq = 1;
            // Called last, when the fields, flags and job numbers it may draw on are all set.
            t->Set_Method();
            tables.push_back(std::move(t));
        }
        return tables;
    }

    // Declared before dm and therefore destroyed after it, so the data module is gone before the
    // database behind it.
    DbBackend backend;
    QString schema;
    std::unique_ptr<Tdm_Main> dm;
    Tdc_Cfg_Jnl cfgJnl;
    TSrcFieldList srcFields;
};

// The objects of one job run: expression engine, check-point, key counters, run log and the
// application layer.
struct JobRun {
    explicit JobRun(Tdm_Main &dm, double jobCode = 100, bool runLog = false)
        : log(&dm, 1, 1, runLog),
          app(&expr, &resume, &dm, nullptr, &sequences, &log, 50000, 50)
    {
        // The job code and run number are held separately by several objects and have to agree.
        // buildTables also uses run 1 but takes its job code as an argument, so pass it the same
        // value as here.
        resume.iJobCode = jobCode;
        resume.iJobRunSeq = 1;
        app.iJobRunSeq = 1;
        app.sRulesTrgOn = "1";
        log.iJobCode = jobCode;
        log.SetJobRunSeq(1);
    }
    // Each value is handed over as text, so 5 becomes "5". The null flag goes separately because a
    // null value also turns into an empty text. Variables not named in the record are not touched.
    void set(const QVariantMap &record)
    {
        for (auto it = record.begin(); it != record.end(); ++it)
            expr.SetVariable(it.key(), it.value().toString(), ftWideString, it.value().isNull());
    }
    // The order of these members matters: app is given the addresses of the four before it, so it
    // has to be built last and destroyed first.
    TExpression expr;
    TdcJobResume resume;
    TSequenceList sequences;
    TdcJobLog log;
    TucApplication app;
};

} // namespace vxtest
