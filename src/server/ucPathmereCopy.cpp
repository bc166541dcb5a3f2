// Copies the exploration jobs listed in the template's job list file as new submitted jobs of
// the exploration product, each with its table list.
#include "server/ucEngineInternal.h"

#include "common/ucIniFile.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "server/dmMain.h"

#include <QFileInfo>

namespace vx::server {

// Reads how many jobs to copy, then takes sections JOB_1 up to JOB_n in turn. Each copy commits by
// itself, so an exception from one ends the loop but leaves the earlier copies in place. The false
// returned for a job that was not found is ignored, and the loop goes on.
void CopyPathmereJobs(TEngineJobContext &ctx)
{
    const QString path = platform::toLocalPath(TemplatePlugInConfigFile(ctx));
    Tuc_IniFile ini(path);
    // Without the file the count is 0 and nothing is copied.
    const int count = QFileInfo(path).isFile() ? ini.ReadInteger("MAIN", "JOB_COUNT", 0) : 0;
    for (int i = 1; i <= count; ++i) {
        const QString code = ini.ReadString("JOB_" + QString::number(i), "Job_Number", "0");
        // Text that is not a number converts to 0, which CopyPathmereJob turns down before it
        // touches the database.
        CopyPathmereJob(ctx, code.trimmed().toDouble());
    }
}

// Returns false when the code is 0 or has no row, true once the copy is committed; database errors
// leave as EVxError.
bool CopyPathmereJob(TEngineJobContext &ctx, double pi_iPthJobCode)
{
    if (pi_iPthJobCode == 0)
        return false;
    Tdm_Main &dm = *ctx.ldm_Main;
    DbConnection &conn = dm.Pathmere();
    const qint64 old = qint64(pi_iPthJobCode);
    bool began = false;
    try {
        SqlStatement job(conn);
        job.setSql("select * from PTH_JOBS_QUE where IPTHJOBCODE =:IPTHJOBCODE");
        job.setValue(u"IPTHJOBCODE", old);
        TRowSet jobRow;
        jobRow.Open(job);
        if (jobRow.IsEmpty())
            return false;
        // Drawn only after the old job was found, so an unknown code uses up no new job number.
        const qint64 newCode = qint64(dm.dbPathmere_get_sequence("PTH_PthJobCode"));
        const qint64 baseline = qint64(dm.dbPathmere_Get_Current_Sequence("Pth_BaseLineNo"));
        conn.beginTransaction();
        // Tells the handler that the transaction was begun here; an earlier failure must not roll
        // anything back.
        began = true;
        SqlStatement tables(conn);
        tables.setSql("select * from PTH_JOBSTABLES where IPTHJOBCODE =:IPTHJOBCODE");
        tables.setValue(u"IPTHJOBCODE", old);
        TRowSet tableRows;
        tableRows.Open(tables);
        // The table rows and the job row share one transaction, so a submitted job never becomes
        // permanent without its table list.
        for (tableRows.First(); !tableRows.Eof(); tableRows.Next()) {
            SqlStatement ins(conn);
            ins.setSql("insert into PTH_JOBSTABLES (IPTHJOBCODE,ITABLESCODE,ISOURCEDBCODE,SNAME) "
                       "values (:IPTHJOBCODE,:ITABLESCODE,:ISOURCEDBCODE,:SNAME)");
            ins.setValue(u"IPTHJOBCODE", newCode);
            ins.setValue(u"ITABLESCODE", tableRows.Value("ITABLESCODE"));
            ins.setValue(u"ISOURCEDBCODE", tableRows.Value("ISOURCEDBCODE"));
            ins.setValue(u"SNAME", tableRows.Value("SNAME"));
            ins.exec();
        }
        SqlStatement ins(conn);
        ins.setSql("insert into PTH_JOBS_QUE (iPthJobCode,iSourceDBCode,sStatus,sSubmitedBy,sProcSvr,iBaselineNo,"
                   "SDESCRIPTION,SRUNTYPE) values (:iPthJobCode,:iSourceDBCode,:sStatus,:sSubmitedBy,:sProcSvr,"
                   ":iBaselineNo,:SDESCRIPTION,:SRUNTYPE)");
        ins.setValue(u"iPthJobCode", newCode);
        ins.setValue(u"iSourceDBCode", jobRow.Value("iSourceDBCode"));
        ins.setValue(u"sStatus", QStringLiteral("Submitted"));
        ins.setValue(u"sSubmitedBy", QStringLiteral("Service"));
        ins.setValue(u"sProcSvr", jobRow.Value("sProcSvr"));
        ins.setValue(u"iBaselineNo", baseline);
        ins.setValue(u"SDESCRIPTION", jobRow.Value("SDESCRIPTION"));
        // Keeps the link to the copied job: a copy of job 4711 gets "Scheduled:4711".
        ins.setValue(u"SRUNTYPE", "Scheduled:" + QString::number(old));
        ins.exec();
        conn.commit();
        return true;
    } catch (const std::exception &e) {
        if (began && conn.inTransaction()) {
            // A failing rollback is swallowed so that the first error is the one reported.
            try {
                conn.rollback();
            } catch (...) {
            }
        }
        throw EVxError("[Copy Pathmere Jobs ]: " + ErrorText(e));
    }
}

} // namespace vx::server
