/*
 * Answers questions about a template's kind from its type texts or from the kind already worked
 * out. The functions keep no state between calls and can be called in any order. The file and
 * database tests use separate lists, so one type can pass both.
 */
#include "ucTemplateKinds.h"

#include <QStringList>

namespace vx::client {

// "Oracle" and "File" give the text "Oracle --> File".
TTemplateKind SetTemplateType(const QString &srcDBType, const QString &destDBType)
{
    TTemplateKind out;
    out.TemplateType = TemplateTypeOf(srcDBType, destDBType);
    out.sSrcDest = srcDBType + " --> " + destDBType;
    return out;
}

void GetJobTypeText(TMyTemplateType type, QString &po_sJobType)
{
    switch (type) {
    case myTtDB_DB: po_sJobType = "DB -> DB"; break;
    case myTtDB_File: po_sJobType = "DB -> FILE"; break;
    case myTtFile_DB: po_sJobType = "FILE -> DB"; break;
    case myTtFile_File: po_sJobType = "FILE -> FILE"; break;
    case myTtPI_DB: po_sJobType = "PLUG-IN -> DB"; break;
    case myTtPI_File: po_sJobType = "PLUG-IN -> FILE"; break;
    case myTtDB_PI: po_sJobType = "DB -> PLUG-IN"; break;
    case myTtFile_PI: po_sJobType = "FILE -> PLUG-IN"; break;
    case myTtPI_PI: po_sJobType = "PLUG-IN -> PLUG-IN"; break;
    // Kinds without a text fall through here, so the caller must set po_sJobType beforehand.
    default: break;
    }
}

// Narrower than the template kind: a "Text" source gives false here.
bool IsSourceIsFile(const QString &srcDBType)
{
    return srcDBType == "Delimited" || srcDBType == "Fixed-Length";
}

bool IsFileOutputType(TMyTemplateType type)
{
    return type == myTtDB_File || type == myTtFile_File || type == myTtPI_File;
}

TDBConfigFlags CheckDBConfig(const QString &srcDBType, const QString &destDBType)
{
    // "Delimited", "Fixed-Length" and the two XML record-set types count only as sources.
    // "Delimited" to "File" therefore gives bDBSrc true and bDBDest false, which is enough to
    // offer the configuration.
    static const QStringList dbSources = {"Oracle", "SQL Server", "SQL Server Native", "Microsoft Access",
                                          "Delimited", "Fixed-Length", "XML-ADO-RS", "XML-RS", "DB2",
                                          "OLE DB", "ODBC", "BigQuery"};
    static const QStringList dbDestinations = {"Oracle", "SQL Server", "SQL Server Native", "Microsoft Access",
                                               "DB2", "OLE DB", "ODBC", "BigQuery"};
    TDBConfigFlags flags;
    flags.bDBSrc = dbSources.contains(srcDBType, Qt::CaseSensitive);
    flags.bDBDest = dbDestinations.contains(destDBType, Qt::CaseSensitive);
    return flags;
}

} // namespace vx::client
