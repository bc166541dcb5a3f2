#pragma once
// Repository file tests: a client installation with its data module on either backend (the
// template store's fixture), repository files in its folder, and readers of a file's rows.
#include "TemplateStoreTestSetup.h"
#include "client/repository/ucRepositoryFile.h"
#include "setup/ucSchemaRenderer.h"

#include <QFile>
#include <QProcess>
#include <cmath>

namespace rftest {

using vx::DbConnection;
using vx::SqlStatement;
using vx::client::TRepositoryFile;

// sqlite3's answer to a command on a file (the outside reader that a file is handed to).
inline QString Sqlite3(const QString &file, const QString &command)
{
    QProcess p;
    p.start("sqlite3", {file, command});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A value as text, as a file and a repository must agree on it: numbers without decimals,
// date-times as wall-clock text, null texts empty.
inline QString Normalised(const SqlStatement &q, int column, const QString &kind)
{
    if (kind == u"datetime") {
        const vx::WallClock w = q.wallClockValue(column);
        return w.isNull() ? QString("null") : vx::WallClockText(w);
    }
    const QVariant v = q.value(column);
    if (kind == u"numeric")
        return QString::number(qint64(std::llround(v.toString().toDouble())));
    return v.toString();
}

// The kind of a file column ("numeric", "datetime" or "text") as the repository types it.
inline QString KindOf(const QString &table, const QString &column)
{
    if (column.compare(u"sFolderName", Qt::CaseInsensitive) == 0)
        return "text";
    const QString upper = table.toUpper();
    if (upper == u"IMP_MAP" || upper == u"IMP_MAP_2")
        return "numeric";
    for (const auto &c : vx::setup::RepositorySchema::instance().table(table).columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.type.startsWith(u"numeric") ? "numeric" : c.type.startsWith(u"datetime") ? "datetime" : "text";
    return "text";
}

// Every row of a table as "column=value" texts in the order of `order`, for the given columns
// (all the file has when empty).
inline QStringList RowTexts(DbConnection &db, const QString &table, const QString &where, const QString &order,
                            const QStringList &columns, qint64 code = 0, qint64 ver = 0)
{
    SqlStatement q(db);
    q.setSql("select * from " + table + (where.isEmpty() ? QString() : " where " + where) +
             (order.isEmpty() ? QString() : " order by " + order));
    if (q.hasParam(u"c"))
        q.setValue(u"c", code);
    if (q.hasParam(u"v"))
        q.setValue(u"v", ver);
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        const QSqlRecord rec = q.record();
        const QStringList names = columns.isEmpty() ? [&] {
            QStringList all;
            for (int i = 0; i < rec.count(); ++i)
                all << rec.fieldName(i);
            return all;
        }()
                                                    : columns;
        for (const QString &c : names)
            cells << c + "=" + Normalised(q, q.columnIndex(c), KindOf(table, c));
        rows << cells.join("|");
    }
    return rows;
}

// The whole content of a file, table by table.
inline QStringList FileContent(DbConnection &file)
{
    QStringList all;
    for (const QString &t : vx::client::kRepositoryFileTables)
        all << t << RowTexts(file, t, {}, "1, 2, 3, 4", {});
    return all;
}

inline int Count(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    return q.next() ? int(q.numberValue(0)) : -1;
}

constexpr qint64 kCode = 12, kVer = 3;

class FileFixture : public tstest::StoreFixture {
protected:
    QString newFile(const QString &name)
    {
        const QString path = inst->root.path() + "/" + name;
        vx::client::CreateRepositoryFile(path);
        return path;
    }
    // A template as the tests export it: two sequences with rules on source and destination
    // columns, an XML element, parallel links, no approval date, and data folders that the
    // repository names for its source and its first destination table.
    void seed(DbConnection &db, qint64 code)
    {
        tstest::TemplateShape shape;
        shape.code = code;
        shape.ver = kVer;
        tstest::SeedTemplate(db, shape);
        SqlStatement q(db);
        q.setSql("update Imp_Main set dtApproved = null where iMainCode = :c");
        q.setValue(u"c", code);
        q.exec();
        // Data folders 71 and 72, which the repository names.
        const char *const folders[] = {"update Imp_Src set iSrcDirCode = 71 where iMainCode = :c",
                                       "update Imp_Dest_Tbl set iDestDirCode = 72 where iMainCode = :c and iTblCode = 31"};
        for (const char *sql : folders) {
            q.setSql(sql);
            q.setValue(u"c", code);
            q.exec();
        }
        if (Count(repo(), "select count(*) from Sys_Dir where iDirCode = 71") == 0) {
            tstest::InsertFilled(repo(), "Sys_Dir", {{"iDirCode", 71}, {"sDirName", "Inbound"}});
            tstest::InsertFilled(repo(), "Sys_Dir", {{"iDirCode", 72}, {"sDirName", "Outbound"}});
        }
    }
};

} // namespace rftest
