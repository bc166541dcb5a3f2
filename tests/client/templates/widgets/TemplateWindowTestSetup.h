#pragma once
// The template window's tests: a client installation with the real rights library (SQLite and the
// PostgreSQL test server), the main window's template commands making real template windows
// through a window registry, and templates with their connection rows and a sequence.
#include "TemplateCommandsFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/ClientControls.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/shell/widgets/fcMain.h"
#include "client/templates/widgets/TemplateWindows.h"
#include "client/templates/widgets/fcConfig.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace templatewindowtest {

using namespace vx::client;
using vxtest::Backend;

class TemplateWindowTest : public shelltest::TemplateCommandsFixture {
protected:
    void SetUp() override
    {
        TemplateCommandsFixture::SetUp();
        // The window reads the rights client from the main window's state.
        state.OSecurity = std::move(security);
        RegisterTemplateWindows(registry);
        context.state = &state;
        context.dm = dm.get();
        context.mainWindow = &mainWindow;
        // The main window's open editors and commands, making real template windows.
        flows.reset();
        list.reset();
        editors = std::make_unique<TTemplateEditors>(
            state, [this]() -> QObject * { return registry.create(QStringLiteral("Tfc_Config"), context); });
        context.editors = editors.get();
        list = std::make_unique<TTemplateList>(state, *dm, *editors);
        list->RememberStatements();
        flows = std::make_unique<TTemplateFlows>(state, *dm, *state.OSecurity, *list, *editors);
    }

    void TearDown() override
    {
        // A window a failed case left open closes, its work discarded.
        for (QObject *window : QList<QObject *>(state.lstList)) {
            if (auto *config = qobject_cast<Tfc_Config *>(window)) {
                if (config->Session().HasUnsavedWork())
                    prompter.answerNextQuestion(mrNo);
                config->close();
            }
        }
    }

    Tfc_Config *shown(QObject *window)
    {
        auto *config = qobject_cast<Tfc_Config *>(window);
        if (config)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(config));
        return config;
    }

    Tfc_Config *openNew(double folder = 0)
    {
        state.Open_type = mytNew;
        return shown(editors->Open(true, false, 0, 0, folder));
    }

    // A template of the given status with its two connection rows and one sequence.
    void addFullTemplate(int code, int ver, const QString &name, const QString &status)
    {
        addTemplate(code, ver, name, status);
        exec(QString("update Imp_Main set sDescription = 'Customers from the shop', sReviewers = 'yyyy-mm-dd|hh:nn:ss', "
                     "sWhatIf = 'No', iCustFld3 = 1, sRulesTrgOn = '1', icaveat_id = 0, "
                     "sApprovedBy = 'ADMIN', iclass_level = 20, "
                     "iErrorSetCode = (select min(iErrorSetCode) from Sys_ErrorsSet) "
                     "where iMainCode = %1 and iVerNum = %2")
                 .arg(code)
                 .arg(ver));
        exec(QString("insert into Imp_Src (iMainCode, iVerNum, sDBType, sDBConnStr) values (%1, %2, 'OLE DB', "
                     "'Provider=QSQLITE;Data Source=/nonexistent/source.db')")
                 .arg(code)
                 .arg(ver));
        exec(QString("insert into Imp_Dest (iMainCode, iVerNum, sDBType, sDBConnStr) values (%1, %2, 'OLE DB', "
                     "'Provider=QSQLITE;Data Source=/nonexistent/dest.db')")
                 .arg(code)
                 .arg(ver));
        exec(QString("insert into Imp_Cfg (iMainCode, iVerNum, iCfgCode, iCfgSeq, sDescription, sSrcSqlQry) "
                     "values (%1, %2, %3, 1, 'Load customers', 'select * from customers')")
                 .arg(code)
                 .arg(ver)
                 .arg(code * 100 + 1));
    }

    // A template "Mirror" in edit (version 1) from one SQLite file to another.
    void addSqliteTemplate(int code, const QString &source, const QString &destination)
    {
        addFullTemplate(code, 1, "Mirror", "Edit");
        exec(QString("update Imp_Src set sDBConnStr = 'Provider=QSQLITE;Data Source=%1' where iMainCode = %2")
                 .arg(source)
                 .arg(code));
        exec(QString("update Imp_Dest set sDBConnStr = 'Provider=QSQLITE;Data Source=%1' where iMainCode = %2")
                 .arg(destination)
                 .arg(code));
    }

    // An "XML-RS" template (version 1) reading the folder (Sys_Dir code + 1), whose list names
    // orders.xml (element "Order", table ORDERS_<code>_1); the folder holds orders.xml with one
    // order and the further files given.
    void addXmlTemplate(int code, const QString &folder, const QList<std::pair<QString, QByteArray>> &more)
    {
        QList<std::pair<QString, QByteArray>> files = {{"orders.xml", "<Orders><Order><N>1</N></Order></Orders>"}};
        files += more;
        for (const auto &[name, content] : files) {
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        addFullTemplate(code, 1, "Xml", "Edit");
        exec(QString("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr, sDescription) "
                     "values (%1, 'XML%1', '%2', '%2', 'LOCAL', 'xml')").arg(code + 1).arg(folder));
        exec(QString("update Imp_Src set sDBType = 'XML-RS', iSrcDirCode = %1 where iMainCode = %2").arg(code + 1).arg(code));
        exec(QString("insert into Xml_List (iMainCode, iVerNum, sXmlElement, sXmlFile, sTableName) "
                     "values (%1, 1, 'Order', 'orders.xml', 'ORDERS_%1_1')").arg(code));
    }

    // Opens the listed template through the main window's Edit or View command.
    Tfc_Config *openExisting(int code, int ver, TMyOpenType mode)
    {
        list->Refresh();
        list->RefreshButtonsStatus();
        select(code, ver);
        if (mode == mytEdit)
            EXPECT_TRUE(flows->EditTemplate());
        else
            EXPECT_TRUE(flows->ViewTemplate(1));
        return state.lstList.isEmpty() ? nullptr : shown(state.lstList.last());
    }

    QString text(const QString &sql)
    {
        vx::TRowSet rows = row(sql);
        return rows.Eof() ? QStringLiteral("<none>") : rows.Text(rows.FieldNames().first());
    }

    // Runs `step` on the next modal dialog of the class once it is shown.
    template <class TForm>
    void whenShown(std::function<void(TForm *)> step)
    {
        auto *timer = new QTimer(&mainWindow);
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
            auto *form = qobject_cast<TForm *>(QApplication::activeModalWidget());
            if (!form || !form->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            step(form);
        });
        timer->start();
    }

    QString picture(const QString &what) const
    {
        return what + (GetParam() == Backend::Sqlite ? "_sqlite" : "_postgres");
    }

    QWidget mainWindow;
    TWindowRegistry registry;
    TShellContext context;
};

} // namespace templatewindowtest
