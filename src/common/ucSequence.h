#pragma once
// Named counters of the repository table User_Sequences, handed out in blocks of 1000 so that
// most draws touch no database. Holders in other threads, processes and machines coordinate
// only through the table: a block is reserved by one atomic statement (UPDATE ... RETURNING,
// or on Oracle a short transaction around a locking read), so no two holders ever get the same
// block and no reservation has to retry.
#include "vxSqlStatement.h"

#include <QString>

namespace vx {

class TSequence {
public:
    static constexpr double BlockSize = 1000;

    // Creates the counter row with the start value when it is missing; with `update` set,
    // moves an existing counter to the start value.
    TSequence(const QString &seqName, double jobId, double seqNo, DbConnection &connection, bool update);
    // Gives back the part of the block not handed out; errors are swallowed here (call
    // GiveBack() first to see them).
    ~TSequence();
    TSequence(const TSequence &) = delete;
    TSequence &operator=(const TSequence &) = delete;

    QString GetNextSeq();
    QString GetCurrentSeq() const;
    // The job identifier followed by the number written with the number pattern.
    QString GetNextComSeq(const QString &format);
    QString GetCurrentComSeq(const QString &format) const;
    // Advances by one, reserving a new block when the current one is used up.
    void GetSetSequenceFromDB();
    // Conditional update of the counter from readSeq to writeSeq; true when one row changed.
    bool UpdateSequenceInDB(const QString &seqName, double readSeq, double writeSeq);
    // Sets the counter; the block held is dropped, because the numbers after the new value now
    // belong to whoever reserves next. The number's text, or "-1" when the row is missing.
    QString UpdateSequence(const QString &seqName, double seqNumber);
    // Returns the numbers of the block not handed out when the counter still ends with it.
    void GiveBack();

    static QString SeqFloatToIntStr(double value);
    static QString SeqFloatToStr(double value);

    double seqNo() const { return iSeqNo; }
    double maxSeqNo() const { return iMaxSeqNo; }
    const QString &jobId() const { return sJobID; }
    const QString &name() const { return sSequence_Name; }

private:
    void reserveBlock();
    double iSeqNo;
    double iMaxSeqNo = -1;
    double iSeqNoINDB = 0;
    QString sJobID;
    QString sSequence_Name;
    DbConnection *conn_;
};

// Writes a number by a pattern of the suite's number pattern language: "0" a digit always
// shown, "#" a digit shown when significant, "." the decimal point, "," thousands grouping,
// "E+"/"E-" an exponent, quoted text copied; up to three sections for positive, negative and
// zero values separated by ";".
QString FormatNumberPattern(const QString &pattern, double value);

} // namespace vx
