/*
 * Carries a template from one repository to another through the client's own windows, then checks
 * the databases underneath. The export half creates an external repository file, fills it, and
 * registers environments A and B. A start-up hook chooses one of these before the log-on, and the
 * import half reads the file back in. The file path and the template name link the steps, so the
 * file must be exported before it is imported, and both must be done before the comparison. Steps
 * on modal windows are given their answers together with the action that opens the window, because
 * a modal window holds up its caller until it closes.
 */
#include "RoadTransfer.h"

#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "RoadReports.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/fcQVRegesteredRep.h"
#include "client/foundation/widgets/fcQVRepositoriesDetails.h"
#include "client/repository/widgets/fcZivImp.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/fcMain.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using vx::client::Tfc_main;

namespace e2eclient {

namespace {

// Registers one repository in the details window: type, name, database (and for a server the
// server, user and password), tested, Ok.
void registerEnvironment(vx::client::Tfc_QVRegesteredRep *list, const QString &name,
                         const ClientRoadInstallation::Environment &environment)
{
    // The ASSERT checks inside this callback return from the callback only, so the code that
    // follows WithModal in the caller still runs after a failure.
    WithModal([&] { list->pbtnNew->click(); },
              [&](QWidget *w) {
                  auto *details = qobject_cast<vx::client::Tfc_QVRepositoriesDetails *>(w);
                  ASSERT_TRUE(details) << w->metaObject()->className();
                  // The environment's type is used as the button id in the group. An id the group
                  // does not know gives null, which the next check stops before the click.
                  QAbstractButton *type = details->typeButtons->button(environment.type);
                  ASSERT_TRUE(type);
                  QTest::mouseClick(type, Qt::LeftButton);
                  QTest::keyClicks(details->dbeName, name);
                  QTest::keyClicks(details->db2UserSchema, environment.database);
                  // An empty server means a database that needs only its name, so server, user and
                  // password stay untouched. The type has to be clicked first, as the check below
                  // expects the server field to be enabled for the chosen type.
                  if (!environment.server.isEmpty()) {
                      ASSERT_TRUE(details->dbeSrcDBServer->isEnabled());
                      QTest::keyClicks(details->dbeSrcDBServer->lineEdit(), environment.server);
                      QTest::keyClicks(details->dbeDBUser, environment.user);
                      QTest::keyClicks(details->edPassword, environment.password);
                  }
                  Picture(details, QStringLiteral("09_registration_") + name);
                  QString said;
                  AnswerBox([&] { details->btnTest->click(); }, QStringLiteral("Information"), QStringLiteral("Close"),
                            &said);
                  EXPECT_TRUE(said.contains(QLatin1String("Connected Successfully"))) << said.toStdString();
                  details->btnSave->click();
                  // A window still visible after Ok means the registration was refused. It is
                  // rejected here so that its modal loop ends and the run goes on to report the
                  // failure.
                  if (details->isVisible()) {
                      ADD_FAILURE() << "Ok did not save the registration " << name.toStdString();
                      details->reject();
                  }
              },
              QStringLiteral("Database Registration"));
}

// A cell as both repositories can hold it after the template file: an empty number arrives as
// 0, an empty text as empty text and an empty date-time as 30 December 1899.
QString cellText(const QVariant &v)
{
    // Null, "0" and any date-time on 30 December 1899, whatever its time part, all become the
    // empty string, so they compare equal to each other. Only the exact text "0" is folded: "10"
    // and "0.5" stay as they are.
    const QString text = v.isNull() ? QString() : v.toString();
    if (text == QLatin1String("0") || text.startsWith(QLatin1String("1899-12-30")))
        return QString();
    return text;
}

// The rows of a statement over one template (:m, :v), every column but the left-out ones, as
// "name=value" lists.
QStringList templateRows(vx::DbConnection &db, const QString &sql, qint64 main, qint64 version,
                         const QStringList &leftOut)
{
    // The statement must use both :m and :v. The rows keep the order the database returns them in
    // and callers compare the lists position by position, so a statement that can give several
    // rows needs its own "order by".
    vx::SqlStatement q(db);
    q.setSql(sql);
    q.setValue(u"m", main);
    q.setValue(u"v", version);
    q.exec();
    QStringList rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList cells;
        // Column names are matched without regard to case and written in upper case, so two
        // databases that spell them differently still give the same text. A row with iVerNum 1 and
        // sStatus Edit becomes "IVERNUM=1 | SSTATUS=Edit".
        for (int i = 0; i < r.count(); ++i)
            if (!leftOut.contains(r.fieldName(i), Qt::CaseInsensitive))
                cells << r.fieldName(i).toUpper() + QLatin1Char('=') + cellText(q.value(i));
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

// Returns the path of the file, which ImportTemplate needs later. The path also comes back when
// the template cannot be selected, and in that case nothing has been exported and no environment
// registered.
QString ExportAndRegisterEnvironments(Tfc_main *main, ClientRoadInstallation &inst, const QString &templateName)
{
    const QString file = inst.path(QStringLiteral("E2E_Templates.dat"));
    // "Ext Repository": an empty template repository file under the name the person types.
    QString said;
    // One click leads to two windows in turn: the inner WithModal answers the file dialog, and the
    // outer AnswerBox answers the message that follows and keeps its text in `said`.
    AnswerBox(
        [&] {
            WithModal([&] { ClickCommand(main, QStringLiteral("button:Ext Repository")); },
                      [&](QWidget *f) { TypeFileName(f, file, QStringLiteral("09_ext_repository_file")); });
        },
        QStringLiteral("Information"), QStringLiteral("Close"), &said, QStringLiteral("09_ext_repository_created"));
    EXPECT_TRUE(said.contains(QLatin1String("External template repository was generated successfully")))
        << said.toStdString();

    // "Export": every template the list shows goes into that file.
    if (!SelectTemplate(main, templateName))
        return file;
    // Counted before the export so that the message can be checked against it: with 3 rows listed,
    // the text must contain " [3] Templates exported successfully".
    const int listed = main->templateListPane()->dbgTemplates->model()->rowCount();
    AnswerBox(
        [&] {
            WithModal([&] { ClickCommand(main, QStringLiteral("button:Export")); },
                      [&](QWidget *f) { TypeFileName(f, file, QStringLiteral("09_export_file")); });
        },
        QStringLiteral("Information"), QStringLiteral("Close"), &said, QStringLiteral("09_exported"));
    EXPECT_TRUE(said.contains(QStringLiteral(" [%1] Templates exported successfully").arg(listed))) << said.toStdString();
    {
        // Looks into the file itself instead of relying on the message. The count must be exactly
        // 1, so a missing template and a duplicated one both fail.
        auto exported = vx::DbConnection::openSqliteFile(file);
        vx::SqlStatement q(*exported);
        q.setSql(QStringLiteral("select count(*) from Imp_Main where sName = :name"));
        q.setValue(u"name", templateName);
        q.exec();
        EXPECT_TRUE(q.next() && q.value(0).toInt() == 1) << "the file does not hold the template";
    }

    // "Environments": A and B registered.
    WithModal([&] { ClickCommand(main, QStringLiteral("button:Environments")); },
              [&](QWidget *w) {
                  auto *list = qobject_cast<vx::client::Tfc_QVRegesteredRep *>(w);
                  ASSERT_TRUE(list) << w->metaObject()->className();
                  Picture(list, QStringLiteral("09_environments_empty"));
                  registerEnvironment(list, QStringLiteral("A"), inst.environmentA());
                  registerEnvironment(list, QStringLiteral("B"), inst.environmentB());
                  Picture(list, QStringLiteral("09_environments"));
                  // Two rows in all also shows that the list held no other registration before A
                  // and B were added.
                  EXPECT_EQ(list->dbgRepList->model()->rowCount(), 2);
                  list->pbtnClose->click();
              });
    return file;
}

// Nothing happens until the returned function is called; it then sets up the answer to the next
// modal window. Both lambdas capture by value because they may run after the caller's strings are
// gone.
std::function<void()> PickEnvironmentAtStart(const QString &environment, const QString &user, const QString &password)
{
    return [=] {
        vxtest::AnswerNextModal([=](QWidget *w) {
            auto *list = qobject_cast<vx::client::Tfc_QVRegesteredRep *>(w);
            if (!list) {
                // A different window is reported by class and title, and rejected if it is a
                // dialog, so that the start-up does not wait on it.
                ADD_FAILURE() << "the start-up showed " << w->metaObject()->className() << " \""
                              << w->windowTitle().toStdString() << "\" before the log-on, not the environments";
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
                return;
            }
            if (!ClickRowShowing(list->dbgRepList, environment)) {
                list->reject();
                return;
            }
            Picture(list, QStringLiteral("09_environments_at_start"));
            EXPECT_TRUE(list->btnConnect->isVisible()) << "Connect is not shown beside the chosen environment";
            // Must come before the click: Connect leads to the log-on, and a modal window opened
            // by the click would keep mouseClick from returning until it was answered.
            AnswerLogOn(user, password);
            QTest::mouseClick(list->btnConnect, Qt::LeftButton);
        });
    };
}

void ImportTemplate(Tfc_main *main, const QString &file, const QString &templateName)
{
    // The inner WithModal types the file name into the dialog that Import opens; the outer one
    // handles the external repository window that comes after it and carries the file's path in
    // its title.
    WithModal(
        [&] {
            WithModal([&] { ClickCommand(main, QStringLiteral("button:Import")); },
                      [&](QWidget *f) { TypeFileName(f, file, QStringLiteral("09_import_file")); });
        },
        [&](QWidget *w) {
            auto *external = qobject_cast<vx::client::Tfc_ZivImp *>(w);
            ASSERT_TRUE(external) << w->metaObject()->className();
            Picture(external, QStringLiteral("09_external_repository"));
            ASSERT_TRUE(ClickRowShowing(external->dbgTemplates, templateName));
            QString said;
            // Import asks first and reports afterwards, so the inner AnswerBox says Yes to the
            // question and the outer one closes the result. Only the text of the result is kept.
            AnswerBox(
                [&] {
                    AnswerBox([&] { external->btnImport->click(); }, QStringLiteral("Warning"), QStringLiteral("Yes"),
                              nullptr, QStringLiteral("09_import_question"));
                },
                QStringLiteral("Information"), QStringLiteral("Close"), &said, QStringLiteral("09_imported"));
            EXPECT_TRUE(said.contains(QLatin1String("Template was imported successfully"))) << said.toStdString();
            external->close();
        },
        QStringLiteral("External Repository:  ") + file);
    // The imported template is expected in "Edit", although ExpectSameTemplate looks for its
    // source in A as "Ready".
    if (SelectTemplate(main, templateName)) {
        EXPECT_EQ(main->templateListPane()->List().SelectedValue(QStringLiteral("sStatus")).toString(), "Edit");
    }
    Picture(main, QStringLiteral("09_imported_listed"));
}

// Opens both repositories directly, without the windows, and keeps the connections for the length
// of the comparison.
void ExpectSameTemplateInB(ClientRoadInstallation &inst, const QString &templateName)
{
    auto a = inst.openRepository();
    auto b = inst.openRepositoryB();
    ExpectSameTemplate(*a, *b, templateName);
}

// Finds the template's code and version in each repository, checks that B gave it codes of its
// own, then compares its parts table by table with those codes left out. The two ASSERT checks on
// the lookup end the function early, since every later query depends on the codes found there.
void ExpectSameTemplate(vx::DbConnection &repositoryA, vx::DbConnection &repositoryB, const QString &templateName)
{
    vx::DbConnection *a = &repositoryA, *b = &repositoryB;
    // Returns the number of matching rows and leaves the last match in `main` and `version`, so
    // these can be relied on only when the result is 1. `where` is joined into the SQL as it
    // stands, while the name is bound as a value.
    const auto key = [&](vx::DbConnection &db, const QString &where, qint64 &main, qint64 &version) {
        vx::SqlStatement q(db);
        q.setSql(QStringLiteral("select iMainCode, iVerNum from Imp_Main where sName = :name and ") + where);
        q.setValue(u"name", templateName);
        q.exec();
        int found = 0;
        while (q.next()) {
            main = q.value(0).toLongLong();
            version = q.value(1).toLongLong();
            ++found;
        }
        return found;
    };
    qint64 mainA = 0, verA = 0, mainB = 0, verB = 0;
    // A may hold further rows under this name as long as just one is "Ready". B is held to a
    // single row that is not deleted, whatever its status.
    ASSERT_EQ(key(*a, QStringLiteral("sStatus = 'Ready'"), mainA, verA), 1) << "A's template is not one \"Ready\" row";
    ASSERT_EQ(key(*b, QStringLiteral("iDeleted = 0"), mainB, verB), 1) << "B does not hold the template once";
    // B's template has codes of B's own.
    EXPECT_NE(mainB, mainA) << "B's template kept A's code";
    // Only the lowest code of each table is compared. An aggregate without grouping returns one
    // row even when nothing matches, and its null then reads as empty text.
    for (const char *sql : {"select min(iCfgCode) from Imp_Cfg where iMainCode = :m and iVerNum = :v",
                            "select min(iFldCode) from Imp_Dest_Fld where iMainCode = :m and iVerNum = :v",
                            "select min(iRuleCode) from Imp_Rules where iMainCode = :m and iVerNum = :v"}) {
        const QStringList inA = templateRows(*a, QString::fromLatin1(sql), mainA, verA, {});
        const QStringList inB = templateRows(*b, QString::fromLatin1(sql), mainB, verB, {});
        EXPECT_NE(inA, inB) << "B's template kept A's codes: " << sql;
    }
    // B's row is a new template, version 1 in "Edit", that names where it came from.
    EXPECT_EQ(templateRows(*b,
                           QStringLiteral("select iVerNum, sStatus, iOrigVerNum, iImpMainCode, iImpVerNum from Imp_Main "
                                          "where iMainCode = :m and iVerNum = :v"),
                           mainB, verB, {}),
              QStringList{QStringLiteral("IVERNUM=1 | SSTATUS=Edit | IORIGVERNUM=1 | IIMPMAINCODE=%1 | IIMPVERNUM=%2")
                              .arg(mainA)
                              .arg(verA)});

    // Codes are each repository's own; everything else, and what the codes point at (the
    // sequence by its number, a column by its name, a table by its name), is the same. The key
    // types of a sequence and the filler of a destination column do not travel in the file; folder
    // codes are the repository's.
    const QString codes = QStringLiteral("iMainCode,iVerNum,iCfgCode,iFldCode,iTblCode,iRuleCode");
    // `what` names the part in failure messages, `sql` is run unchanged on both repositories, and
    // `leftOut` lists further columns to ignore, separated by commas, on top of the shared codes.
    struct Part {
        const char *what;
        QString sql;
        QString leftOut;
    };
    // Rows are sorted by sequence number and by names, not by codes, because codes differ between
    // the repositories and would pair up the wrong rows. With "select *" a column added to a table
    // is compared at once, so one that may differ between repositories has to be named in
    // `leftOut`. The rules use left joins because a rule's field code may belong to a source
    // column or a destination column; an inner join would drop rules that lack a match on either
    // side.
    const Part parts[] = {
        {"sequences", "select * from Imp_Cfg where iMainCode = :m and iVerNum = :v order by iCfgSeq",
         "sSrcKey1Type,sSrcKey2Type,sSrcKey3Type,iTruncateAccTbl"},
        {"source columns",
         "select f.*, c.iCfgSeq as SEQ from Imp_Src_Fld f join Imp_Cfg c on c.iCfgCode = f.iCfgCode "
         "where f.iMainCode = :m and f.iVerNum = :v order by c.iCfgSeq, f.sFldName",
         ""},
        {"destination tables",
         "select t.*, c.iCfgSeq as SEQ from Imp_Dest_Tbl t join Imp_Cfg c on c.iCfgCode = t.iCfgCode "
         "where t.iMainCode = :m and t.iVerNum = :v order by c.iCfgSeq, t.sTblName",
         "iDestDirCode"},
        {"destination columns",
         "select f.*, c.iCfgSeq as SEQ, t.sTblName as TBL from Imp_Dest_Fld f join Imp_Cfg c on c.iCfgCode = "
         "f.iCfgCode join Imp_Dest_Tbl t on t.iTblCode = f.iTblCode where f.iMainCode = :m and f.iVerNum = :v "
         "order by c.iCfgSeq, t.sTblName, f.sFldName",
         "sFldFiller"},
        {"rules",
         "select r.*, c.iCfgSeq as SEQ, s.sFldName as SRC_COLUMN, d.sFldName as DEST_COLUMN from Imp_Rules r "
         "join Imp_Cfg c on c.iCfgCode = r.iCfgCode "
         "left join Imp_Src_Fld s on s.iFldCode = r.iFldCode and s.iMainCode = r.iMainCode "
         "left join Imp_Dest_Fld d on d.iFldCode = r.iFldCode and d.iMainCode = r.iMainCode "
         "where r.iMainCode = :m and r.iVerNum = :v "
         "order by c.iCfgSeq, s.sFldName, d.sFldName, r.iRuleType, r.sRuleName, r.sRulZiv",
         ""},
    };
    for (const Part &part : parts) {
        // A part with an empty `leftOut` gives a list ending in a comma; SkipEmptyParts drops the
        // empty name after it and leaves just the six codes.
        const QStringList leftOut = (codes + QLatin1Char(',') + part.leftOut).split(u',', Qt::SkipEmptyParts);
        const QStringList inA = templateRows(*a, part.sql, mainA, verA, leftOut);
        const QStringList inB = templateRows(*b, part.sql, mainB, verB, leftOut);
        // Two empty lists would count as equal, so A must have at least one row for the comparison
        // to mean anything.
        EXPECT_FALSE(inA.isEmpty()) << "A's template has no " << part.what;
        EXPECT_EQ(inB, inA) << part.what << " differ";
    }
}

} // namespace e2eclient
