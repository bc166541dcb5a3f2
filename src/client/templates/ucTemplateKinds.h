#pragma once
// The template's kind worked out from its two stored database type texts, the job-type text a
// submission writes for it, the file-source test and which sides count as databases for the
// settings dialog. Pure functions of the type texts: every type test compares the whole text,
// case-sensitively, as the stored rows hold it.
#include "client/templates/ucCfgOpenType.h"
#include "common/ucAppConstants.h"

#include <QString>

namespace vx::client {

struct TTemplateKind {
    TMyTemplateType TemplateType = myTtDB_DB;
    // The source type, " --> " and the destination type (IMP_MAIN.sSrcDest).
    QString sSrcDest;
};

// SetTemplateType: "Text" and "Binary" sources are files, "Plug-in" a plug-in, every other source
// a database; a "File" destination is a file, "Plug-in" a plug-in, any other a database.
TTemplateKind SetTemplateType(const QString &srcDBType, const QString &destDBType);

// The job-type text of a template kind ("DB -> DB" ...); the web-service kinds have none and
// leave po_sJobType as the caller passed it.
void GetJobTypeText(TMyTemplateType type, QString &po_sJobType);

// True for a "Delimited" or "Fixed-Length" source.
bool IsSourceIsFile(const QString &srcDBType);

// The kinds whose destination is a file: they switch on the destination-file tools.
bool IsFileOutputType(TMyTemplateType type);

// CheckDBConfig: which sides the settings dialog treats as databases; the "Configuration" button
// is offered when either is.
struct TDBConfigFlags {
    bool bDBSrc = false;
    bool bDBDest = false;
    bool showConfiguration() const { return bDBSrc || bDBDest; }
};
TDBConfigFlags CheckDBConfig(const QString &srcDBType, const QString &destDBType);

} // namespace vx::client
