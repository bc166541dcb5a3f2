#include "ucTemplateKinds.h"

#include <QStringList>

namespace vx::client {

namespace {

enum class TSideKind { DB, File, PlugIn };

TSideKind sourceKind(const QString &type)
{
    if (type == "Text" || type == "Binary")
        return TSideKind::File;
    if (type == "Plug-in")
        return TSideKind::PlugIn;
    return TSideKind::DB;
}

TSideKind destinationKind(const QString &type)
{
    if (type == "File")
        return TSideKind::File;
    if (type == "Plug-in")
        return TSideKind::PlugIn;
    return TSideKind::DB;
}

} // namespace

TTemplateKind SetTemplateType(const QString &srcDBType, const QString &destDBType)
{
    // Indexed [source][destination] in the order DB, File, PlugIn.
    static constexpr TMyTemplateType kinds[3][3] = {
        {myTtDB_DB, myTtDB_File, myTtDB_PI},
        {myTtFile_DB, myTtFile_File, myTtFile_PI},
        {myTtPI_DB, myTtPI_File, myTtPI_PI},
    };
    TTemplateKind out;
    out.TemplateType = kinds[int(sourceKind(srcDBType))][int(destinationKind(destDBType))];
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
    default: break;
    }
}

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
