#pragma once
// The values of a configuration's incremental field: how a source value of each type is read,
// compared and kept as text in the configuration journal and in IMP_CFG.sIncFieldLastValue, and
// what the source query receives for ":_INC_FLD_VAL" and "@_INC_FLD_VAL".
//
// Kept texts ("tracked form") are written in one form that reads back whatever the source's
// date patterns are: "yyyy-mm-dd hh:nn:ss[.zzz]" for DATE_TIME, "yyyy-mm-dd" for DATE,
// "hh:nn:ss[.zzz]" (a time of day) for TIME, a 64-bit decimal integer for INTEGER and AUTO_INC,
// the number as the source gave it for FLOAT, the text itself for STRING and UNKNOWN. A kept
// text in the source patterns (typed by hand, or kept by an earlier version) is read too.
#include <QString>
#include <QVariant>

namespace vx {
class SqlStatement;
}

namespace vx::server {

class TIncrementalField {
public:
    enum Kind { DateTime, Date, Time, Integer, Float, Text, None };

    TIncrementalField(const QString &type, const QString &datePattern, const QString &timePattern);
    Kind kind() const { return kind_; }
    const QString &type() const { return type_; }

    // A source value: a date-time (days since 1899-12-30; the fraction of a day for TIME), a
    // whole number, a number, or a text. Raises EConvertError for a value not of the kind.
    double SourceDate(const QVariant &v) const;
    qint64 SourceWhole(const QVariant &v) const;
    double SourceNumber(const QVariant &v) const;

    // The kept text of a date-time (of the field's date kind) or of a whole number.
    QString DateText(double value) const;

    // Whether kept text a lies beyond kept text b: false when a is blank, true when b is blank
    // (and a is not). Raises EConvertError for a text that is not of the kind.
    bool Beyond(const QString &a, const QString &b) const;

    // The text a statement receives for "@_INC_FLD_VAL": dates in the source patterns, any
    // other kind as kept.
    QString PlaceholderText(const QString &kept) const;
    // How a source column holds the field's dates, told by one of its values: as dates (a date
    // value, or a text in the kept form, which sorts as the dates do), as texts in the source
    // patterns (a compact date in a text column), as whole numbers that are compact dates (SQLite
    // stores '20240115' in a column declared a date as the number), or unknown (a null, another
    // number, a text of neither form, or a field that is no date).
    enum class Held { Unknown, Dates, Texts, Numbers };
    Held HeldAs(const QVariant &sourceValue) const;

    // Binds ":name" to the kept value: dates and times as values (DB2, which takes the value
    // in the statement text, in the source patterns), numbers as numbers, texts as texts. Where
    // the column holds its dates as texts in the source patterns, or as compact dates in whole
    // numbers (`form`), the date goes in as such a text or number, since the column compares
    // those, not dates.
    void Bind(SqlStatement &q, const QString &name, const QString &kept, const QString &dbKind,
              Held form = Held::Dates) const;

private:
    // A kept date text read back; raises when it is not one.
    double readDate(const QString &text) const;
    qint64 readWhole(const QString &text) const;
    double readNumber(const QString &text) const;

    Kind kind_;
    QString type_, datePattern_, timePattern_;
};

} // namespace vx::server
