#include "RoadReports.h"

#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/jobs/widgets/fcJobJnl.h"
#include "client/jobs/widgets/fcSystemMonitor.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/shell/widgets/fcMain.h"
#include "platform/vxDesktop.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using vx::client::Tfc_main;

namespace e2eclient {

namespace {

// The standard output of a tool that must succeed; its output is the failure's text otherwise.
QString runTool(const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    const bool finished = p.waitForStarted() && p.waitForFinished(300000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << "\n"
        << out.toStdString() << p.readAllStandardError().toStdString();
    return out;
}

} // namespace

bool ClickRowShowing(QTableView *grid, const QString &text)
{
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            if (grid->isColumnHidden(column) || cell.data().toString() != text)
                continue;
            grid->scrollTo(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            return true;
        }
    ADD_FAILURE() << grid->objectName().toStdString() << " shows no \"" << text.toStdString() << "\"";
    return false;
}

bool SelectTemplate(Tfc_main *main, const QString &templateName)
{
    if (!ClickRowShowing(main->templateListPane()->dbgTemplates, templateName))
        return false;
    const QString selected = main->templateListPane()->List().SelectedValue(QStringLiteral("sName")).toString();
    EXPECT_EQ(selected, templateName) << "a click on the template's row did not select it";
    return selected == templateName;
}

void PrintJobReports(Tfc_main *main, ClientRoadInstallation &inst, const QString &templateName,
                     const QString &immediateJob)
{
    if (!SelectTemplate(main, templateName))
        return;
    const QStringList counts = inst.expectedCounts().split(u',');
    ASSERT_EQ(counts.size(), 3) << inst.expectedCounts().toStdString();
    const QString &read = counts[0], &written = counts[1], &rejected = counts[2];
    const QString rtf = inst.path(QStringLiteral("job_details.rtf"));
    QString job, document;
    vx::client::TTemplateListPane *pane = main->templateListPane();
    WithModal(
        [&] {
            pane->PreparePopup();
            ASSERT_TRUE(pane->mnuJobHistory->isEnabled());
            pane->mnuJobHistory->trigger();
        },
        [&](QWidget *w) {
            auto *history = qobject_cast<vx::client::Tfc_JobJnl *>(w);
            ASSERT_TRUE(history) << w->metaObject()->className();
            Picture(history, QStringLiteral("08_job_history"));
            // Job History lists the template's immediate runs, newest first: the road's
            // immediate job.
            const vx::client::TJobRunReference run = history->History().CurrentRun();
            job = QString::number(qint64(run.iJobCode));
            EXPECT_EQ(job, immediateJob);
            EXPECT_EQ(history->History().DataSet().Text(QStringLiteral("sStatus")), "Completed");

            // Job Details of the run writes its report into the file the person names.
            WithModal([&] { history->btnSysMonitor->click(); },
                      [&](QWidget *d) {
                          auto *details = qobject_cast<vx::client::Tfc_SystemMonitor *>(d);
                          ASSERT_TRUE(details) << d->metaObject()->className();
                          Picture(details, QStringLiteral("08_job_details"));
                          QString said;
                          AnswerBox(
                              [&] {
                                  WithModal([&] { details->btnWord->click(); },
                                            [&](QWidget *f) { TypeFileName(f, rtf, QStringLiteral("08_report_file")); });
                              },
                              QStringLiteral("Information"), QStringLiteral("Close"), &said,
                              QStringLiteral("08_report_written"));
                          EXPECT_TRUE(said.contains(QLatin1String("Report was generated successfully"))) << said.toStdString();
                          details->close();
                      });

            // The job summary report of the same run. The queue window's "Report" button, which
            // opens it, is not part of that window's standard layout (and a finished run has
            // left the queue): its progress window is opened here as that button opens it.
            // The document the client would hand to the desktop's program is kept instead.
            const vx::platform::DesktopOpener previous =
                vx::platform::SetDesktopOpener([&document](const QString &file) { document = file; });
            vx::client::ShowRegisteredWindow(
                vx::client::TWindowRegistry::instance(), main->context(), QStringLiteral("TfcProgress"), QString(),
                {{QStringLiteral("iJobCode"), run.iJobCode}, {QStringLiteral("iJobRunSeq"), run.iJobRunSeq}}, history,
                [](QWidget *progress) {
                    // The window closes itself once the document is made: its picture is taken
                    // as soon as it shows.
                    QTimer::singleShot(0, progress, [progress] { Picture(progress, QStringLiteral("08_job_summary_progress")); });
                });
            vx::platform::SetDesktopOpener(previous);
            history->close();
        },
        QStringLiteral("Job History"));
    ASSERT_FALSE(job.isEmpty());

    // The RTF report: the job's code and the counts of its statistics grids.
    const QString details = RtfText(rtf, inst.path(QStringLiteral("rtf_text")));
    EXPECT_TRUE(details.contains(QStringLiteral("Job ID: [%1]").arg(job))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Total: Processed [%1]").arg(read))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Inserted [%1]").arg(written))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Rejected [%1]").arg(rejected))) << details.toStdString();

    // The job summary: filled with the run's figures, no placeholder left.
    ASSERT_FALSE(document.isEmpty()) << "the job summary report made no document";
    EXPECT_EQ(QFileInfo(document).suffix(), "docx");
    const QString summary = DocxText(document);
    EXPECT_TRUE(summary.contains(QStringLiteral("Job Summary: ") + templateName)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QLatin1String("Status: Completed"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Read: %1 ").arg(read))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Inserted: %1").arg(written))) << summary.toStdString();
    // The rules reject at the destination: its table's row holds the rejected rows.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\t%1\\t0\\t0\\t%2$").arg(written, rejected),
                                   QRegularExpression::MultilineOption)
                    .match(summary)
                    .hasMatch())
        << summary.toStdString();
    const QRegularExpressionMatch placeholder = QRegularExpression(QStringLiteral("#[A-Za-z_]")).match(summary);
    EXPECT_FALSE(placeholder.hasMatch()) << "a placeholder is left: " << summary.toStdString();
}

QString RtfText(const QString &rtfFile, const QString &workFolder)
{
    // LibreOffice keeps a profile in the home folder and refuses a second instance on one
    // profile: both lie in the work folder.
    const QString out = workFolder + QStringLiteral("/out");
    QDir().mkpath(out);
    QDir().mkpath(workFolder + QStringLiteral("/home"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), workFolder + QStringLiteral("/home"));
    runTool(QStringLiteral("libreoffice"),
            {QStringLiteral("-env:UserInstallation=file://") + workFolder + QStringLiteral("/profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
             QStringLiteral("--outdir"), out, rtfFile},
            environment);
    QFile text(out + QLatin1Char('/') + QFileInfo(rtfFile).completeBaseName() + QStringLiteral(".txt"));
    EXPECT_TRUE(text.open(QIODevice::ReadOnly)) << "LibreOffice wrote no text for " << rtfFile.toStdString();
    return QString::fromUtf8(text.readAll());
}

QString DocxText(const QString &docxFile)
{
    return runTool(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, docx\n"
                                   "d = docx.Document(sys.argv[1])\n"
                                   "for p in d.paragraphs: print(p.text)\n"
                                   "for t in d.tables:\n"
                                   "    for r in t.rows: print('\\t'.join(c.text for c in r.cells))\n"),
                    docxFile});
}

} // namespace e2eclient
