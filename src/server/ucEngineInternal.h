#pragma once
// Helpers shared by the engine's record work (source kind, loader, journal, query, record
// loading, readers, file finishing); not used outside these units.
#include "server/ucEngineContext.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace vx {
class TDLLInterface;
}

namespace vx::server {

// Source type code of a source type text (0 for a text not listed).
int SourceTypeCode(const QString &type);

class TSourceCursor;

// The current source record as the record loader reads it: the row a source cursor stands on,
// or none (a file record is reached only through " Record_ ").
struct TRecordView {
    const TSourceCursor *cursor = nullptr;
};
TRecordView CursorView(TEngineJobContext &ctx);

// The record loader variants.
bool LoadSourceRecordWithRules(TEngineJobContext &ctx, const TRecordView &record);
bool LoadSourceRecordForCopy(TEngineJobContext &ctx, const TRecordView &record);
bool LoadRecordFrom(TEngineJobContext &ctx, const TRecordView &record);
bool LoadPlugInRecord(TEngineJobContext &ctx, TDLLInterface &plugIn);
// A column's date value in the source's format for its kind (the time format for a time, the
// date format for a date, else the date-time format); empty on any error.
QString GetSourceDateTimeText(TEngineJobContext &ctx, const QVariant &value, TFieldType kind);

// A date-time value of a source row as days since 1899-12-30: date-time values as they are,
// texts in ISO form (as SQLite keeps them) or in the given pattern; false when it is none.
bool VariantToDateTime(const QVariant &v, const QString &pattern, double &out);

// Tracks the incremental field's bounds for the record whose incremental value is given.
void TrackIncrementalValue(TEngineJobContext &ctx, const QVariant &value);
// The same for the current source-cursor row (TrackIncrementalField).
void TrackIncrementalField(TEngineJobContext &ctx);

// Runs fn with the expression engine's error turned into "[prefix]: message".
QString ErrorText(const std::exception &e);

// Writes the collected thread-log lines to the job's log file.
void FlushThreadLog(TEngineJobContext &ctx);

} // namespace vx::server
