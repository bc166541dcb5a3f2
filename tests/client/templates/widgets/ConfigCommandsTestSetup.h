#pragma once
// The template window's commands that open other parts' windows: a client installation with the
// real rights library (TemplateWindowTest), the real script window, and a stand-in for the
// repository window under its class name.
#include "TemplateWindowTestSetup.h"
#include "client/common/widgets/fcbase.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/mapping/widgets/fcAcceptedTbl.h"

namespace configcommandstest {

using namespace vx::client;
using templatewindowtest::TemplateWindowTest;

class ExportReportTest : public TemplateWindowTest {
protected:
    void SetUp() override
    {
        TemplateWindowTest::SetUp();
        // The repository window is another part's: a stand-in under its name.
        TWindowRegistry::instance().registerWindow(QStringLiteral("Tfc_ZivImp"), [](const TShellContext &, QWidget *) {
            return static_cast<QWidget *>(new Tfc_base());
        });
        TWindowRegistry::instance().registerWindow(
            QStringLiteral("Tfc_AcceptedTbl"), [this](const TShellContext &, QWidget *parent) {
                return static_cast<QWidget *>(new Tfc_AcceptedTbl(dm.get(), parent));
            });
    }
    void TearDown() override
    {
        TemplateWindowTest::TearDown();
        for (const char *name : {"Tfc_ZivImp", "Tfc_AcceptedTbl"})
            TWindowRegistry::instance().unregisterWindow(QString::fromLatin1(name));
    }
    // Template 90 version 1 ("Shop") with two source columns on its sequence.
    QPointer<Tfc_Config> openShop(TMyOpenType mode = mytEdit, const QString &status = QStringLiteral("Edit"))
    {
        addFullTemplate(90, 1, "Shop", status);
        exec("insert into Imp_Src_Fld (iFldCode, iCfgCode, iMainCode, iVerNum, sFldName, sFldType, iFldLen, iDecimals, "
             "iFldPosInFile) values (1, 9001, 90, 1, 'ID', 'INTEGER', 0, 0, 1)");
        exec("insert into Imp_Src_Fld (iFldCode, iCfgCode, iMainCode, iVerNum, sFldName, sFldType, iFldLen, iDecimals, "
             "iFldPosInFile) values (2, 9001, 90, 1, 'NAME', 'STRING', 40, 0, 2)");
        return openExisting(90, 1, mode);
    }
    // What the script window showed when it opened next: its caption, its text and whether its
    // "Execute Scripts" button was shown; the window is saved as a picture when a name is given.
    struct TScriptWindowSeen {
        QString caption, script;
        bool executeShown = true;
    };
    void answerScriptWindow(TScriptWindowSeen &seen, const QString &pictureName = QString())
    {
        vxtest::AnswerNextModal([&seen, pictureName](QWidget *dialog) {
            auto *scripts = qobject_cast<Tfc_AcceptedTbl *>(dialog);
            ASSERT_TRUE(scripts);
            seen.caption = scripts->windowTitle();
            seen.script = scripts->txtEditor->text();
            seen.executeShown = scripts->btnCreateTable->isVisible();
            if (!pictureName.isEmpty())
                vxtest::SaveGrab(dialog, pictureName);
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
    }
    int exportLogRows()
    {
        return text("select count(*) from Sys_Temp_Act_Log where sActionType = 'Export' and iMainCode = 90 "
                    "and iVerNum = 1").toInt();
    }
};

} // namespace configcommandstest
