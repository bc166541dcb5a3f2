/*
 * Draws numbers from a database counter in blocks, and writes numbers as text by patterns. A draw
 * adds one to iSeqNo in memory and goes to USER_SEQUENCES only when that passes iMaxSeqNo, the end
 * of the block held; -1 there means no block is held. reserveBlock moves the stored counter ahead
 * by a whole block, and GiveBack moves it back to the last number drawn if nobody has reserved
 * since. FormatNumberPattern stands apart from the counter and keeps no state.
 */
#include "ucSequence.h"

#include "common/ucFormatSettings.h"
#include "platform/vxError.h"

#include <QRegularExpression>
#include <cmath>

namespace vx {

namespace {

const QString kRead = QStringLiteral("select * from USER_SEQUENCES where SEQUENCE_NAME =:SEQUENCE_NAME");
// The old value in the where clause makes this a compare-and-set: if the counter has moved since
// it was read, no row matches and the affected row count is 0.
const QString kConditional = QStringLiteral(
    "Update USER_SEQUENCES set sequence_id =:sequence_id\nwhere SEQUENCE_NAME = :SEQUENCE_NAME and sequence_id =:sequence_id2 ");
const QString kSet = QStringLiteral("Update USER_SEQUENCES set sequence_id =:sequence_id\nwhere SEQUENCE_NAME =:SEQUENCE_NAME ");

QVariant whole(double v) { return QVariant(qlonglong(std::llround(v))); }

} // namespace

TSequence::TSequence(const QString &seqName, double jobId, double seqNo, DbConnection &connection, bool update)
    : iSeqNo(seqNo), sJobID(SeqFloatToIntStr(jobId)), sSequence_Name(seqName), conn_(&connection)
{
    conn_->inOwnTransaction([&] {
        SqlStatement q(*conn_);
        q.setSql(kRead);
        q.setValue(u"SEQUENCE_NAME", sSequence_Name);
        q.exec();
        const bool exists = q.next();
        q.close();
        if (!exists) {
            // Two holders may create the same counter at once: the second insert does nothing.
            SqlStatement ins(*conn_);
            ins.setSql(conn_->dialect().insertIfAbsentSql("USER_SEQUENCES", {"SEQUENCE_NAME"}, {"sequence_id"}));
            ins.setValue(u"SEQUENCE_NAME", sSequence_Name);
            ins.setValue(u"sequence_id", whole(iSeqNo));
            ins.exec();
        } else if (update) {
            UpdateSequence(sSequence_Name, iSeqNo);
        }
    });
}

TSequence::~TSequence()
{
    try {
        GiveBack();
    } catch (...) {
    }
}

void TSequence::GiveBack()
{
    if (iMaxSeqNo == -1)
        return;
    const double end = iMaxSeqNo;
    // Cleared before the update, so a second call, such as the destructor's after an explicit one,
    // does nothing even when the update raised.
    iMaxSeqNo = -1;
    // After drawing 1 to 3 of a block ending at 1000, the counter goes from 1000 back to 3 and the
    // next holder starts at 4. If another holder has already moved it to 2000, no row matches and
    // 4 to 1000 stay a gap.
    UpdateSequenceInDB(sSequence_Name, end, iSeqNo);
}

QString TSequence::GetNextSeq()
{
    GetSetSequenceFromDB();
    return SeqFloatToIntStr(iSeqNo);
}

QString TSequence::GetCurrentSeq() const { return SeqFloatToIntStr(iSeqNo); }

QString TSequence::GetNextComSeq(const QString &format)
{
    GetSetSequenceFromDB();
    return GetCurrentComSeq(format);
}

QString TSequence::GetCurrentComSeq(const QString &format) const
{
    // With job 12, pattern "-00000" and number 42 this gives "12-00042".
    return sJobID + FormatNumberPattern(format, iSeqNo);
}

void TSequence::GetSetSequenceFromDB()
{
    iSeqNo = iSeqNo + 1;
    // With no block held iMaxSeqNo is -1, so a count from 0 up fails this test. The increment
    // above is then overwritten by reserveBlock.
    if (iSeqNo <= iMaxSeqNo)
        return;
    reserveBlock();
}

void TSequence::reserveBlock()
{
    const QString invalid = "Invalid sequence name: \"" + sSequence_Name + "\"";
    const SqlDialect &d = conn_->dialect();
    // The 1000 in this text must equal BlockSize, because the start of the block is computed below
    // as the new end less BlockSize.
    const QString atomic = d.updateReturningSql("USER_SEQUENCES", "sequence_id = sequence_id + 1000",
                                                "SEQUENCE_NAME = :SEQUENCE_NAME", "sequence_id");
    double newEnd;
    if (!atomic.isEmpty()) {
        // One statement moves the counter and hands back its new end: no other holder can
        // reserve the same block, and there is nothing to retry.
        SqlStatement q(*conn_);
        q.setSql(atomic);
        q.setValue(u"SEQUENCE_NAME", sSequence_Name);
        q.exec();
        if (!q.next())
            throw EVxError(invalid);
        newEnd = q.numberValue(0);
        q.close();
    } else {
        newEnd = conn_->inOwnTransaction([&] {
            SqlStatement q(*conn_);
            q.setSql(d.selectForUpdateSql(kRead));
            q.setValue(u"SEQUENCE_NAME", sSequence_Name);
            q.exec();
            if (!q.next())
                throw EVxError(invalid);
            const double read = q.numberValue(q.columnIndex("SEQUENCE_ID"));
            q.close();
            SqlStatement u(*conn_);
            u.setSql(kConditional);
            u.setValue(u"sequence_id", whole(read + BlockSize));
            u.setValue(u"SEQUENCE_NAME", sSequence_Name);
            u.setValue(u"sequence_id2", whole(read));
            u.exec();
            if (u.rowsAffected() != 1)
                throw EVxError(invalid);
            return read + BlockSize;
        });
    }
    // A counter moved from 5000 to 6000 gives iSeqNo 5001 and iMaxSeqNo 6000, so the block covers
    // 5001 to 6000 and its first number is already drawn.
    iSeqNoINDB = newEnd - BlockSize;
    iSeqNo = iSeqNoINDB + 1;
    iMaxSeqNo = newEnd;
}

bool TSequence::UpdateSequenceInDB(const QString &, double readSeq, double writeSeq)
{
    return conn_->inOwnTransaction([&] {
        SqlStatement q(*conn_);
        q.setSql(kConditional);
        q.setValue(u"sequence_id", whole(writeSeq));
        q.setValue(u"SEQUENCE_NAME", sSequence_Name);
        q.setValue(u"sequence_id2", whole(readSeq));
        q.exec();
        return q.rowsAffected() == 1;
    });
}

QString TSequence::UpdateSequence(const QString &, double seqNumber)
{
    iSeqNo = seqNumber;
    iMaxSeqNo = -1;
    const bool changed = conn_->inOwnTransaction([&] {
        SqlStatement q(*conn_);
        q.setSql(kSet);
        q.setValue(u"sequence_id", whole(seqNumber));
        q.setValue(u"SEQUENCE_NAME", sSequence_Name);
        q.exec();
        return q.rowsAffected() == 1;
    });
    return changed ? QString::number(seqNumber, 'g', 15) : QStringLiteral("-1");
}

QString TSequence::SeqFloatToIntStr(double value)
{
    QString s = QString::number(value, 'g', 15);
    const qsizetype dot = s.indexOf('.');
    return dot < 0 ? s : s.left(dot);
}

QString TSequence::SeqFloatToStr(double value)
{
    QString s = QString::number(value, 'f', 12);
    // The fixed format always has 12 decimals, so the zeros removed stand after the point: 100
    // becomes "100." and then "100", 2.5 ends as "2.5".
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    if (s == "-0")
        s = "0";
    return s;
}

// Works in three passes: split into sections, scan the chosen one for digit counts and literal
// text, then build the digits of the absolute value and put the sign back. For example "#,##0.00"
// turns 1234.5 into "1,234.50".
QString FormatNumberPattern(const QString &pattern, double value)
{
    // Sections: positive;negative;zero.
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar c : pattern) {
            if (!quote.isNull()) {
                cur += c;
                if (c == quote)
                    quote = QChar();
            } else if (c == '\'' || c == '"') {
                quote = c;
                cur += c;
            } else if (c == ';') {
                sections << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        sections << cur;
    }
    QString section = sections[0];
    bool withSign = true;
    // An absent or empty section falls back to the first one. The negative section brings its own
    // sign marks, so "0;(0)" shows -5 as "(5)" without a minus.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        withSign = false;
    } else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }

    QString prefix, suffix;
    int intDigits = 0, minInt = 0, decDigits = 0, minDec = 0, expDigits = 0;
    bool afterPoint = false, grouping = false, anyDigit = false, exponent = false, expPlus = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        QString *lit = anyDigit ? &suffix : &prefix;
        if (c == '\'' || c == '"') {
            const qsizetype end = section.indexOf(c, i + 1);
            *lit += section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            i = end < 0 ? section.size() : end;
        } else if ((c == 'E' || c == 'e') && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')
                   && anyDigit && !exponent) {
            exponent = true;
            expPlus = section[i + 1] == '+';
            i += 2;
            while (i < section.size() && section[i] == '0') {
                ++expDigits;
                ++i;
            }
            --i;
        } else if (c == '0' || c == '#') {
            if (!suffix.isEmpty() && anyDigit)
                continue;  // digits after trailing text are not placeholders
            anyDigit = true;
            if (afterPoint) {
                ++decDigits;
                // The last 0 sets how many decimals are kept: "0.0#" allows two and keeps at least
                // one.
                if (c == '0')
                    minDec = decDigits;
            } else {
                ++intDigits;
                if (c == '0' || minInt > 0)
                    ++minInt;
            }
        } else if (c == '.' && !afterPoint && !exponent) {
            afterPoint = true;
            anyDigit = true;
        } else if (c == ',' && !afterPoint && !exponent) {
            grouping = true;
        } else {
            *lit += c;
        }
    }
    // A section of literal text alone, such as a zero section "nil", is returned without number or
    // sign.
    if (!anyDigit)
        return prefix + suffix;
    const QChar point = FormatSettingsDefaults().DecimalSeparator;
    double v = std::fabs(value);
    QString body;
    if (exponent) {
        int exp = v == 0 ? 0 : int(std::floor(std::log10(v)));
        double mant = v == 0 ? 0 : v / std::pow(10.0, exp);
        QString m = QString::number(mant, 'f', decDigits);
        // Rounding can carry the mantissa to 10: 9.99 under "0.0E+0" first gives "10.0", then
        // becomes "1.0E+1".
        if (m.startsWith("10")) {
            ++exp;
            m = QString::number(mant / 10, 'f', decDigits);
        }
        QString ip = m.section('.', 0, 0), dp = m.section('.', 1, 1);
        while (dp.size() > minDec && dp.endsWith('0'))
            dp.chop(1);
        body = ip + (dp.isEmpty() ? QString() : point + dp) + 'E';
        if (exp < 0)
            body += '-';
        else if (expPlus)
            body += '+';
        body += QString::number(std::abs(exp)).rightJustified(expDigits, '0');
    } else {
        const QString fixed = QString::number(v, 'f', decDigits);
        QString ip = fixed.section('.', 0, 0), dp = fixed.section('.', 1, 1);
        // Leading zeros go first and are put back only as far as the pattern asks: 0.5 gives ".5"
        // under "#.0" and "0.5" under "0.0".
        while (ip.startsWith('0'))
            ip.remove(0, 1);
        if (ip.size() < minInt)
            ip = ip.rightJustified(minInt, '0');
        // Runs after padding and from the right, so positions still to come do not shift: 1234567
        // gets its commas at 4, then at 1.
        if (grouping)
            for (qsizetype at = ip.size() - 3; at > 0; at -= 3)
                ip.insert(at, ',');
        while (dp.size() > minDec && dp.endsWith('0'))
            dp.chop(1);
        body = ip + (dp.isEmpty() ? QString() : point + dp);
    }
    // A negative value that rounds to nothing but zeros loses its minus: -0.004 under "0.00" gives
    // "0.00".
    const bool nonZero = body.contains(QRegularExpression("[1-9]"));
    return (withSign && value < 0 && nonZero ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

} // namespace vx
