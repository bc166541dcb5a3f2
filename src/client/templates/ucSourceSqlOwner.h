#pragma once
// What the Source SQL window needs of the template window that opens it: the source row and the
// current sequence, the source's test connection built again, and a place for what the window
// leaves behind (the parameters bound, a generation's bound query). The template window
// implements it; a test may give a small one of its own.
#include "client/templates/ucTemplateConnections.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vx {
class TRowSet;
}

namespace vx::client {

class TSourceSqlOwner {
public:
    virtual ~TSourceSqlOwner() = default;
    // IMP_SRC and the current IMP_CFG row.
    virtual const TRowSet &SourceRow() const = 0;
    virtual const TRowSet &SequenceRow() const = 0;
    // The source's test connection built from the page again (Set_Src_DB with bCloseFirst);
    // ok false with the error ("Source: ...") when it failed.
    virtual TTestConnection OpenSourceConnection() = 0;
    // The error of a failed run, for the SQL editor that asked (the main state's sError).
    virtual void SetRunError(const QString &text) = 0;
    // Column generation from a result: called with the result's field definitions when the
    // source query ran while the sequence had no source columns.
    virtual void GenerateSourceColumns(const class TQueryDataSet &result) { (void)result; }
    // Whether the current sequence has source columns.
    virtual bool SequenceHasSourceColumns() const { return true; }
    // The SQL editor's automatic test of a changed text (the main state's bTestOnly): a section without
    // parameters runs unseen and the window closes by itself.
    virtual bool TestOnly() const { return false; }

    // Left behind: the parameters were bound; in generation mode the bound text and values.
    bool bSQLBinded = false;
    QString sBoundSql;
    QList<QPair<QString, QVariant>> boundParams;
};

} // namespace vx::client
