#include "ucTextSourceStatement.h"

#include "vxSqlStatement.h"
#include "platform/vxError.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace vx {

namespace {

// The statement without its comments; quoted texts and names are kept whole, so a "--" inside
// them is no comment.
QString withoutComments(const QString &sql)
{
    QString out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const qsizetype eol = sql.indexOf('\n', i);
            i = eol < 0 ? n : eol;
            out += ' ';
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += ' ';
        } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const QChar close = c == '[' ? QChar(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += sql.mid(i, stop - i);
            i = stop;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

void CheckTextSourceStatement(const QString &sql)
{
    QString body = withoutComments(sql).trimmed();
    while (body.endsWith(';'))
        body = body.chopped(1).trimmed();
    // ubuntu.csv, orders#csv; [my file.csv], `my file.csv`, "my file.csv"
    static const QRegularExpression bare(R"(^\w+(?:[.#]\w+)+$)", QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression quoted(R"re(^(?:\[([^\]]*[.#][^\]]*)\]|`([^`]*[.#][^`]*)`|"([^"]*[.#][^"]*)")$)re");
    QString form;
    if (bare.match(body).hasMatch()) {
        form = body;
    } else if (const QRegularExpressionMatch m = quoted.match(body); m.hasMatch()) {
        form = body.startsWith('[') ? body : '[' + (m.captured(2) + m.captured(3)) + ']';
    } else {
        return;
    }
    throw EVxError("The source statement " + body + " is a file name, not a query; to read the file write: select * from "
                   + form);
}

TTextSourceStatement ReadTextSourceStatement(TextFolderSource &source, const QString &sql, bool mayStream)
{
    CheckTextSourceStatement(sql);
    TTextSourceStatement out;
    if (mayStream)
        out.stream = source.openStream(sql);
    if (!out.stream)
        out.sql = source.prepare(sql);
    return out;
}

void CompileTextSourceStatement(TextFolderSource &source, const QString &bridgeSql)
{
    DbConnection &db = source.connection();
    SqlStatement statement(db);
    statement.setSql(bridgeSql);
    QSqlQuery query(db.database());
    if (!query.prepare(statement.preparedSql()))
        throw db.error(query.lastError());
}

} // namespace vx
