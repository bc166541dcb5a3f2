/*
 * Turns the linked job rows of the queue and the journal into a sparse table of cell texts. Build
 * draws the visible main jobs of the queue with their members and serial followers, then finds
 * main jobs through leftover queue rows and draws those from the journal below. The sign of
 * iCallerJobCode carries the links: 0 for a main job, the negated caller code for a parallel
 * member, the caller code itself for a serial follower. placed_ is shared by the passes and
 * decides what is left over, so their order matters.
 */
#include "ucJobChartBuilder.h"

#include "client/foundation/ucRecordFilters.h"
#include "client/foundation/ucStringGridModel.h"
#include "common/ucRowSet.h"
#include "common/vxSqlStatement.h"

#include <QSet>

namespace vx::client {

namespace {

const QString kRecordType = QStringLiteral("DPT");

qint64 Code(const TRowSet &r, const QString &field = QStringLiteral("iJobCode"))
{
    // A missing or null field reads as 0, so in the journal climb a null caller counts as a main
    // job.
    return r.HasField(field) && !r.IsNull(field) ? r.Integer(field) : 0;
}

} // namespace

TJobChartOptions JobQueueChartOptions()
{
    TJobChartOptions o;
    o.iJobType = 0;
    o.membersFromJournal = true;
    o.skipPlacedMembers = false;
    o.closingNeedsSuccessor = true;
    o.bandCountsMainRow = true;
    o.doubleSpacedTitles = false;
    return o;
}

JobChartBuilder::JobChartBuilder(DbConnection &db, QString classLevel, QString caveats, TJobChartOptions options)
    : db_(db), classLevel_(std::move(classLevel)), caveats_(std::move(caveats)), options_(options)
{
}

QString JobChartBuilder::GetJobNumber(const QString &text)
{
    const int bracket = text.indexOf(u'[');
    return bracket < 0 ? QString() : text.left(bracket).trimmed();
}

bool JobChartBuilder::IsJobCell(const QString &text, qint64 *code)
{
    bool ok = false;
    const qint64 value = GetJobNumber(text).toLongLong(&ok);
    // The caller's variable is written only on success. A title such as "Serial [ 1 ]" yields
    // "Serial" and a connector yields an empty text, and neither converts.
    if (ok && code)
        *code = value;
    return ok;
}

QColor JobChartBuilder::GetJobColor(const QString &status)
{
    if (status == u"Error")
        return QColor(0xFF, 0x6C, 0x6C);
    if (status == u"In Progress")
        return QColor(0x5E, 0xFF, 0xAE);
    if (status == u"Completed")
        return QColor(0xD8, 0xD8, 0xB1);
    if (status == u"Waiting")
        return QColor(0xFF, 0xC1, 0x84);
    if (status == u"Suspended")
        return QColor(0xC0, 0xC0, 0xC0);
    return QColor(0xBC, 0xCC, 0xEB);
}

QString JobChartBuilder::JobCellText(const TRowSet &job)
{
    return QString::number(Code(job)) + " [ " + QString::number(Code(job, QStringLiteral("iMainCode"))) + " : "
        + QString::number(Code(job, QStringLiteral("iVerNum"))) + " ]";
}

void JobChartBuilder::writeTitles()
{
    put(0, 0, QStringLiteral("Main "));
    const QString gap = options_.doubleSpacedTitles ? QStringLiteral("  ") : QStringLiteral(" ");
    // The last column has no title.
    for (int col = 1; col <= options_.columns - 2; ++col) {
        // Columns alternate: 1 is Parallel 1, 2 is Serial 1, 3 is Parallel 2; with 202 columns the
        // last title is Serial 100 in column 200.
        if (col % 2 == 0)
            put(col, 0, "Serial" + gap + "[ " + QString::number(col / 2) + " ]");
        else
            put(col, 0, " Parallel" + (col == 1 ? QStringLiteral(" ") : gap) + "[ " + QString::number((col + 1) / 2) + " ]");
    }
}

void JobChartBuilder::place(qint64 code)
{
    placed_ << QString::number(code);
}

QString JobChartBuilder::filtered(const QString &sql) const
{
    return FillRecordFilters(sql, classLevel_, caveats_);
}

namespace {

// Both named parameters receive the same value, as the two halves of the member union need; the
// record type is bound only when the text asks for it.
TRowSet Rows(DbConnection &db, const QString &sql, const QString &param = QString(), const QVariant &value = {},
             const QString &param2 = QString())
{
    SqlStatement q(db);
    q.setSql(sql);
    if (!param.isEmpty())
        q.setValue(param, value);
    if (!param2.isEmpty())
        q.setValue(param2, value);
    if (sql.contains(QStringLiteral(":sRecord_Type")))
        q.setValue(u"sRecord_Type", kRecordType);
    TRowSet rows;
    rows.Open(q);
    return rows;
}

// callerTest picks the kind of job by the sign of its caller code. The #_ marks have to be
// replaced by filtered() before the text reaches Rows.
QString MainJobsSql(int jobType, const QString &callerTest)
{
    return "select A.*, B.sSrcDest,B.sName,B.INEXTIIMPCODE\nfrom Sys_Jobs_Que A, Imp_Main B\nwhere A.iJobType = "
        + QString::number(jobType)
        + "\nand B.iMainCode = A.iMainCode\nand B.iVerNum = A.iVerNum\nand B.sRecord_Type =:sRecord_Type\n"
          "and B.iclass_level <= #_iclass_level\nand B.icaveat_id in #_icaveat_id\nand A.iCallerJobCode "
        + callerTest + "\norder by A.iJobCode ASC";
}

// The lowest job code comes first and the callers never advance past the first row, so a chain has
// one follower per step. There are no #_ marks, so filtered() is not needed.
QString ChainSql(int jobType, const QString &table)
{
    return "select A.*, B.sSrcDest,B.sName,B.INEXTIIMPCODE\nfrom " + table + " A, Imp_Main B\nwhere A.iJobType = "
        + QString::number(jobType)
        + "\nand B.iMainCode = A.iMainCode\nand B.iVerNum = A.iVerNum\nand A.iCallerJobCode = :iCallerJobCode\n"
          "order by A.iJobCode ASC";
}

} // namespace

bool JobChartBuilder::HasWaitRows(qint64 mainCode)
{
    TRowSet r = Rows(db_, QStringLiteral("select count(*) as Rec_Cnt\nfrom Sys_Jobs_Que_Prl A\n"
                                         "where A.IMAINJOBCODE = :IMAINJOBCODE"),
                     QStringLiteral("IMAINJOBCODE"), mainCode);
    return !r.IsEmpty() && r.Integer(QStringLiteral("Rec_Cnt")) > 0;
}

// Draws a job at row X and its members two rows apart in the next column, and returns the group's
// band, from which the next group's row is worked out. For X = 3 and three drawn members, the job
// is in row 3, its status in row 2, and the members in rows 5, 7 and 9.
int JobChartBuilder::DrawNode(int X, int c, bool wait, const TRowSet &job)
{
    const qint64 code = Code(job);
    put(c, X, JobCellText(job));
    put(c, X - 1, job.Text(QStringLiteral("sStatus")));
    if (c > 0)
        put(c - 1, X, QStringLiteral("-"));
    place(code);
    // wait was read for the chain's main job and applies to its followers too. INEXTIIMPCODE comes
    // from the Imp_Main join; a job row without that field reads as 0 and, where a successor is
    // required, gets no bracket.
    const bool closing = wait && (!options_.closingNeedsSuccessor || Code(job, QStringLiteral("INEXTIIMPCODE")) > 0);

    QString sql = QStringLiteral("select A.iMainCode as iMainCode,A.iVerNum as iVerNum ,A.sStatus as sStatus,"
                                 "A.iJobCode as iJobCode\nfrom Sys_Jobs_Que A\nwhere A.iCallerJobCode = :iCallerJobCode");
    if (options_.membersFromJournal)
        sql += QStringLiteral("\nUnion All\nselect B.iMainCode as iMainCode,B.iVerNum as iVerNum ,B.sStatus as sStatus,"
                              "B.iJobCode as iJobCode\nfrom SYS_JOBS_JNL B\nwhere B.iCallerJobCode = :iCallerJobCode2");
    // Members hold the negated code of their caller: those of job 1207 are looked up with -1207.
    TRowSet members = Rows(db_, sql, QStringLiteral("iCallerJobCode"), -code,
                           options_.membersFromJournal ? QStringLiteral("iCallerJobCode2") : QString());
    const int count = members.RecordCount();
    int n = count;
    int r = X;
    int i = 0;
    for (members.First(); !members.Eof(); members.Next()) {
        ++i;
        const qint64 member = Code(members);
        // A skipped member takes no row and lowers n, so n ends as the number drawn.
        if (!options_.skipPlacedMembers || !placed(member)) {
            r += 2;
            put(c + 1, r, JobCellText(members));
            put(c + 1, r - 1, members.Text(QStringLiteral("sStatus")));
            place(member);
            // Appended, not put, because column c may already hold the closing bracket of the
            // group to its left: "-|" followed by "|-" gives "-||-".
            append(c, r - 1, QStringLiteral("|"));
            append(c, r, i < n ? QStringLiteral("|-") : QStringLiteral("|_"));
            if (closing) {
                append(c + 2, r - 1, QStringLiteral("+"));
                append(c + 2, r, i < n ? QStringLiteral("-|") : QStringLiteral("_|"));
            }
        } else {
            --n;
            // The connector closes at the last member drawn; before any member is drawn there is
            // none, and the job's own cells stay as they are.
            if (r > X) {
                append(c, r - 1, QStringLiteral("|"));
                append(c, r, QStringLiteral("|_"));
                if (closing) {
                    append(c + 2, r - 1, QStringLiteral("+"));
                    append(c + 2, r, QStringLiteral("_|"));
                }
            }
        }
    }
    // Three drawn members give 4 here and 3 below, so the next main job starts 12 or 10 rows
    // further down.
    if (options_.bandCountsMainRow)
        return count > 0 ? count + 1 : 0;
    return n;
}

TJobChartCells JobChartBuilder::Build()
{
    chart_ = TJobChartCells{};
    chart_.columnCount = options_.columns;
    // Codes left from an earlier build would make placed() end chains too early.
    placed_.clear();
    writeTitles();
    TRowSet count = Rows(db_, "select count(*) as Rec_Cnt\nfrom Sys_Jobs_Que A\nwhere A.iJobType = "
                                  + QString::number(options_.iJobType));
    chart_.rowCount = 5 * int(count.IsEmpty() ? 0 : count.Integer(QStringLiteral("Rec_Cnt"))) + 100;

    TRowSet mains = Rows(db_, filtered(MainJobsSql(options_.iJobType, QStringLiteral("= 0"))));
    const QString chainSql = ChainSql(options_.iJobType, QStringLiteral("Sys_Jobs_Que"));
    int X = 3;
    for (mains.First(); !mains.Eof(); mains.Next()) {
        const qint64 code = Code(mains);
        const bool wait = HasWaitRows(code);
        const int M = DrawNode(X, 0, wait, mains);
        qint64 x = code;
        int c = 0;
        for (;;) {
            TRowSet f = Rows(db_, chainSql, QStringLiteral("iCallerJobCode"), x);
            if (f.IsEmpty())
                break;
            const qint64 next = Code(f);
            // Caller codes that loop back would never end the chain: it stops at a placed job.
            if (placed(next))
                break;
            c += 2;
            DrawNode(X, c, wait, f);
            x = next;
        }
        X += 2 * M + 4;
    }
    SetJobChartWithCompletedJobs();
    X = SetJobChartPartial(X);
    chart_.rowCount = X + 50;
    return chart_;
}

// Finds the main jobs to read from the journal, starting from queued jobs that were not placed. A
// parallel member gives its direct caller by negating the code; a serial follower climbs. For
// example, a follower with caller 1210, whose journal caller is 1207, whose own caller is 0, adds
// 1207.
void JobChartBuilder::SetJobChartWithCompletedJobs()
{
    completed_.clear();
    auto add = [this](qint64 code) {
        const QString text = QString::number(code);
        if (!completed_.contains(text))
            completed_ << text;
    };
    TRowSet parallel = Rows(db_, filtered(MainJobsSql(options_.iJobType, QStringLiteral("< 0"))));
    for (parallel.First(); !parallel.Eof(); parallel.Next())
        if (!placed(Code(parallel)))
            add(-Code(parallel, QStringLiteral("iCallerJobCode")));

    const QString journalSql =
        QStringLiteral("select A.*\nfrom SYS_JOBS_JNL A\nwhere A.iJobCode = :iJobCode\norder by A.iJobCode ASC");
    TRowSet serial = Rows(db_, filtered(MainJobsSql(options_.iJobType, QStringLiteral("> 0"))));
    for (serial.First(); !serial.Eof(); serial.Next()) {
        if (placed(Code(serial)))
            continue;
        qint64 caller = Code(serial, QStringLiteral("iCallerJobCode"));
        QSet<qint64> climbed;
        // Climbs the journal from caller to caller to the main job; a caller missing from the
        // journal (or a loop of callers) ends the climb without adding.
        while (!climbed.contains(caller)) {
            climbed.insert(caller);
            TRowSet j = Rows(db_, journalSql, QStringLiteral("iJobCode"), caller);
            if (j.IsEmpty())
                break;
            const qint64 up = Code(j, QStringLiteral("iCallerJobCode"));
            if (up == 0) {
                add(Code(j));
                break;
            }
            caller = up;
        }
    }
}

// Draws the collected groups from row X on and returns the row where a further group would start.
// A main job without a journal row or a matching Imp_Main row is skipped and uses no space.
int JobChartBuilder::SetJobChartPartial(int X)
{
    chart_.rowCount += 5 * int(completed_.size());
    const QString mainSql = QStringLiteral("select A.*, B.sSrcDest,B.sName,B.INEXTIIMPCODE\nfrom SYS_JOBS_JNL A, Imp_Main B\n"
                                           "where A.iJobCode = :iJobCode\nand B.iMainCode = A.iMainCode\n"
                                           "and B.iVerNum = A.iVerNum");
    const QString journalChain = ChainSql(options_.iJobType, QStringLiteral("SYS_JOBS_JNL"));
    const QString queueChain = ChainSql(options_.iJobType, QStringLiteral("Sys_Jobs_Que"));
    for (const QString &k : completed_) {
        const qint64 code = k.toLongLong();
        const bool wait = HasWaitRows(code);
        TRowSet main = Rows(db_, mainSql, QStringLiteral("iJobCode"), code);
        if (main.IsEmpty())
            continue;
        const int M = DrawNode(X, 0, wait, main);
        qint64 x = code;
        int c = 0;
        // Kept apart from placed_, because this chain walks on through jobs already drawn, without
        // repeating them or using a column. Starting with the main job's code also stops a loop
        // back to it.
        QSet<qint64> walked{code};
        for (;;) {
            // The queue is asked only when the journal has no follower, so one chain can cross
            // from one table to the other.
            TRowSet f = Rows(db_, journalChain, QStringLiteral("iCallerJobCode"), x);
            if (f.IsEmpty())
                f = Rows(db_, queueChain, QStringLiteral("iCallerJobCode"), x);
            if (f.IsEmpty())
                break;
            const qint64 next = Code(f);
            if (walked.contains(next))
                break;  // caller codes that loop back
            walked.insert(next);
            if (!placed(next)) {
                c += 2;
                DrawNode(X, c, wait, f);
            }
            x = next;
        }
        X += 2 * M + 4;
    }
    return X;
}

// Empties the grid, adds the columns, sets the row count and then writes the texts. Cells beyond
// the last column are left out: follower k sits in column 2k, so 202 columns hold 100 followers.
void JobChartBuilder::ApplyTo(const TJobChartCells &chart, TStringGridModel &grid)
{
    grid.BeginUpdate();
    grid.SetRowCount(0);
    grid.Columns().Clear();
    for (int c = 0; c < chart.columnCount; ++c)
        grid.Columns().Add();
    grid.SetRowCount(chart.rowCount);
    // Cells by the columns' own order: the visible columns are placed again only at EndUpdate.
    for (auto it = chart.cells.cbegin(); it != chart.cells.cend(); ++it)
        if (it.key().x() < chart.columnCount && it.key().y() < chart.rowCount)
            grid.Columns().GetColumn(it.key().x())->SetValue(it.key().y(), it.value());
    grid.EndUpdate();
}

} // namespace vx::client
