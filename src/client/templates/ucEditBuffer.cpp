#include "ucEditBuffer.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "setup/ucSchemaModel.h"
#include "setup/ucSchemaRenderer.h"

#include <QRegularExpression>
#include <cmath>

namespace vx::client {

namespace {

// How a column's values are compared and written: the repository may be PostgreSQL (numbers as
// decimal texts, times with microseconds) while the buffer is SQLite (numbers as integers or
// reals, times as text), so values are brought to one form per kind before they are compared.
enum class TValueKind { Integer, Decimal, DateTime, Bytes, Text };

TValueKind KindOf(const setup::ColumnDef &c)
{
    static const QRegularExpression numeric(QStringLiteral("^numeric\\(\\d+(?:,(\\d+))?\\)$"));
    const auto m = numeric.match(c.type);
    if (m.hasMatch())
        return m.captured(1).toInt() > 0 ? TValueKind::Decimal : TValueKind::Integer;
    if (c.type == QLatin1String("datetime"))
        return TValueKind::DateTime;
    if (c.type.startsWith(QLatin1String("varbinary")))
        return TValueKind::Bytes;
    return TValueKind::Text;
}

// The value in its kind's one form; null stays null.
QVariant Normalised(const QVariant &v, TValueKind kind)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (kind) {
    case TValueKind::Integer: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok ? n : qint64(std::llround(v.toDouble()));
    }
    case TValueKind::Decimal:
        return v.toDouble();
    case TValueKind::DateTime: {
        QDateTime t;
        if (!ReadDateTime(v, t))
            return v.toString();
        // Milliseconds are what both sides keep; the wall-clock reading is what is stored.
        return QDateTime(t.date(), QTime::fromMSecsSinceStartOfDay(t.time().msecsSinceStartOfDay()));
    }
    case TValueKind::Bytes:
        return v.toByteArray();
    case TValueKind::Text:
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    }
    return v;
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return std::abs(a.toDouble() - b.toDouble()) <= 1e-9 * std::max(1.0, std::abs(a.toDouble()));
    return a == b;
}

// A table of the buffer as the schema gives it: its columns with their kinds and its key (every
// column where the table has no primary key, as the parallel links).
struct TTableShape {
    QString name;
    QStringList columns;
    std::vector<TValueKind> kinds;
    std::vector<bool> defaulted;  // the column has a default value in the table
    std::vector<bool> lockColumns;  // the edit lock (iLocked, sLockedBy of Imp_Main)
    std::vector<bool> stampColumns;  // who saved last and when (sApprovedBy, dtApproved of Imp_Main)
    std::vector<int> key;  // indexes into columns

    static const TTableShape &of(const QString &table);
};

QString KeyText(const TTableShape &shape, const QVariantList &row)
{
    QStringList parts;
    for (int i : shape.key)
        parts << (row[i].isNull() ? QStringLiteral("\x01") : row[i].toString());
    return parts.join(QChar(0x1f));
}

QString KeyCondition(const TTableShape &shape)
{
    QStringList where;
    for (int i : shape.key)
        where << shape.columns[i] + " = :k_" + shape.columns[i];
    return where.join(QLatin1String(" and "));
}

// Repository numbers read as the database's text: a driver's double would lose the digits of
// a numeric(19,0) above 2^53, and the value read back after a commit would then differ from the
// one written.
void ReadNumbersExactly(SqlStatement &q)
{
    q.query().setNumericalPrecisionPolicy(QSql::HighPrecision);
}

void BindKey(SqlStatement &q, const TTableShape &shape, const QVariantList &row)
{
    for (int i : shape.key)
        q.setValue(QString("k_" + shape.columns[i]), row[i]);
}

} // namespace

// The rows of one table, normalised, by key text; and which columns the repository has.
struct TTemplateEditBuffer::TTableRows {
    std::map<QString, QVariantList> rows;
};

const QStringList &TTemplateEditBuffer::Tables()
{
    static const QStringList tables = {"Imp_Main",    "Imp_Src",      "Imp_Dest",     "Xml_List",
                                       "IMP_MAIN_PRL", "Imp_Cfg",      "Imp_Src_Fld",  "Imp_Dest_Tbl",
                                       "Imp_Dest_Fld", "Imp_Rules"};
    return tables;
}

namespace {

TTableShape MakeShape(const QString &table)
{
    const setup::TableDef &def = setup::RepositorySchema::instance().table(table);
    TTableShape s;
    s.name = def.name;
    for (const setup::ColumnDef &c : def.columns) {
        if (c.oracleOnly)
            continue;
        s.columns << c.name;
        s.kinds.push_back(KindOf(c));
        s.defaulted.push_back(c.defaultKind != setup::DefaultKind::None);
        s.lockColumns.push_back(table.compare(QLatin1String("Imp_Main"), Qt::CaseInsensitive) == 0 &&
                                (c.name.compare(QLatin1String("iLocked"), Qt::CaseInsensitive) == 0 ||
                                 c.name.compare(QLatin1String("sLockedBy"), Qt::CaseInsensitive) == 0));
        s.stampColumns.push_back(table.compare(QLatin1String("Imp_Main"), Qt::CaseInsensitive) == 0 &&
                                 (c.name.compare(QLatin1String("sApprovedBy"), Qt::CaseInsensitive) == 0 ||
                                  c.name.compare(QLatin1String("dtApproved"), Qt::CaseInsensitive) == 0));
    }
    for (int i = 0; i < s.columns.size(); ++i) {
        if (!def.primaryKey || def.primaryKey->columns.contains(s.columns[i], Qt::CaseInsensitive))
            s.key.push_back(i);
    }
    return s;
}

// Built once, before any buffer works: the shapes are read from every thread.
const TTableShape &TTableShape::of(const QString &table)
{
    static const std::map<QString, TTableShape> shapes = [] {
        std::map<QString, TTableShape> all;
        for (const QString &t : TTemplateEditBuffer::Tables())
            all.emplace(t, MakeShape(t));
        return all;
    }();
    return shapes.at(table);
}

} // namespace

TTemplateEditBuffer::TTemplateEditBuffer(Tdm_main &dm, DbConnection &repository, bool bEditing)
    : dm_(dm), repository_(repository), editing_(bEditing)
{
    if (!dir_.isValid())
        throw EVxError("The template's work file cannot be created: " + dir_.errorString());
    db_ = DbConnection::openSqliteFile(dir_.filePath(QStringLiteral("template.db")));
    for (const QString &table : Tables())
        db_->exec(setup::SchemaRenderer::tableStatement(db_->dialect(), table));
    if (editing_)
        dm_.bEditTransaction = true;
}

TTemplateEditBuffer::~TTemplateEditBuffer()
{
    Close();
    db_.reset();
}

void TTemplateEditBuffer::Close()
{
    if (editing_)
        dm_.bEditTransaction = false;
    editing_ = false;
}

TTemplateEditBuffer::TTableRows TTemplateEditBuffer::readBuffer(const QString &table)
{
    const TTableShape &shape = TTableShape::of(table);
    SqlStatement q(*db_);
    q.setSql("select " + shape.columns.join(',') + " from " + shape.name);
    q.exec();
    TTableRows out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < shape.columns.size(); ++i)
            row << Normalised(q.value(i), shape.kinds[size_t(i)]);
        out.rows.emplace(KeyText(shape, row), row);
    }
    return out;
}

TTemplateEditBuffer::TTableRows TTemplateEditBuffer::readRepository(const QString &table)
{
    const TTableShape &shape = TTableShape::of(table);
    SqlStatement q(repository_);
    // "*": a repository that lacks a column the latest form added reads it as null.
    q.setSql("select * from " + shape.name + " where iMainCode = :iMainCode and iVerNum = :iVerNum");
    q.setValue(u"iMainCode", mainCode_);
    q.setValue(u"iVerNum", verNum_);
    ReadNumbersExactly(q);
    q.exec();
    const QSqlRecord record = q.record();
    std::vector<int> at;
    for (const QString &c : shape.columns) {
        int found = -1;
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).compare(c, Qt::CaseInsensitive) == 0)
                found = i;
        }
        at.push_back(found);
    }
    TTableRows out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < shape.columns.size(); ++i)
            row << (at[size_t(i)] < 0 ? QVariant() : Normalised(q.value(at[size_t(i)]), shape.kinds[size_t(i)]));
        out.rows.emplace(KeyText(shape, row), row);
    }
    return out;
}

void TTemplateEditBuffer::writeBuffer(const QString &table, const TTableRows &rows)
{
    const TTableShape &shape = TTableShape::of(table);
    db_->exec("delete from " + shape.name);
    if (rows.rows.empty())
        return;
    QStringList params;
    for (const QString &c : shape.columns)
        params << ":" + c;
    SqlStatement q(*db_);
    q.setSql("insert into " + shape.name + " (" + shape.columns.join(',') + ") values (" + params.join(',') + ")");
    for (const auto &[key, row] : rows.rows) {
        for (int i = 0; i < shape.columns.size(); ++i)
            q.setValue(shape.columns[i], row[i]);
        q.exec();
    }
}

void TTemplateEditBuffer::Load(qint64 iMainCode, qint64 iVerNum)
{
    mainCode_ = iMainCode;
    verNum_ = iVerNum;
    std::map<QString, std::shared_ptr<TTableRows>> loaded;
    for (const QString &table : Tables())
        loaded[table] = std::make_shared<TTableRows>(readRepository(table));
    db_->inOwnTransaction([&] {
        for (const QString &table : Tables())
            writeBuffer(table, *loaded[table]);
    });
    loaded_ = std::move(loaded);
}

bool TTemplateEditBuffer::HasChanges(bool withSaveStamp)
{
    for (const QString &table : Tables()) {
        const TTableShape &shape = TTableShape::of(table);
        const TTableRows now = readBuffer(table);
        const auto it = loaded_.find(table);
        const TTableRows empty;
        const TTableRows &was = it == loaded_.end() ? empty : *it->second;
        if (now.rows.size() != was.rows.size())
            return true;
        for (const auto &[key, row] : now.rows) {
            const auto old = was.rows.find(key);
            if (old == was.rows.end())
                return true;
            for (int i = 0; i < shape.columns.size(); ++i) {
                if (!withSaveStamp && shape.stampColumns[size_t(i)])
                    continue;
                if (!SameValue(row[i], old->second[i]))
                    return true;
            }
        }
    }
    return false;
}

QString TTemplateEditBuffer::templateTitle()
{
    SqlStatement q(*db_);
    q.setSql(QStringLiteral("select sName from Imp_Main"));
    q.exec();
    const QString name = q.next() ? q.value(0).toString().trimmed() : QString();
    const QString key = QString::number(mainCode_) + " : " + QString::number(verNum_);
    return name.isEmpty() ? "Template " + key : "Template \"" + name + "\" (" + key + ")";
}

void TTemplateEditBuffer::Commit()
{
    struct TTableChange {
        const TTableShape *shape;
        std::vector<const QVariantList *> inserted, deleted;
        std::vector<std::pair<const QVariantList *, const QVariantList *>> changed;  // (now, loaded)
    };
    std::map<QString, TTableRows> current;
    std::vector<TTableChange> changes;
    for (const QString &table : Tables()) {
        const TTableShape &shape = TTableShape::of(table);
        current[table] = readBuffer(table);
        const TTableRows &now = current[table];
        const TTableRows &was = *loaded_.try_emplace(table, std::make_shared<TTableRows>()).first->second;
        TTableChange change{&shape, {}, {}, {}};
        for (const auto &[key, row] : now.rows) {
            const auto old = was.rows.find(key);
            if (old == was.rows.end()) {
                change.inserted.push_back(&row);
                continue;
            }
            for (int i = 0; i < shape.columns.size(); ++i) {
                if (!SameValue(row[i], old->second[i])) {
                    change.changed.emplace_back(&row, &old->second);
                    break;
                }
            }
        }
        for (const auto &[key, row] : was.rows) {
            if (!now.rows.count(key))
                change.deleted.push_back(&row);
        }
        changes.push_back(std::move(change));
    }

    const QString title = templateTitle();
    const auto refuse = [&](const TTableShape &shape) {
        throw EVxError(title + " was changed by another user while it was edited (table " + shape.name +
                       "). Nothing was saved; the changes made here are kept.");
    };
    // The stored row of a key must still be the loaded one; it stays locked until the commit
    // where the database locks rows (SQLite's write transaction holds the whole file). The edit
    // lock's columns are the main window's, changed by "Unlock Template" or a claim while the
    // version is edited: they are no edit of the template.
    const auto checkStored = [&](const TTableShape &shape, const QVariantList &loaded) {
        SqlStatement q(repository_);
        q.setSql(repository_.dialect().selectForUpdateSql("select * from " + shape.name + " where " +
                                                          KeyCondition(shape)));
        BindKey(q, shape, loaded);
        ReadNumbersExactly(q);
        q.exec();
        if (!q.next())
            refuse(shape);
        const QSqlRecord record = q.record();
        for (int i = 0; i < shape.columns.size(); ++i) {
            const int at = record.indexOf(shape.columns[i]);
            int column = at;
            if (column < 0) {
                for (int r = 0; r < record.count(); ++r) {
                    if (record.fieldName(r).compare(shape.columns[i], Qt::CaseInsensitive) == 0)
                        column = r;
                }
            }
            if (column < 0 || shape.lockColumns[size_t(i)])
                continue;
            if (!SameValue(Normalised(q.value(column), shape.kinds[size_t(i)]), loaded[i]))
                refuse(shape);
        }
    };

    repository_.inOwnTransaction([&] {
        // Details go before their parents when rows are deleted, after them when rows are added.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            const TTableShape &shape = *it->shape;
            for (const QVariantList *row : it->deleted) {
                checkStored(shape, *row);
                SqlStatement q(repository_);
                q.setSql("delete from " + shape.name + " where " + KeyCondition(shape));
                BindKey(q, shape, *row);
                q.exec();
            }
        }
        for (const TTableChange &change : changes) {
            const TTableShape &shape = *change.shape;
            for (const auto &[row, loaded] : change.changed) {
                checkStored(shape, *loaded);
                QStringList sets;
                std::vector<int> columns;
                for (int i = 0; i < shape.columns.size(); ++i) {
                    if (!SameValue((*row)[i], (*loaded)[i])) {
                        sets << shape.columns[i] + " = :" + shape.columns[i];
                        columns.push_back(i);
                    }
                }
                SqlStatement q(repository_);
                q.setSql("update " + shape.name + " set " + sets.join(", ") + " where " + KeyCondition(shape));
                for (int i : columns)
                    q.setValue(shape.columns[i], (*row)[i]);
                BindKey(q, shape, *loaded);
                q.exec();
            }
            for (const QVariantList *row : change.inserted) {
                SqlStatement probe(repository_);
                probe.setSql("select count(*) from " + shape.name + " where " + KeyCondition(shape));
                BindKey(probe, shape, *row);
                probe.exec();
                if (probe.next() && probe.numberValue(0) > 0)
                    refuse(shape);
                QStringList columns, params;
                for (int i = 0; i < shape.columns.size(); ++i) {
                    // A NULL goes in as NULL where the table would put its default instead: the
                    // stored row must be the buffer's row, or its next commit meets a "change".
                    if ((*row)[i].isNull() && !shape.defaulted[size_t(i)])
                        continue;
                    columns << shape.columns[i];
                    params << ":" + shape.columns[i];
                }
                SqlStatement q(repository_);
                q.setSql("insert into " + shape.name + " (" + columns.join(',') + ") values (" + params.join(',') +
                         ")");
                for (const QString &c : columns)
                    q.setValue(c, (*row)[shape.columns.indexOf(c)]);
                q.exec();
            }
        }
    });

    std::map<QString, std::shared_ptr<TTableRows>> loaded;
    for (auto &[table, rows] : current)
        loaded[table] = std::make_shared<TTableRows>(std::move(rows));
    loaded_ = std::move(loaded);
}

void TTemplateEditBuffer::Discard()
{
    db_->inOwnTransaction([&] {
        for (const QString &table : Tables()) {
            const auto it = loaded_.find(table);
            writeBuffer(table, it == loaded_.end() ? TTableRows() : *it->second);
        }
    });
}

} // namespace vx::client
