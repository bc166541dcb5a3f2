/*
 * Turns the schema model into SQL text for one of three forms: SQL Server, Oracle, or the latest
 * form shaped by a dialect. A whole script is made by walking that form's step order, each step
 * appending its lines to one list and closing every statement with ";". CutScript then splits the
 * lines into statements. The calls for a single table go through the same helpers, so an upgrade
 * creates a table with the same text as a new repository.
 */
#include "ucSchemaRenderer.h"

#include "common/ucFieldTypes.h"
#include "platform/vxError.h"
#include "ucSchemaModel.h"
#include "ucSchemaScript.h"

#include <QRegularExpression>

namespace vx::setup {

namespace {

// Latest stands for every dialect that is neither Oracle nor SQL Server.
enum class Form { SqlServer, Oracle, Latest };

// Borrows the dialect, which must outlive the rendering. The Latest branches use the pointer
// without a check, so that form must never be built without one.
struct Target {
    Form form;
    const SqlDialect *dialect = nullptr;  // the Latest form only
};

// -1 means the part was not given. That differs from 0: numeric(19,0) has a scale of 0, and it is
// written out again.
struct ParsedType {
    QString base;  // lower case
    int size = -1;
    int scale = -1;
};

// Accepts a word with an optional size and scale and no blanks: "numeric(19,0)" gives numeric, 19
// and 0, while "datetime" leaves both numbers at -1. Anything else raises, so a misspelt type in
// the model stops the rendering.
ParsedType parseType(const QString &type)
{
    static const QRegularExpression re(QStringLiteral("^(\\w+)(?:\\((\\d+)(?:,(\\d+))?\\))?$"));
    const auto m = re.match(type);
    if (!m.hasMatch())
        throw EVxError("Unknown column type " + type);
    ParsedType t;
    t.base = m.captured(1).toLower();
    if (m.capturedLength(2))
        t.size = m.captured(2).toInt();
    if (m.capturedLength(3))
        t.scale = m.captured(3).toInt();
    return t;
}

QString sizeSuffix(const ParsedType &t)
{
    if (t.size < 0)
        return {};
    return "(" + QString::number(t.size) + (t.scale >= 0 ? "," + QString::number(t.scale) : QString()) + ")";
}

QString columnType(const Target &target, const ColumnDef &c)
{
    switch (target.form) {
    case Form::SqlServer:
        return c.type;
    case Form::Oracle: {
        // An explicit Oracle type wins and is used as it stands, without being parsed.
        if (!c.oracleType.isEmpty())
            return c.oracleType;
        const ParsedType t = parseType(c.type);
        if (t.base == "nvarchar")
            return "nvarchar2" + sizeSuffix(t);
        if (t.base == "ntext")
            return "nclob";
        if (t.base == "datetime")
            return "date";
        if (t.base == "varbinary")
            return "raw" + sizeSuffix(t);
        // The numeric types arrive here and keep their spelling.
        return c.type;
    }
    case Form::Latest: {
        ParsedType t = parseType(c.type);
        if (t.base == "nvarchar") {
            // Widths only grow: a sealed nvarchar(30) becomes varchar(256), while nvarchar(400)
            // would keep its 400. A latestWidth of 0 then changes nothing.
            if (c.sealedSecret)
                t.size = std::max(t.size, kSealedSecretWidth);
            t.size = std::max(t.size, c.latestWidth);
            return "varchar" + sizeSuffix(t);
        }
        if (t.base == "ntext")
            return "text";
        // Trimmed because the caller puts its own blanks around the type.
        if (t.base == "datetime")
            return target.dialect->columnType(ftDateTime, QString()).trimmed();
        // Binary columns have no width here, so a sealed value always fits.
        if (t.base == "varbinary")
            return target.dialect->columnType(ftBytes, QString()).trimmed();
        return c.type;
    }
    }
    return c.type;
}

QString textLiteral(const QString &value)
{
    // The script is cut at every ";", so no literal may hold one.
    if (value.contains(QLatin1Char(';')))
        throw EVxError("A schema script literal may not contain \";\": " + value);
    // Quotes are doubled, so it's becomes 'it''s'.
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return "'" + v + "'";
}

// The variant's type decides the quoting: the text "6" gives '6', the number 5 gives 5. Whatever
// is not a QString is written as a whole number, so seed rows must hold only these two kinds.
QString literal(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return textLiteral(value.toString());
    return QString::number(value.toLongLong());
}

// The clause brings its own leading blank, so a column without a default adds nothing to the line.
// Numbers are written unquoted, exactly as the model spells them.
QString defaultClause(const Target &target, const ColumnDef &c)
{
    switch (c.defaultKind) {
    case DefaultKind::None:
        return {};
    case DefaultKind::Number:
        return " default " + c.defaultValue;
    case DefaultKind::Text:
        return " default " + textLiteral(c.defaultValue);
    case DefaultKind::Now:
        switch (target.form) {
        case Form::SqlServer: return QStringLiteral(" default GETDATE()");
        case Form::Oracle: return QStringLiteral(" default sysdate");
        // An expression default needs brackets in SQLite; PostgreSQL takes them too.
        case Form::Latest: return " default (" + target.dialect->currentTimestamp() + ")";
        }
    }
    return {};
}

// Ends a statement: its last line carries the ";".
void endStatement(QStringList &lines)
{
    lines.last() += QLatin1Char(';');
}

// Collects columns, key and unique constraints as items first and writes them afterwards, because
// only then is it known which item is last and takes no comma.
void tableLines(const Target &target, const TableDef &table, QStringList &out)
{
    const bool oracle = target.form == Form::Oracle;
    const bool latest = target.form == Form::Latest;
    QString pkName;
    // A key unnamed in the model gets its name here for Oracle if it has one, and so becomes a
    // constraint of its own instead of a clause on the column.
    if (table.primaryKey)
        pkName = oracle && !table.oraclePrimaryKeyName.isEmpty() ? table.oraclePrimaryKeyName : table.primaryKey->name;
    const bool keyOnColumn = table.primaryKey && pkName.isEmpty();

    QStringList items;
    for (const ColumnDef &c : table.columns) {
        // The other columns stay in model order. A key or unique constraint is not filtered along
        // with them, so it should not name a column that some form leaves out.
        if ((c.oracleOnly && !oracle) || (c.latestOnly && !latest))
            continue;
        // This comparison is case-sensitive: a key column must be spelled just like its column
        // definition, or it misses its "not null" and "primary key".
        const bool inKey = table.primaryKey && table.primaryKey->columns.contains(c.name);
        QString item = c.name + " " + columnType(target, c) + defaultClause(target, c);
        // SQLite lets NULL into key columns unless they say otherwise; the other databases
        // make them not null anyway.
        if (c.notNull || (latest && inKey))
            item += QStringLiteral(" not null");
        if (keyOnColumn && inKey)
            item += QStringLiteral(" primary key");
        items << item;
    }
    if (table.primaryKey && !pkName.isEmpty())
        items << "constraint " + pkName + " primary key (" + table.primaryKey->columns.join(", ") + ")";
    for (const KeyDef &u : table.uniques)
        items << "constraint " + u.name + " unique (" + u.columns.join(", ") + ")";

    out << "create table " + table.name + " (";
    for (int i = 0; i < items.size(); ++i)
        out << "\t" + items[i] + (i + 1 < items.size() ? "," : "");
    out << QStringLiteral(" )");
    endStatement(out);
}

// Takes no target because the text is the same in all forms.
void indexLines(const IndexDef &index, QStringList &out)
{
    out << "create index " + index.name + " on " + index.table + " ( " + index.columns.join(", ") + " )";
    endStatement(out);
}

void sequenceLines(const SequenceDef &s, QStringList &out)
{
    out << "create sequence " + s.name;
    out << "\tminvalue " + QString::number(s.minValue) + " maxvalue 1E27";
    out << "\tstart with " + QString::number(s.startWith) + " increment by 1 nocache";
    endStatement(out);
}

// Raises the named counter and hands the raised value back as the return value; a name without
// a row leaves the -1 it started with.
void procedureLines(QStringList &out)
{
    // One update both raises the counter and copies the raised value into the variable, so two
    // callers cannot draw the same number: a row at 999 becomes 1000 and 1000 is returned. The
    // body must stay free of ";", since the script is cut there and the procedure would fall into
    // pieces.
    out << QStringLiteral("create procedure nextval")
        << QStringLiteral("\t@sequence nvarchar(100)")
        << QStringLiteral("\tas")
        << QStringLiteral("\tbegin")
        << QStringLiteral("\tdeclare @sequence_id numeric(19,0)")
        << QStringLiteral("\tset @sequence_id = -1")
        << QStringLiteral("\tupdate sequences set @sequence_id = sequence_id = sequence_id + 1")
        << QStringLiteral("\twhere SEQUENCE_NAME = @sequence")
        << QStringLiteral("\treturn @sequence_id")
        << QStringLiteral("\tend");
    endStatement(out);
}

// Columns and values are matched by position, so the row must hold equally many of both, in the
// same order.
void seedLines(const SeedRow &row, QStringList &out)
{
    QStringList values;
    for (const QVariant &v : row.values)
        values << literal(v);
    out << "insert into " + row.table + " (" + row.columns.join(", ") + ") values (" + values.join(", ") + ")";
    endStatement(out);
}

// The form a new repository of the dialect's kind is created in.
Target targetFor(const SqlDialect &dialect)
{
    if (dialect.isOracle())
        return {Form::Oracle};
    if (dialect.isSqlServer())
        return {Form::SqlServer};
    return {Form::Latest, &dialect};
}

// A table as the target's whole script declares it.
const TableDef &tableFor(const Target &target, const QString &name)
{
    // Only the latest form swaps in the upgraded street table. Steps and single-table calls both
    // come through here, so they agree on which definition applies.
    const RepositorySchema &schema = RepositorySchema::instance();
    if (target.form == Form::Latest && name.compare(schema.upgradedStreet().name, Qt::CaseInsensitive) == 0)
        return schema.upgradedStreet();
    return schema.table(name);
}

QStringList render(const Target &target)
{
    const RepositorySchema &schema = RepositorySchema::instance();
    // Starts from the SQL Server choice, which the two other forms replace. Order and version must
    // change together, as the version ends up in the Sys_Info row.
    const std::vector<ScriptStep> *order = &schema.sqlServerOrder();
    int version = kSqlServerScriptVersion;
    if (target.form == Form::Oracle) {
        order = &schema.oracleOrder();
        version = kOracleScriptVersion;
    } else if (target.form == Form::Latest) {
        order = &schema.latestOrder();
        version = kLatestRepositoryVersion;
    }

    QStringList lines;
    for (const ScriptStep &step : *order) {
        switch (step.kind) {
        case StepKind::Procedure:
            procedureLines(lines);
            break;
        case StepKind::Table:
            tableLines(target, tableFor(target, step.name), lines);
            break;
        case StepKind::Index:
            indexLines(schema.index(step.name), lines);
            break;
        case StepKind::Sequences:
            for (const SequenceDef &s : schema.oracleSequences())
                sequenceLines(s, lines);
            break;
        case StepKind::SeedRows:
            for (const SeedRow &row : schema.seedRows(version))
                seedLines(row, lines);
            // Records that the tables above already include the upgrade steps up to this level.
            if (target.form == Form::Latest)
                seedLines(schema.upgradeLevelRow(), lines);
            break;
        }
    }
    return lines;
}

} // namespace

QStringList SchemaRenderer::sqlServerScript()
{
    return render({Form::SqlServer});
}

QStringList SchemaRenderer::oracleScript()
{
    return render({Form::Oracle});
}

QStringList SchemaRenderer::latestScript(const SqlDialect &dialect)
{
    return render({Form::Latest, &dialect});
}

// Makes the same three-way choice as targetFor and newRepositoryVersion; a new kind of database
// has to be added to all of them alike.
QStringList SchemaRenderer::statementsFor(const SqlDialect &dialect)
{
    if (dialect.isOracle())
        return CutScript(oracleScript());
    if (dialect.isSqlServer())
        return CutScript(sqlServerScript());
    return CutScript(latestScript(dialect));
}

QString SchemaRenderer::tableStatement(const SqlDialect &dialect, const QString &table)
{
    const Target target = targetFor(dialect);
    QStringList lines;
    tableLines(target, tableFor(target, table), lines);
    // The lines hold exactly one statement, so the first piece is the whole result.
    return CutScript(lines).value(0);
}

QString SchemaRenderer::tableStatement(const SqlDialect &dialect, const QString &table, const QString &createAs)
{
    const Target target = targetFor(dialect);
    // Works on a copy, as the model is shared. Only the table's name changes; the key and unique
    // constraints keep the names they have in the model.
    TableDef renamed = tableFor(target, table);
    renamed.name = createAs;
    QStringList lines;
    tableLines(target, renamed, lines);
    return CutScript(lines).value(0);
}

QString SchemaRenderer::columnType(const SqlDialect &dialect, const QString &table, const QString &column)
{
    const Target target = targetFor(dialect);
    for (const ColumnDef &c : tableFor(target, table).columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return setup::columnType(target, c);
    // The qualifier is needed: inside this method the plain name finds the class's own columnType,
    // not the helper above.
    throw EVxError("Unknown column " + column + " of " + table);
}

// Follows the order of the index definitions, not that of a script. Case is ignored because some
// definitions spell the table in upper case. A table without indexes, or an unknown one, gives an
// empty list instead of raising.
QStringList SchemaRenderer::indexStatements(const QString &table)
{
    QStringList lines;
    for (const IndexDef &index : RepositorySchema::instance().indexes())
        if (index.table.compare(table, Qt::CaseInsensitive) == 0)
            indexLines(index, lines);
    return CutScript(lines);
}

// Must agree with the version render() picks, or the number reported here would differ from the
// one in the new repository's Sys_Info row.
int SchemaRenderer::newRepositoryVersion(const SqlDialect &dialect)
{
    if (dialect.isOracle())
        return kOracleScriptVersion;
    if (dialect.isSqlServer())
        return kSqlServerScriptVersion;
    return kLatestRepositoryVersion;
}

} // namespace vx::setup
