#pragma once
// What the rule editor edits, handed over by its caller in place of the caller's class: the
// kind of caller (it decides how the text is checked and where it is written back), and the
// column's type, default value and destination formats that the type check reads.
#include <QString>

namespace vx::client {

enum class TMappingCaller {
    SrcFld,     // source column dialog: Imp_Src_Fld.sFldMap, mapping rule
    DestFld,    // destination column dialog: Imp_Dest_Fld.sFldMap, mapping rule
    DestTables, // destination tables window: as DestFld
    Config,     // template setup window: as DestFld
    Rule,       // validation rule dialog: Imp_Rules rule expression, validation rule
    DestTbl,    // destination table dialog: Imp_Dest_Tbl.sActionTrg, validation rule
};

struct TMappingTarget {
    TMappingCaller caller = TMappingCaller::SrcFld;
    QString sRule;          // the rule text as the caller holds it
    QString sFldType;       // the column's type name (STRING, INTEGER, DATE, ...)
    QString sFldDefValue;   // a destination column's default value
    QString sDestDateFmt;   // the destination table's date and time formats
    QString sDestTimeFmt;

    bool IsValidation() const { return caller == TMappingCaller::Rule || caller == TMappingCaller::DestTbl; }
    bool IsDestinationColumn() const
    {
        return caller == TMappingCaller::DestFld || caller == TMappingCaller::DestTables
            || caller == TMappingCaller::Config;
    }
};

} // namespace vx::client
