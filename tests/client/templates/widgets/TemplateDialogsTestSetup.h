#pragma once
// The template dialogs' tests: a client installation with its data module (SQLite or the
// PostgreSQL test server), a stored template (code 12, version 2), and the template window as
// the dialogs see it: its three rows on the repository, each post written at once, the level
// and caveat boxes, the password boxes (stored sealed when a connection row is posted, as the
// window does) and the test connections through the server's connector.
#include "ScriptedPrompter.h"
#include "TemplateStoreTestSetup.h"
#include "WidgetTestSupport.h"
#include "client/foundation/ucTableRowWriter.h"
#include "client/templates/ucTemplateDialogCaller.h"
#include "common/ucConnector.h"
#include "common/ucStoredValues.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

namespace dlgtest {

using tstest::kCode;
using tstest::kVer;
using vx::client::TChoiceList;
using vx::client::TQueryDataSet;
using vxtest::Backend;

class TestTemplateWindow : public vx::client::TTemplateDialogCaller {
public:
    explicit TestTemplateWindow(vx::DbConnection &repo) : repo_(repo)
    {
        const auto make = [&](TQueryDataSet &ds, const QString &table) {
            ds.SetSQL("select * from " + table + " where iMainCode = :IMAINCODE and iVerNum = :IVERNUM");
            vx::client::BindTableRowWriter(ds, table);
        };
        make(main_, "Imp_Main");
        make(src_, "Imp_Src");
        make(dest_, "Imp_Dest");
        const auto sealPassword = [this](const QString *password) {
            return [this, password](TQueryDataSet &row) {
                row.SetFieldValue(row.FieldIndex("sDBPassword"),
                                  QString::fromLatin1(vx::StoredPassword(repo_.dialect(), *password,
                                                                        vx::TStoredPasswordKey::Password)));
            };
        };
        src_.BeforePost = sealPassword(&srcPassword);
        dest_.BeforePost = sealPassword(&destPassword);
    }

    // Opens the three rows of the template.
    void Open(qint64 code = kCode, qint64 ver = kVer)
    {
        for (TQueryDataSet *ds : {&main_, &src_, &dest_}) {
            ds->Close();
            ds->SetParam("IMAINCODE", code);
            ds->SetParam("IVERNUM", ver);
            ds->Open();
        }
        // The window's password boxes hold the stored passwords in clear.
        srcPassword = vx::ReadStoredPassword(src_.Value("sDBPassword"), vx::TStoredPasswordKey::Password);
        destPassword = vx::ReadStoredPassword(dest_.Value("sDBPassword"), vx::TStoredPasswordKey::Password);
    }

    TQueryDataSet *qry_IMP_MAIN() override { return &main_; }
    TQueryDataSet &qry_IMP_SRC() override { return src_; }
    TQueryDataSet &qry_IMP_DEST() override { return dest_; }
    vx::client::TMyOpenType Open_type() const override { return openType; }
    bool bDBSrc() const override { return dbSrc; }
    bool bDBDest() const override { return dbDest; }
    void TemplateChanged() override { ++changes; }
    void RowPosted(TQueryDataSet &row) override { posted << (&row == &main_ ? "IMP_MAIN" : &row == &src_ ? "IMP_SRC" : "IMP_DEST"); }
    TChoiceList ClassList() const override { return levels; }
    void SetClassIndex(int index) override { levels.index = index; }
    TChoiceList CaveatList() const override { return caveats; }
    void SetCaveatIndex(int index) override { caveats.index = index; }
    QString SrcPassword() const override { return srcPassword; }
    void SetSrcPassword(const QString &p) override { srcPassword = p; }
    QString DestPassword() const override { return destPassword; }
    void SetDestPassword(const QString &p) override { destPassword = p; }
    bool Set_Src_DB(bool bSubmit) override { return connect(src_, bSubmit, "Source: "); }
    bool Set_Dest_DB(bool bSubmit) override { return connect(dest_, bSubmit, "Destination: "); }

    vx::client::TMyOpenType openType = vx::client::mytView;
    bool dbSrc = true, dbDest = true;
    TChoiceList levels{{"Public", "Internal", "Secret"}, {"10", "20", "30"}, 1};
    TChoiceList caveats{{"NOFORN", "EYES ONLY"}, {"3", "4"}, -1};
    QString srcPassword, destPassword;
    int changes = 0;
    QStringList posted;
    QList<bool> testsAsSubmit;

private:
    // The window's test connection, for an "OLE DB" side: the row's current string.
    bool connect(TQueryDataSet &row, bool bSubmit, const QString &prefix)
    {
        testsAsSubmit << bSubmit;
        try {
            const QString connStr = row.Text("sDBConnStr");
            const vx::TConnTarget target =
                vx::ResolveConnTarget(row.Text("sDBType"), connStr, repo_.dbType(), QString());
            vx::OpenTargetConnection(target, connStr);
            return true;
        } catch (const std::exception &e) {
            vx::client::DisplayErrorBox(prefix + QString::fromUtf8(e.what()));
            return false;
        }
    }

    vx::DbConnection &repo_;
    TQueryDataSet main_{repo_}, src_{repo_}, dest_{repo_};
};

// The installation, the stored template, the prompter and the window.
class DialogFixture : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        inst = std::make_unique<dmtest::Installation>(GetParam());
        dm = inst->start();
        ASSERT_TRUE(dm->bConnected);
        tstest::SeedTemplate(repo());
        window = std::make_unique<TestTemplateWindow>(repo());
    }
    void TearDown() override
    {
        window.reset();
        dm.reset();
        inst.reset();
    }

    vx::DbConnection &repo() { return *dm->dbMain; }
    QVariant scalar(const QString &sql) { return dmtest::Scalar(repo(), sql); }
    void exec(const QString &sql) { repo().exec(sql); }
    // The stored value of a column of the template's row in a table.
    QVariant stored(const QString &table, const QString &column)
    {
        return scalar(QString("select %1 from %2 where iMainCode = %3 and iVerNum = %4").arg(column, table).arg(kCode).arg(kVer));
    }

    // Runs a modal dialog: `act` runs inside its event loop (pictures, clicks), then the dialog
    // must be gone.
    template <class TDialog>
    void run(TDialog *dialog, const std::function<void(TDialog *)> &act)
    {
        QPointer<TDialog> guard(dialog);
        vxtest::AnswerNextModal([&](QWidget *) {
            act(dialog);
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                guard->QDialog::done(QDialog::Rejected);
            }
        });
        dialog->exec();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return guard.isNull();
        }));
    }

    std::unique_ptr<dmtest::Installation> inst;
    std::unique_ptr<vx::client::Tdm_main> dm;
    vxtest::ScriptedPrompter prompter;
    std::unique_ptr<TestTemplateWindow> window;
};

} // namespace dlgtest
