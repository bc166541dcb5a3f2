#pragma once
// A client installation (SQLite or the PostgreSQL test server) with its data module, for the
// reference-list tests: files written into a private folder, rows read back, the families the
// rule editor was told to reload, and rules run by an engine loaded as a job loads it.
#include "DataModuleTestSetup.h"
#include "client/foundation/dmMain.h"
#include "common/ucRowSet.h"
#include "expr/ucJobEngineSetup.h"
#include "expr/ucUniCodeExpression.h"

#include <QSignalSpy>

namespace reftest {

using vx::DbConnection;
using vx::SqlStatement;
using vxtest::Backend;

class RefDataFixture : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        inst = std::make_unique<dmtest::Installation>(GetParam());
        dm = inst->start();
        ASSERT_TRUE(dm->bConnected);
        dm->OpenStandingDataSets();
        changed = std::make_unique<QSignalSpy>(dm.get(), &vx::client::Tdm_main::ReferenceListChanged);
    }
    void TearDown() override
    {
        changed.reset();
        dm.reset();
        inst.reset();
    }

    DbConnection &db() { return *dm->dbMain; }
    void exec(const QString &sql) { db().exec(sql); }
    QString write(const QString &name, const QByteArray &bytes) { return files.write(name, bytes); }

    // The rows of a select, each row's columns joined by "|".
    QStringList rows(const QString &sql)
    {
        SqlStatement q(db());
        q.setSql(sql);
        vx::TRowSet set;
        set.Open(q);
        QStringList out;
        for (set.First(); !set.Eof(); set.Next()) {
            QStringList cols;
            for (int c = 0; c < set.FieldNames().size(); ++c)
                cols << vx::TRowSet::VariantText(set.Value(c));
            out << cols.join('|');
        }
        return out;
    }
    QString one(const QString &sql) { return rows(sql).value(0); }

    // The families the windows told the rule editor about since the last call.
    QList<vx::client::TReferenceList> flags()
    {
        QList<vx::client::TReferenceList> out;
        for (const QList<QVariant> &args : *changed)
            out << args.at(0).value<vx::client::TReferenceList>();
        changed->clear();
        return out;
    }

    // A rule run by an engine made and loaded as a job makes and loads it.
    QString rule(const QString &text)
    {
        vx::TJobEngineSetup setup;
        setup.jobId = 1;
        setup.userName = "TESTER";
        auto engine = vx::CreateJobEngine(db(), setup);
        vx::LoadReferenceLists(*engine, db());
        bool isNull = false;
        return engine->ExecExpression(text, isNull);
    }

    std::unique_ptr<dmtest::Installation> inst;
    std::unique_ptr<vx::client::Tdm_main> dm;
    std::unique_ptr<QSignalSpy> changed;
    vxtest::TempDir files;
};

} // namespace reftest
