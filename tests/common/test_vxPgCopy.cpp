// COPY into PostgreSQL: every value the insert statement would bind comes back unchanged,
// whatever characters a text holds; a refused row shows at the end with the server's message.
#include "DbTestBackends.h"
#include "common/vxPgCopy.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace vx;
using vxtest::Backend;

// The rows go in through COPY and come back through an ordinary select that turns the columns into
// text, so one expected string covers a whole row. A null text and an empty one must stay apart:
// coalesce shows a null TXT as <null>, so row 5 reads "5|||||" and row 6 "6|<null>||||". Nulls in
// the columns after TXT read back as empty cells.
TEST(PgCopy, ValuesRoundTrip)
{
    vxtest::DbBackend backend(Backend::Postgres);
    auto conn = backend.open();
    conn->exec("create table T (ID integer, TXT varchar(100), NUM numeric(12,4), D date, TM time, BIN bytea)");
    struct Row {
        QVariant id, text, number, date, time, bytes;
        const char *expected;  // as the select below shows it
    };
    // The expected texts follow the column types: numeric(12,4) turns 0.1 into 0.1000, PostgreSQL
    // drops the trailing zero of 13:05:07.250, and the two bytes 01 and 5c show as 015c.
    const Row rows[] = {
        {1, "tab\there", 1.5, QDate(2024, 2, 29), QTime(13, 5, 7, 250), QByteArray("\x01\\", 2),
         "1|tab\there|1.5000|2024-02-29|13:05:07.25|015c"},
        {2, "line\nfeed\rreturn", qint64(-7), QVariant(), QVariant(), QVariant(), "2|line\nfeed\rreturn|-7.0000|||"},
        {3, "back\\slash \\N \\. end", QVariant(), QVariant(), QVariant(), QVariant(), "3|back\\slash \\N \\. end||||"},
        {4, QString::fromUtf8("Zürich – 東京 😀"), 0.1, QVariant(), QVariant(), QVariant(),
         "4|Zürich – 東京 😀|0.1000|||"},
        {5, QString(""), QVariant(), QVariant(), QVariant(), QVariant(), "5|||||"},
        {6, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "6|<null>||||"},
        // Escapes before and after characters beyond ASCII.
        {7, QString::fromUtf8("a\tb\\ Zürich\n€\r\\N end"), qint64(-90000000), QVariant(), QVariant(), QVariant(),
         "7|a\tb\\ Zürich\n€\r\\N end|-90000000.0000|||"},
        {8, QString::fromUtf8("😀\t"), 1e-3, QVariant(), QVariant(), QVariant(), "8|😀\t|0.0010|||"},
    };
    // Each row as PutRow writes it, then as the lines of a PgCopyText, then with its texts given
    // as UTF-8 bytes (appendUtf8): the same rows stored.
    for (const int mode : {0, 1, 2}) {
        const bool lines = mode > 0;
        SCOPED_TRACE(mode == 0 ? "PutRow" : mode == 1 ? "PgCopyText" : "PgCopyText, texts as bytes");
        // Emptied for each mode, so the rows read below can only come from this one.
        conn->exec("truncate T");
        conn->beginTransaction();
        PgCopy copy(*conn);
        ASSERT_TRUE(copy.Idle());
        copy.Begin("T", {"ID", "TXT", "NUM", "D", "TM", "BIN"});
        PgCopyText text;
        for (const Row &r : rows) {
            const QVariant values[] = {r.id, r.text, r.number, r.date, r.time, r.bytes};
            // In mode 0 the row goes straight to the copy and text stays empty.
            if (!lines) {
                copy.PutRow(values, 6);
                continue;
            }
            for (const QVariant &v : values) {
                // v refers into the array, so its address equals values only for the first column;
                // six values get five separators.
                if (&v != values)
                    text.appendSeparator();
                // Nulls, numbers, dates and empty texts still go through appendValue in mode 2, so
                // one line mixes both ways of appending.
                if (mode == 2 && v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                    text.appendUtf8(v.toString().toUtf8());
                else
                    text.appendValue(v);
            }
            text.endLine();
        }
        // After PutRow this passes an empty buffer, which must add no row: End has to count
        // exactly the eight rows.
        copy.PutLines(text.data(), text.size());
        EXPECT_EQ(copy.End(), qint64(std::size(rows)));
        conn->commit();

        SqlStatement q(*conn);
        // The order by ID matches the order of rows, as the two are compared side by side.
        q.setSql("select ID, coalesce(TXT, '<null>'), NUM::text, D::text, TM::text, encode(BIN, 'hex') from T "
                 "order by ID");
        q.exec();
        for (const Row &r : rows) {
            ASSERT_TRUE(q.next());
            QStringList cells;
            for (int i = 0; i < 6; ++i)
                cells << q.value(i).toString();
            EXPECT_EQ(cells.join('|'), QString::fromUtf8(r.expected));
        }
    }
}

// A line read back gives the values appended, as the types they came as, or as the text the
// statement binds for them (dates and times).
TEST(PgCopy, LineReadsBackAsTheValuesAppended)
{
    // Null, an empty text and an invalid date stand beside ordinary values, because the line has
    // to keep null and empty apart. The integers include values beyond the range of int, to show
    // that each width survives.
    const QVariant values[] = {
        QVariant(),
        QString(""),
        QString::fromUtf8("tab\there \\N back\\slash\nZürich\r😀"),
        // A leading U+FEFF is a character of the value, with or without an escape after it.
        QString(QChar(0xFEFF)) + "mark",
        QString(QChar(0xFEFF)) + "tab\tmark",
        QString(QChar(0xFEFF)),
        42,
        qint64(-9000000000),
        uint(4000000000u),
        qulonglong(18000000000000000000ull),
        0.1,
        -1e300,
        qQNaN(),
        qInf(),
        -qInf(),
        1.25f,
        true,
        false,
        QByteArray("\x00\\\t", 3),
        QDate(2024, 2, 29),
        QTime(13, 5, 7, 250),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)),
        QDate(),
    };
    QByteArray line;
    std::vector<int> types;
    for (const QVariant &v : values) {
        // An empty line means no value has been appended yet. That holds only because the first
        // value is a null, which leaves its marker in the line; an empty text in first place would
        // lose its separator.
        if (!line.isEmpty())
            line.append('\t');
        PgCopy::AppendValue(line, v);
        types.push_back(v.typeId());
    }
    // The line holds only text, so the types recorded while appending tell ReadLine what to
    // rebuild, such as an int from 42.
    const std::vector<QVariant> back = PgCopy::ReadLine(line, types.data(), qsizetype(types.size()));
    ASSERT_EQ(back.size(), std::size(values));
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariant &v = values[i];
        switch (v.typeId()) {
        case QMetaType::QDate:
            // An invalid QDate is written as a null and comes back as one.
            EXPECT_EQ(back[i], v.toDate().isValid() ? QVariant(v.toDate().toString("yyyy-MM-dd")) : QVariant());
            break;
        case QMetaType::QTime: EXPECT_EQ(back[i], QVariant("13:05:07.250")); break;
        case QMetaType::QDateTime: EXPECT_EQ(back[i], QVariant("1999-12-31 23:59:59.999")); break;
        case QMetaType::Double:
            // NaN is unequal even to itself, so it needs its own test; the other doubles,
            // infinities included, go on to the plain comparison.
            if (std::isnan(v.toDouble())) {
                EXPECT_TRUE(std::isnan(back[i].toDouble()));
                break;
            }
            [[fallthrough]];
        default:
            // The type is checked apart from the value because QVariant can find numbers of
            // different types equal.
            EXPECT_EQ(back[i].typeId(), v.typeId());
            EXPECT_EQ(back[i], v);
            break;
        }
    }
}

TEST(PgCopy, RefusedRowFailsAtTheEndAndTheConnectionGoesOn)
{
    vxtest::DbBackend backend(Backend::Postgres);
    auto conn = backend.open();
    conn->exec("create table T (ID integer primary key)");
    conn->beginTransaction();
    // An error inside a PostgreSQL transaction makes the server refuse further statements until a
    // rollback. The savepoint lets the test recover without losing the table or the transaction.
    conn->exec("savepoint s");
    PgCopy copy(*conn);
    copy.Begin("T", {"ID"});
    // The third row repeats key 1. PutRow is not expected to raise for it; the refusal arrives in
    // End.
    for (int id : {1, 2, 1}) {
        const QVariant v(id);
        copy.PutRow(&v, 1);
    }
    try {
        copy.End();
        ADD_FAILURE() << "the duplicate key passed";
    } catch (const EVxError &e) {
        EXPECT_TRUE(e.message().contains("duplicate key")) << e.message().toStdString();
    }
    conn->exec("rollback to savepoint s");
    // Rolling back to a savepoint keeps it, so s serves again after the second copy. The same
    // PgCopy object must be usable after its failure.
    copy.Begin("T", {"ID"});
    const QVariant v(3);
    copy.PutRow(&v, 1);
    copy.Abort();
    conn->exec("rollback to savepoint s");
    conn->commit();
    // The table name goes into the statement's text, so one that is no identifier is refused. The
    // count below also shows that T still exists.
    EXPECT_THROW(copy.Begin("T; drop table T", {"ID"}), EVxError);
    SqlStatement q(*conn);
    q.setSql("select count(*) from T");
    q.exec();
    ASSERT_TRUE(q.next());
    // Neither the failed copy (1, 2) nor the aborted one (3) left a row.
    EXPECT_EQ(q.value(0).toInt(), 0);
}
