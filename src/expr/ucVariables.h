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
    const QString &SlotValue(int slot) const { return values_[size_t(slot)]; }
    bool SlotIsNull(int slot) const { return nulls_[size_t(slot)] != 0; }
    TFieldType SlotType(int slot) const { return types_[size_t(slot)]; }
    void SetSlot(int slot, const QString &txt, bool pi_bNull, TFieldType pi_DataType);
    // The number the slot's text reads as (TryParseExprNumber), read once while the text stays
    // the same: a record's field is read by several rules. False when the text is no number.
    bool SlotNumber(int slot, TExprNumber &value) const
    {
        TSlotNumber &n = numbers_[size_t(slot)];
        if (!n.known) {
            if (!TryParseExprNumber(values_[size_t(slot)], n.value))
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

    QHash<QString, int> index_;   // upper-cased name -> slot
    std::vector<QString> order_;  // upper-cased names in order of creation
    std::vector<QString> values_;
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
