// Source kind of a template (the numeric source type and the template type that picks the
// record reader) and the staging of XML sources into per-job tables.
#include "server/ucEngineContext.h"

#include "common/xml_lib.h"
#include "server/dmMain.h"

namespace vx::server {

namespace {

struct SourceCode {
    const char *text;
    int code;
};

// First match wins; "ODBC" and "BigQuery" share their code.
constexpr SourceCode kSourceCodes[] = {
    {"Oracle", 0},         {"SQL Server", 1},          {"Microsoft Access", 2},     {"DB2", 3},
    {"MySQL", 4},          {"ODBC", 5},                {"BigQuery", 5},             {"OLE DB", 6},
    {"SQL Server Native", 7}, {"SQL Server WA", 8},    {"SQL Server Native WA", 9}, {"Delimited", 101},
    {"Fixed-Length", 102}, {"Binary", 111},            {"Text", 112},               {"XML-ADO-RS", 113},
    {"XML-RS", 114},       {"Plug-in", 115},
};

bool isXmlSource(const QString &type) { return type == "XML-ADO-RS" || type == "XML-RS"; }

QList<TXmlListEntry> xmlList(Tdm_Main &dm)
{
    QList<TXmlListEntry> list;
    TRowSet &rows = dm.qry_xml_List;
    for (rows.First(); !rows.Eof(); rows.Next())
        list << TXmlListEntry{rows.Text("sTableName"), rows.Text("sXmlFile"), rows.Text("sXmlElement")};
    rows.First();
    return list;
}

} // namespace

int SourceTypeCode(const QString &type)
{
    for (const SourceCode &c : kSourceCodes)
        if (type == QLatin1String(c.text))
            return c.code;
    return 0;
}

void SetSourceType(TEngineJobContext &ctx)
{
    const QString src = ctx.ldm_Main->qry_IMP_SRC.Text("sDBType");
    const QString dest = ctx.ldm_Main->qry_IMP_DEST.Text("sDBType");
    ctx.iSourceType = SourceTypeCode(src);
    ctx.TemplateType = TemplateTypeOf(src, dest);
}

void CreateXmlSourceTables(TEngineJobContext &ctx)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    const QString type = dm.qry_IMP_SRC.Text("sDBType");
    if (!isXmlSource(type))
        return;
    TXmlLib lib;
    lib.Gen_xml_Tables(dm.sSrcDirPath, xmlList(dm), dm.Source(), type, ctx.iJobCode);
}

void DropXmlSourceTables(TEngineJobContext &ctx)
{
    try {
        Tdm_Main &dm = *ctx.ldm_Main;
        if (!isXmlSource(dm.qry_IMP_SRC.Text("sDBType")))
            return;
        TXmlLib lib;
        lib.Drop_xml_Tables(xmlList(dm), dm.Source(), ctx.iJobCode);
    } catch (const std::exception &) {
        // Staging tables that were never created, or a source that is gone: nothing to drop.
    }
}

} // namespace vx::server
