#pragma once
// A template window's session without the window, over the template store's installation (SQLite
// or the PostgreSQL test server): the version opened as the main window opens it, the person's
// answers scripted.
#include "ScriptedPrompter.h"
#include "TemplateStoreTestSetup.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucSequenceCommands.h"

namespace sessiontest {

using namespace tstest;
using vx::client::TConfigSession;
using vx::client::TConfigSessionWindow;
using vx::client::TMyOpenType;
using vxtest::Backend;

class SessionFixture : public StoreFixture {
protected:
    // The session and its sequence commands go before the data module they use.
    void TearDown() override
    {
        seq.reset();
        session.reset();
        StoreFixture::TearDown();
    }
    // Every row of the test template removed from the repository.
    void removeTemplate()
    {
        seq.reset();
        session.reset();
        for (const QString &table : kVersionTables)
            repo().exec("delete from " + table + " where iMainCode = 12");
        repo().exec("delete from IMP_MAIN_PRL");
    }
    std::unique_ptr<TConfigSession> open(TMyOpenType mode, qint64 code = kCode, qint64 ver = kVer)
    {
        selectInList(code, ver);
        auto s = std::make_unique<TConfigSession>(*dm, window, mode, QStringLiteral("EDITOR"));
        s->iMainCode = double(code);
        s->iVerNum = double(ver);
        s->OpenTemplate();
        s->PrepareShow();
        return s;
    }
    // A value of the current row changed and posted.
    static void put(TQueryDataSet &ds, const char *field, const QVariant &value)
    {
        if (ds.State() == vx::client::TDataSetState::Browse)
            ds.Edit();
        ds.SetFieldValue(ds.FieldIndex(QString::fromLatin1(field)), value);
        ds.Post();
    }
    // A column of every row, in the dataset's order.
    static QStringList column(TQueryDataSet &ds, const char *field)
    {
        QStringList values;
        ds.FetchAll();
        const int c = ds.FieldIndex(QString::fromLatin1(field));
        for (int row = 0; row < ds.RecordCount(); ++row)
            values << TRowSet::VariantText(ds.RowValue(row, c));
        return values;
    }
    QString stored(const QString &sql) { return TRowSet::VariantText(Rows(repo(), sql).Value(0)); }

    TConfigSessionWindow window;
    vxtest::ScriptedPrompter prompter;
    std::unique_ptr<TConfigSession> session;
    std::unique_ptr<vx::client::TSequenceCommands> seq;
};

} // namespace sessiontest
