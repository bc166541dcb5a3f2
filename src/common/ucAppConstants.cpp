/*
 * Turns stored names into enumeration values and builds the names of files beside the program. The
 * two field type conversions search one table, so a type name and both its results are kept in a
 * single row. Name lookups are exact and fall back to a default instead of failing, which means a
 * misspelt name passes unnoticed. Text replacement stands apart from these, and no routine here
 * keeps changing state.
 */
#include "common/ucAppConstants.h"

#include "common/ucTextRoutines.h"
#include "platform/vxMachine.h"
#include "platform/vxPaths.h"

namespace vx {

namespace {

// Adding 32 maps "A" (65) to "a" (97). Other characters, accented letters included, stay as they
// are, so matching does not depend on the locale.
char16_t foldAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

// The caller guarantees that the whole pattern fits into source from at onwards; there is no
// bounds check here.
bool matchesAt(const QString &source, qsizetype at, const QString &pattern, bool caseSensitive)
{
    for (qsizetype j = 0; j < pattern.size(); ++j) {
        const char16_t a = source[at + j].unicode(), b = pattern[j].unicode();
        if (caseSensitive ? a != b : foldAscii(a) != foldAscii(b))
            return false;
    }
    return true;
}

// The folder beside the program with its separator: the folder itself may contain a dot, so
// the separator is added here rather than left to the path normaliser's guess.
QString besideProgram(const QString &fileName)
{
    return AddTrailingBackslash(NormalizePath(GetAppFolder())) + fileName;
}

} // namespace

QString ReplaceAllOccurrences(const QString &source, const QString &pattern, const QString &replacement,
                              bool caseSensitive)
{
    // An empty pattern would match at once and advance by 0, so the loop below would never end.
    if (pattern.isEmpty())
        return source;
    QString out;
    out.reserve(source.size());
    qsizetype i = 0;
    // Negative when the pattern is longer than the source; no match is then tried and the source
    // is copied unchanged.
    const qsizetype last = source.size() - pattern.size();
    while (i < source.size()) {
        if (i <= last && matchesAt(source, i, pattern, caseSensitive)) {
            out += replacement;
            // Scanning resumes behind the match and never looks at the replacement, so replacing
            // "a" by "aa" in "aba" ends with "aabaa".
            i += pattern.size();
        } else {
            out += source[i++];
        }
    }
    return out;
}

QString GetAppTitle(bool) { return QStringLiteral("Verantix"); }

TThreadPriority ThreadPriorityFromName(const QString &name)
{
    if (name == QLatin1String("High"))
        return tpHigher;
    if (name == QLatin1String("Highest"))
        return tpHighest;
    if (name == QLatin1String("Time-Critical"))
        return tpTimeCritical;
    // Reached by any other text, "high" in lower case included.
    return tpNormal;
}

namespace {
struct TypeNameRow {
    const char *name;
    TQVFieldType qv;
    TFieldType data;
};
constexpr TypeNameRow kTypeNames[] = {
    {"STRING", ftQVString, ftWideString},     {"INTEGER", ftQVInt, ftInteger},
    {"FLOAT", ftQVFloat, ftFloat},            {"NUMBER", ftQVNumber, ftExtended},
    {"DATE_TIME", ftQVDateTime, ftDateTime},  {"DATE", ftQVDate, ftDate},
    {"TIME", ftQVTime, ftTime},               {"MEMO", ftQVMemo, ftMemo},
    {"CLOB", ftQVClob, ftOraClob},            {"NCLOB", ftQVClob, ftOraClob},
    {"LONG", ftQVClob, ftOraClob},            {"CURRENCY", ftQVCurrency, ftCurrency},
    {"BLOB", ftQVBlob, ftBlob},               {"BYTES", ftQVBytes, ftBytes},
};

// The result points into the constant table and stays valid for the whole run; null means an
// unknown name, which the callers turn into their string type.
const TypeNameRow *findTypeName(const QString &name)
{
    for (const auto &row : kTypeNames)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}
} // namespace

TQVFieldType StrToQVFieldType(const QString &typeName)
{
    const auto *row = findTypeName(typeName);
    return row ? row->qv : ftQVString;
}

TMyTemplateType TemplateTypeOf(const QString &srcType, const QString &destType)
{
    const int src = (srcType == "Text" || srcType == "Binary") ? 1 : srcType == "Plug-in" ? 2 : 0;
    const int dest = destType == "File" ? 1 : destType == "Plug-in" ? 2 : 0;
    // Rows are the source, columns the destination: "Binary" to "Plug-in" gives 1 and 2, hence
    // myTtFile_PI. A table is needed because the enumeration's order does not follow that grid.
    static const TMyTemplateType table[3][3] = {
        {myTtDB_DB, myTtDB_File, myTtDB_PI},
        {myTtFile_DB, myTtFile_File, myTtFile_PI},
        {myTtPI_DB, myTtPI_File, myTtPI_PI},
    };
    return table[src][dest];
}

TFieldType StrToFieldType(const QString &typeName)
{
    const auto *row = findTypeName(typeName);
    return row ? row->data : ftWideString;
}

QString GetAppFolder() { return platform::executableFolder(); }

QString GetInitialConfigFileName() { return besideProgram(QStringLiteral("ZRInitailConfigFile.cfg")); }
QString GetOracleDupRecFixFileName() { return besideProgram(QStringLiteral("OracleDupRecFix.cfg")); }
QString GetDBConnectIniFileName() { return besideProgram(QStringLiteral("DBConnect.ini")); }

QString GetComputerNameUpper() { return platform::MachineName(); }
QString GetUserNameUpper() { return platform::UserNameUpper(); }

} // namespace vx
