#pragma once
// The template store's tests: a client installation with its data module (SQLite or the
// PostgreSQL test server), an edit buffer (an SQLite file with the repository schema), a small
// template editor whose datasets read one of the two, and a template whose every column holds a
// value of its own: an XML source, two processing sequences with source columns, destination
// tables and columns, rules on both kinds of column, an XML element list and parallel links.
#include "DataModuleTestSetup.h"
#include "client/foundation/ucTableRowWriter.h"
#include "client/foundation/ucTemplateEditorLink.h"
#include "client/foundation/ucTemplateStore.h"
#include "common/ucRowSet.h"
#include "setup/ucSchemaModel.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <map>

namespace tstest {

using vx::DbConnection;
using vx::SqlStatement;
using vx::TRowSet;
using vx::client::TQueryDataSet;

// The template every test starts from: code 12, version 2, and its row codes.
constexpr qint64 kCode = 12;
constexpr qint64 kVer = 2;
constexpr qint64 kCfg1 = 501, kCfg2 = 502;
const QString kPassword = QStringLiteral("s3cret;pw");

// The editor: datasets over the database it edits (the repository, or its edit buffer).
class TestEditor : public vx::client::TTemplateEditorLink {
public:
    TestEditor(DbConnection &data, DbConnection &buffer) : buffer_(buffer)
    {
        const auto make = [&](const QString &sql) {
            sets_.push_back(std::make_unique<TQueryDataSet>(data));
            sets_.back()->SetSQL(sql);
            return sets_.back().get();
        };
        const QString byVersion = " where iMainCode = :IMAINCODE and iVerNum = :IVERNUM";
        main_ = make("select * from Imp_Main" + byVersion);
        src_ = make("select * from Imp_Src" + byVersion);
        dest_ = make("select * from Imp_Dest" + byVersion);
        xml_ = make("select * from Xml_List" + byVersion);
        cfg_ = make("select * from Imp_Cfg" + byVersion + " order by iCfgSeq");
        srcFld_ = make("select * from Imp_Src_Fld" + byVersion + " and iCfgCode = :iCfgCode order by iFldPosInFile");
        destTbl_ = make("select * from Imp_Dest_Tbl" + byVersion + " and iCfgCode = :iCfgCode order by iTblSeq");
        destFld_ = make("select * from Imp_Dest_Fld" + byVersion + " and iCfgCode = :iCfgCode order by iFldPosInFile");
        errors_ = make("select * from Sys_ErrorsSet");
        vx::client::BindTableRowWriter(*cfg_, "Imp_Cfg");
    }

    TQueryDataSet &qry_IMP_MAIN() override { return *main_; }
    TQueryDataSet &qry_IMP_SRC() override { return *src_; }
    TQueryDataSet &qry_IMP_DEST() override { return *dest_; }
    TQueryDataSet &qry_xml_List() override { return *xml_; }
    TQueryDataSet &qry_Imp_Cfg() override { return *cfg_; }
    TQueryDataSet &qry_Imp_Src_Fld() override { return *srcFld_; }
    TQueryDataSet &qry_Imp_Dest_Tbl() override { return *destTbl_; }
    TQueryDataSet &qry_Imp_Dest_Fld() override { return *destFld_; }
    TQueryDataSet &tb_Sys_ErrorsSet() override { return *errors_; }
    DbConnection &EditBuffer() override { return buffer_; }
    QString sUserId() const override { return user; }
    void setSrcPassword(const QString &p) override { srcPassword = p; }
    void setDestPassword(const QString &p) override { destPassword = p; }
    void OpenDestTblSrcFlds(bool useCurrentSort) override
    {
        ++detailOpens;
        lastUseCurrentSort = useCurrentSort;
        for (TQueryDataSet *ds : {srcFld_, destTbl_, destFld_}) {
            ds->Close();
            ds->SetParam("IMAINCODE", main_->Statement().paramValue(u"IMAINCODE"));
            ds->SetParam("IVERNUM", main_->Statement().paramValue(u"IVERNUM"));
            ds->SetParam("iCfgCode", cfg_->Eof() ? QVariant() : cfg_->Value("iCfgCode"));
            ds->Open();
        }
    }
    void setReadOnly() override { ++readOnlyCalls; }

    QString user = QStringLiteral("EDITOR");
    QString srcPassword = QStringLiteral("unset"), destPassword = QStringLiteral("unset");
    int detailOpens = 0, readOnlyCalls = 0;
    bool lastUseCurrentSort = true;

private:
    DbConnection &buffer_;
    std::vector<std::unique_ptr<TQueryDataSet>> sets_;
    TQueryDataSet *main_, *src_, *dest_, *xml_, *cfg_, *srcFld_, *destTbl_, *destFld_, *errors_;
};

// A value of its own for every column of a row, fitting the column's type and width.
inline QVariant DistinctValue(const vx::setup::ColumnDef &c, int seed)
{
    static const QRegularExpression sized(QStringLiteral("\\((\\d+)"));
    const auto m = sized.match(c.type);
    const int width = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (c.type.startsWith(QLatin1String("numeric"))) {
        qint64 limit = 1;
        for (int i = 0; i < std::min(width, 9); ++i)
            limit *= 10;
        return qint64(seed % limit);
    }
    if (c.type == QLatin1String("datetime"))
        return QDateTime(QDate(2001, 1, 1).addDays(seed), QTime(8, seed % 60, 0));
    QString text = c.name + "_" + QString::number(seed);
    if (width > 0)
        text = text.right(width);
    return text;
}

// Inserts a row with a distinct value in every column the repository schema gives the table;
// `set` overrides (a null QVariant writes NULL).
inline void InsertFilled(DbConnection &db, const QString &table, const std::map<QString, QVariant> &set)
{
    static int seed = 100;
    QStringList columns, params;
    std::vector<QVariant> values;
    for (const vx::setup::ColumnDef &c : vx::setup::RepositorySchema::instance().table(table).columns) {
        if (c.oracleOnly)
            continue;
        QVariant v = DistinctValue(c, ++seed);
        for (const auto &[name, value] : set) {
            if (name.compare(c.name, Qt::CaseInsensitive) == 0)
                v = value;
        }
        columns << c.name;
        params << ":" + c.name;
        values.push_back(v);
    }
    SqlStatement q(db);
    q.setSql("insert into " + table + " (" + columns.join(',') + ") values (" + params.join(',') + ")");
    for (int i = 0; i < columns.size(); ++i)
        q.setValue(columns[i], values[size_t(i)]);
    q.exec();
}

struct TemplateShape {
    qint64 code = kCode;
    qint64 ver = kVer;
    QString status = QStringLiteral("Ready");
    QString srcType = QStringLiteral("XML-RS");
    QVariant srcCursorLocation = QStringLiteral("Server");
    QVariant transControl = QString();  // empty text
    QVariant stopDBErr = QVariant();    // NULL
    bool withSource = true;
    int sequences = 2;
};

// The template: version row, connections, XML list, sequences (codes 501, 502, ...) each with two
// source columns, destination tables and columns, and rules on a source and a destination
// column; parallel links from and to it.
inline void SeedTemplate(DbConnection &db, const TemplateShape &t = {})
{
    const QString suffix = QString("_%1_%2").arg(t.code).arg(t.ver);
    const std::map<QString, QVariant> keys = {{"iMainCode", t.code}, {"iVerNum", t.ver}};
    const auto with = [&](std::map<QString, QVariant> more) {
        more.insert(keys.begin(), keys.end());
        return more;
    };
    InsertFilled(db, "Imp_Main",
                 with({{"sStatus", t.status}, {"iDeleted", 0}, {"iLocked", 1}, {"sRecord_Type", "DPT"},
                       {"iclass_level", 0}, {"icaveat_id", 0}, {"sLockedBy", "HOLDER"}, {"sRulesTrgOn", "1"}}));
    // A sealed value is Latin-1 text; the widened columns are text columns.
    const QString stored =
        QString::fromLatin1(vx::StoredPassword(db.dialect(), kPassword, vx::TStoredPasswordKey::Password));
    if (t.withSource)
        InsertFilled(db, "Imp_Src",
                     with({{"sDBType", t.srcType}, {"sDBPassword", stored}, {"sCursorLocation", t.srcCursorLocation},
                           {"sCursorType", "Dynamic"}}));
    InsertFilled(db, "Imp_Dest",
                 with({{"sDBPassword", stored}, {"sTransControl", t.transControl}, {"sStopDBErr", t.stopDBErr}}));
    InsertFilled(db, "Xml_List", with({{"sXmlElement", "Order"}, {"sXmlFile", "orders.xml"},
                                       {"sTableName", "ORDERS" + suffix}}));
    for (int s = 1; s <= t.sequences; ++s) {
        const qint64 cfg = 500 + s;
        const auto inCfg = [&](std::map<QString, QVariant> more) {
            more["iCfgCode"] = cfg;
            return with(more);
        };
        InsertFilled(db, "Imp_Cfg",
                     inCfg({{"iCfgSeq", s}, {"sDescription", QString("Sequence %1").arg(s)},
                            {"sSrcSqlQry", "select * from ORDERS" + suffix + " where ORDERS" + suffix + ".n > 0"},
                            {"sSqlHeader", "delete from LINES" + suffix}, {"sSqlFooter", "-- ORDERS" + suffix},
                            {"iCurrentCounter", 77}, {"iNumberBase", 16}}));
        for (int f = 1; f <= 2; ++f)
            InsertFilled(db, "Imp_Src_Fld", inCfg({{"iFldCode", 10 * s + f}, {"iFldPosInFile", f}}));
        // Sequence 1 has two destination tables, the others one; table codes 31, 32 / 41 ...
        const int tables = s == 1 ? 2 : 1;
        for (int tb = 1; tb <= tables; ++tb) {
            const qint64 tbl = 10 * (s + 2) + tb;
            InsertFilled(db, "Imp_Dest_Tbl", inCfg({{"iTblCode", tbl}, {"iTblSeq", tb}}));
            for (int f = 1; f <= 2; ++f)
                InsertFilled(db, "Imp_Dest_Fld",
                             inCfg({{"iFldCode", 10 * tbl + f}, {"iTblCode", tbl}, {"iFldPosInFile", f}}));
        }
        // A rule on the first source column and one on the first destination column.
        InsertFilled(db, "Imp_Rules", inCfg({{"iRuleCode", 900 + 10 * s + 1}, {"iFldCode", 10 * s + 1}}));
        InsertFilled(db, "Imp_Rules",
                     inCfg({{"iRuleCode", 900 + 10 * s + 2}, {"iFldCode", 10 * (10 * (s + 2) + 1) + 1}}));
    }
    SqlStatement q(db);
    q.setSql("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (:a, :b, :c, :d)");
    const std::tuple<qint64, qint64, qint64, qint64> links[] = {{t.code, t.ver, 30, 1}, {40, 1, t.code, t.ver}};
    for (const auto &[a, b, c, d] : links) {
        q.setValue(u"a", a);
        q.setValue(u"b", b);
        q.setValue(u"c", c);
        q.setValue(u"d", d);
        q.exec();
    }
}

// The template tables a version has rows in.
const QStringList kVersionTables = {"Imp_Main", "Imp_Src", "Imp_Dest", "Xml_List", "Imp_Cfg",
                                    "Imp_Src_Fld", "Imp_Dest_Tbl", "Imp_Dest_Fld", "Imp_Rules"};

inline int CountRows(DbConnection &db, const QString &table, const QString &where, qint64 code, qint64 ver)
{
    SqlStatement q(db);
    q.setSql("select count(*) from " + table + " where " + where);
    if (q.hasParam(u"c"))
        q.setValue(u"c", code);
    if (q.hasParam(u"v"))
        q.setValue(u"v", ver);
    q.exec();
    return q.next() ? int(q.numberValue(0)) : -1;
}

// Rows per template table of a version.
inline std::map<QString, int> VersionCounts(DbConnection &db, qint64 code, qint64 ver)
{
    std::map<QString, int> counts;
    for (const QString &t : kVersionTables)
        counts[t] = CountRows(db, t, "iMainCode = :c and iVerNum = :v", code, ver);
    counts["IMP_MAIN_PRL"] = CountRows(db, "IMP_MAIN_PRL",
                                       "(iMainCode = :c and iVerNum = :v) or (iMainCode_Prl = :c and iVerNum_Prl = :v)",
                                       code, ver);
    return counts;
}

inline TRowSet Rows(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    TRowSet rows;
    rows.Open(q);
    return rows;
}

// Injected failures: every insert into (or delete from) a table raises.
inline void FailOn(DbConnection &db, const QString &event, const QString &table)
{
    const QString name = "vx_fail_" + table.toLower();
    if (db.dbType() == 6) {
        db.exec("create trigger " + name + " before " + event + " on " + table +
                " begin select raise(abort, 'injected failure'); end");
        return;
    }
    db.exec("create or replace function " + name +
            "() returns trigger language plpgsql as $$ begin raise exception 'injected failure'; end $$");
    db.exec("create trigger " + name + " before " + event + " on " + table + " for each row execute function " +
            name + "()");
}

// An SQLite file with the repository schema: the editor's edit buffer.
inline std::unique_ptr<DbConnection> MakeEditBuffer(const QString &file)
{
    auto buffer = DbConnection::openSqliteFile(file);
    vx::setup::TRepositoryCreator(*buffer).create();
    return buffer;
}

// The installation with its data module and an edit buffer, on either backend.
class StoreFixture : public testing::TestWithParam<vxtest::Backend> {
protected:
    void SetUp() override
    {
        inst = std::make_unique<dmtest::Installation>(GetParam());
        dm = inst->start();
        ASSERT_TRUE(dm->bConnected);
        buffer = MakeEditBuffer(inst->root.path() + "/buffer.db");
    }
    void TearDown() override
    {
        dm.reset();
        inst.reset();
    }
    DbConnection &repo() { return *dm->dbMain; }
    // The template list (the data module's list of live versions) on the version.
    void selectInList(qint64 code, qint64 ver)
    {
        if (!dm->qry_Imp_Main->Active())
            dm->SetTemplateSecurity(QString(), "(0)", {"20", "20", "20"});
        else
            dm->qry_Imp_Main->Open();
        TQueryDataSet &list = *dm->qry_Imp_Main;
        for (list.First(); !list.Eof(); list.Next()) {
            if (list.Integer("iMainCode") == code && list.Integer("iVerNum") == ver)
                return;
        }
        FAIL() << "version not in the list";
    }

    std::unique_ptr<dmtest::Installation> inst;
    std::unique_ptr<vx::client::Tdm_main> dm;
    std::unique_ptr<DbConnection> buffer;
};

} // namespace tstest
