#pragma once
// The sequence editor's and XML table dialog's tests: a client installation (SQLite or the
// PostgreSQL test server) with a stored template (code 12, version 2) opened for editing in a
// template session, a source folder on disk, and a small template window that hands the
// session to the windows under test.
#include "ScriptedPrompter.h"
#include "TemplateStoreTestSetup.h"
#include "WidgetTestSupport.h"
#include "client/templates/widgets/SequenceEditorCaller.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace seqtest {

using tstest::kCode;
using tstest::kVer;
using vx::client::TConfigSession;
using vx::client::TQueryDataSet;

// Types over the box's text as a person does (an empty text: the text deleted).
inline void TypeOver(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// The session's window side: nothing of its own.
class SessionWindow : public vx::client::TConfigSessionWindow {};

class TestTemplateWindow : public QWidget, public vx::client::TSequenceEditorCaller {
public:
    TestTemplateWindow(TConfigSession &session, vx::client::Tdm_main &dm)
        : session_(session),
          xml_(dm, session.qry_xml_List(), session.qry_IMP_MAIN(), session.qry_IMP_SRC())
    {
        resize(900, 600);
    }
    // The template window's status line, which the editor repeats in its own.
    QString StatusText() const override { return QStringLiteral("Edit Template"); }
    TConfigSession &Session() override { return session_; }
    vx::client::TXmlTables &XmlTables() override { return xml_; }
    vx::TMyTemplateType TemplateType() const override
    {
        return vx::TemplateTypeOf(session_.qry_IMP_SRC().Text("sDBType"), session_.qry_IMP_DEST().Text("sDBType"));
    }
    QWidget *Window() override { return this; }
    bool ServerSideScriptsOn() const override { return serverSideOn; }
    void SetMainPanelVisible(bool visible) override { mainPanel << visible; }
    void RestyleSourceColumns() override { ++restyles; }
    void OpenSourceColumnsWindow() override { ++sourceColumnWindows; }

    bool serverSideOn = true;
    QList<bool> mainPanel;
    int restyles = 0;
    int sourceColumnWindows = 0;

private:
    TConfigSession &session_;
    vx::client::TXmlTables xml_;
};

// The installation, the template (status "Edit", source type as the test says) open for
// editing, the source folder (Sys_Dir 77) and the window.
class EditorFixture : public tstest::StoreFixture {
protected:
    // `adjust` changes the stored rows before the template is opened.
    void openTemplate(const QString &srcType, const QString &destType = QStringLiteral("File"),
                      const std::function<void(vx::DbConnection &)> &adjust = {})
    {
        tstest::SeedTemplate(repo(), {.status = QStringLiteral("Edit"), .srcType = srcType});
        if (adjust)
            adjust(repo());
        folder = inst->root.path() + "/source";
        QDir().mkpath(folder);
        tstest::InsertFilled(repo(), "Sys_Dir", {{"iDirCode", 77}, {"sClientPath", folder}});
        repo().exec(QString("update Imp_Src set iSrcDirCode = 77, sSrcDateFmt = 'yyyy-mm-dd', "
                            "sSrcTimeFmt = 'hh:nn:ss' where iMainCode = %1").arg(kCode));
        repo().exec(QString("update Imp_Dest set sDBType = '%1' where iMainCode = %2").arg(destType).arg(kCode));
        selectInList(kCode, kVer);
        session = std::make_unique<TConfigSession>(*dm, sessionWindow, mode, QStringLiteral("EDITOR"));
        session->iMainCode = double(kCode);
        session->iVerNum = double(kVer);
        session->OpenTemplate();
        session->PrepareShow();
        window = std::make_unique<TestTemplateWindow>(*session, *dm);
    }
    void TearDown() override
    {
        window.reset();
        session.reset();
        tstest::StoreFixture::TearDown();
    }
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QVariant scalar(const QString &sql) { return dmtest::Scalar(repo(), sql); }
    // The buffer's value of a select.
    QVariant buffered(const QString &sql) { return dmtest::Scalar(session->Buffer().Connection(), sql); }
    bool tableExists(const QString &table)
    {
        try {
            scalar("select count(*) from " + table);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    QString folder;
    vx::client::TMyOpenType mode = vx::client::mytEdit;  // how the template is opened
    SessionWindow sessionWindow;
    std::unique_ptr<TConfigSession> session;
    std::unique_ptr<TestTemplateWindow> window;
    vxtest::ScriptedPrompter prompter;
};

} // namespace seqtest
