#pragma once
// The variable store of the rule engine: every named value that rules and scripts read or assign
// (the fields of the current record, the pre-set system variables, global variables, results of
// assignments). Each variable has a text value, a null flag and a field type. Names are
// case-insensitive: every operation upper-cases the name first.
//
// Variables live in numbered slots handed out from 1 upward. A deleted variable frees its slot
// for reuse only when it was the last one created, so slot numbers follow the order of creation.
// Callers that read or write the same variables over and over (the compiled rules, the record
// loader) may keep a slot number; Generation() changes whenever a slot may have changed owner
// (a delete, a rename, a clear), which is when a kept slot must be looked up again. Generation
// values are unique across all stores of the process.
#include "common/ucFieldTypes.h"
#include "expr/ucExprNumbers.h"

#include <QHash>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

class TVariables {
public:
    TVariables(const QString &pi_sDateFormat, const QString &pi_sTimeFormat);

    void Clear();
    bool Exists(const QString &name) const;
    // The empty text and isNull false for an unknown name; fieldType is then left as it was.
    QString GetValue(const QString &name, bool &pio_bisNull, TFieldType &pio_FieldType) const;
    void SetValue(const QString &name, const QString &txt, bool pi_bNull, TFieldType pi_DataType);
    // False when newName exists or oldName does not; the slot stays with the variable.
    bool Rename(const QString &oldName, const QString &newName);
    void Delete(const QString &name);
    int Count() const { return int(order_.size()); }
    // The upper-cased name at a 0-based position in order of creation; empty outside 0..Count-1.
    QString Name(int index) const;
    // NAME=value CR LF per variable.
    QString Text() const;
    // Every line holding "=" becomes a variable (ftWideString, not null); other lines are skipped.
    void AddLineText(const QString &s);
    // NAME = value CR LF per variable (the display form).
    QString GetAllVarables() const;

    QString DateFormat() const { return fDateFormat; }
    void SetDateFormat(const QString &f) { fDateFormat = f; }
    QString TimeFormat() const { return fTimeFormat; }
    void SetTimeFormat(const QString &f) { fTimeFormat = f; }

    // Slots. A slot number is valid while Generation() is unchanged.
    static QString NormalName(const QString &name) { return name.toUpper(); }
    int SlotOf(const QString &name) const { return SlotOfNormal(NormalName(name)); }
    int SlotOfNormal(const QString &upperName) const { return index_.value(upperName, 0); }
    const QString &SlotValue(int slot) const
    {
        if (utf8_[size_t(slot)].pending)
            decodeUtf8(slot);
        return values_[size_t(slot)];
    }
    bool SlotIsNull(int slot) const { return nulls_[size_t(slot)] != 0; }
    TFieldType SlotType(int slot) const { return types_[size_t(slot)]; }
    void SetSlot(int slot, const QString &txt, bool pi_bNull, TFieldType pi_DataType);
    // A value given as its UTF-8 bytes (a record's field): kept as bytes and decoded into the
    // slot's text the first time the text is read, so that a value no rule reads is never
    // decoded. A slot whose previous value was read as text and not asked for as bytes (a field
    // only rules read) is decoded at once instead, without keeping the bytes.
    void SetSlotUtf8(int slot, QByteArrayView utf8, bool pi_bNull, TFieldType pi_DataType)
    {
        TSlotUtf8 &b = utf8_[size_t(slot)];
        if (b.decoded && !b.asked) {
            b.set = b.pending = false;
            values_[size_t(slot)] = DecodeUtf8(utf8);
        } else {
            b.decoded = b.asked = false;
            b.bytes.assign(utf8.data(), size_t(utf8.size()));
            b.set = b.pending = true;
        }
        numbers_[size_t(slot)].known = false;
        nulls_[size_t(slot)] = pi_bNull ? 1 : 0;
        types_[size_t(slot)] = pi_DataType;
    }
    // The bytes the slot's value was given as by SetSlotUtf8, decoded or not since; false once
    // the value has been set as a text. They stay where they are only until a variable is made
    // (the slots may move).
    bool SlotUtf8(int slot, QByteArrayView &utf8) const
    {
        TSlotUtf8 &b = utf8_[size_t(slot)];
        b.asked = true;
        if (!b.set)
            return false;
        utf8 = QByteArrayView(b.bytes.data(), qsizetype(b.bytes.size()));
        return true;
    }
    // The number the slot's text reads as (TryParseExprNumber), read once while the text stays
    // the same: a record's field is read by several rules. False when the text is no number.
    bool SlotNumber(int slot, TExprNumber &value) const
    {
        TSlotNumber &n = numbers_[size_t(slot)];
        if (!n.known) {
            if (!TryParseExprNumber(SlotValue(slot), n.value))
                return false;
            n.known = true;
        }
        value = n.value;
        return true;
    }
    uint64_t Generation() const { return generation_; }
    // The highest slot handed out and the allocated length of the slot arrays.
    int HighestSlot() const { return fCnt; }
    int Capacity() const { return fMaxCnt; }

private:
    int create(const QString &upperName);
    void decodeUtf8(int slot) const;
    static QString DecodeUtf8(QByteArrayView utf8);

    QHash<QString, int> index_;   // upper-cased name -> slot
    std::vector<QString> order_;  // upper-cased names in order of creation
    mutable std::vector<QString> values_;
    struct TSlotUtf8 {
        std::string bytes;     // the room is kept from record to record
        bool set = false;      // the value was given as these bytes
        bool pending = false;  // and values_ does not hold their text yet
        // Since the slot last kept its bytes: its text was read; its bytes were asked for.
        bool decoded = false, asked = false;
    };
    mutable std::vector<TSlotUtf8> utf8_;
    std::vector<char> nulls_;
    std::vector<TFieldType> types_;
    struct TSlotNumber {
        TExprNumber value = 0;
        bool known = false;  // value holds the slot's text read as a number
    };
    mutable std::vector<TSlotNumber> numbers_;
    int fCnt = 0;
    int fMaxCnt = 0;
    uint64_t generation_ = 0;
    QString fDateFormat;
    QString fTimeFormat;
};

} // namespace vx
