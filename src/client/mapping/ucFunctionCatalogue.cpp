#include "ucFunctionCatalogue.h"

namespace vx::client {

namespace {

void ReplaceAll(QString &text, const QString &placeholder, const QString &value)
{
    text.replace(placeholder, value, Qt::CaseInsensitive);
}

} // namespace

const std::vector<TCatalogueList> &FunctionCatalogue()
{
    static const std::vector<TCatalogueList> lists = {
#include "ucFunctionCatalogueLists.inc"
    };
    return lists;
}

QStringList BusinessGroupMenuEntries()
{
    return {QStringLiteral(R"(ClassifyString(var%Field,"var%BusGrp"))"),
            QStringLiteral(R"(var%Field InGroup ["var%BusGrp_1"])"),
            QStringLiteral(R"(GroupItemCount("var%BusGrp"))"),
            QStringLiteral(R"(GetRandGroupItem("var%BusGrp"))"),
            QStringLiteral(R"(GetGroupItem("var%BusGrp",i%ItemIndex))"),
            QStringLiteral(R"(GetMaskedGroupItem(var%Field,"var%BusGrp",i%Key))"),
            QStringLiteral(R"(GetPattern(var%Field,"var%BusGrp",b%Ignore_Length,"s%Include_Chars"))")};
}

QStringList TranslationTableMenuEntries()
{
    return {QStringLiteral(R"(Trans("var%TrnsTbl",var%Field,b%RetainValue))")};
}

QStringList PatternTableMenuEntries()
{
    return {QStringLiteral("Regexp_ReplaceTbl(var%PatternGrp,var%Field,b%CaseSensitive)"),
            QStringLiteral("Regexp_ReplaceTbls(var%PatternGrps,var%Field,b%CaseSensitive)")};
}

bool IsSeparatorEntry(const QString &entry)
{
    const QString t = entry.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1String("---"));
}

bool IsDirectEntry(const QString &entry)
{
    static const char *const marks[] = {"var%PatternGrp", "var%PatternGrps", "Like \"%%\"", "Wildcard \"*?\"",
                                        "[\"s%Item_1\",\"s%Item_N\"]"};
    for (const char *m : marks) {
        if (entry.contains(QLatin1String(m)))
            return true;
    }
    static const char *const constants[] = {"_LF", "_TRUE", "_FALSE", "_TAB", "_PI", "_NOW", "_DATE", "_TIME",
                                            "_CR", "_CRLF", "_SYSDATE", "_JOBID", "_PHRASE_LENGTH", "_JOB_RUN_SEQ",
                                            "_USER_NAME", "_MACHINE_NAME"};
    for (const char *c : constants) {
        if (entry.contains(QLatin1String(c)))
            return true;
    }
    return entry.contains(QLatin1String("QV_Address."), Qt::CaseInsensitive)
        || entry.contains(QLatin1String("QV_Pattern."), Qt::CaseInsensitive);
}

QStringList SplitFunctionParams(const QString &entry)
{
    QString e = entry.trimmed();
    if (e.startsWith(QLatin1Char('&')))
        e.remove(0, 1);
    QString text;
    if (e.contains(QLatin1String("InGroup [\"var%BusGrp_1\"]"))) {
        text = QStringLiteral("var%Field var%BusGrp_1");
    } else {
        const int open = e.indexOf(QLatin1Char('('));
        if (open < 0)
            return {};
        text = e.mid(open + 1, e.size() - open - 2);
    }
    if (text.startsWith(QLatin1Char('&')))
        text.remove(0, 1);
    // Split at commas and blanks; a double-quoted piece keeps its blanks and loses its quotes.
    QStringList params;
    QString piece;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(' '))) {
            if (!piece.isEmpty())
                params << piece;
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!piece.isEmpty())
        params << piece;
    return params;
}

QString FillReferencePlaceholders(const QString &text, const TReferenceNames &refs)
{
    QString t = text;
    if (!refs.transTable.trimmed().isEmpty()) {
        ReplaceAll(t, QStringLiteral("var%TrnsTbl"), refs.transTable);
        ReplaceAll(t, QStringLiteral("b%RetainValue"), QStringLiteral("_TRUE"));
    }
    if (!refs.busGroup.trimmed().isEmpty()) {
        ReplaceAll(t, QStringLiteral("var%BusGrp_1"), refs.busGroup);
        ReplaceAll(t, QStringLiteral("var%BusGrp"), refs.busGroup);
    }
    if (!refs.patternGroup.trimmed().isEmpty()) {
        const QString quoted = QLatin1Char('"') + refs.patternGroup + QLatin1Char('"');
        ReplaceAll(t, QStringLiteral("var%PatternGrps"), quoted);
        ReplaceAll(t, QStringLiteral("var%PatternGrp"), quoted);
        ReplaceAll(t, QStringLiteral("var%BusGrp"), QLatin1Char('"') + refs.busGroup + QLatin1Char('"'));
        ReplaceAll(t, QStringLiteral("b%CaseSensitive"), QStringLiteral("_FALSE"));
        ReplaceAll(t, QStringLiteral("b%RetainValue"), QStringLiteral("_TRUE"));
        ReplaceAll(t, QStringLiteral("i%ItemIndex"), QStringLiteral("1"));
    }
    return t;
}

TCatalogueChoice ChooseCatalogueEntry(const QString &entry, const QString &sColumnName)
{
    TCatalogueChoice choice;
    if (entry.trimmed().isEmpty() || sColumnName.trimmed().isEmpty() || IsSeparatorEntry(entry))
        return choice;
    const bool direct = IsDirectEntry(entry);
    const QStringList params = SplitFunctionParams(entry);
    if (direct || (entry.contains(QLatin1String("var%Field")) && params.size() == 1)) {
        choice.action = TCatalogueChoice::Insert;
        choice.text = entry;
        ReplaceAll(choice.text, QStringLiteral("var%Field"), sColumnName);
        return choice;
    }
    choice.action = params.isEmpty() ? TCatalogueChoice::Insert : TCatalogueChoice::AskParameters;
    choice.text = entry;
    return choice;
}

QString InsertIntoRule(const QString &text, int selStart, int selLength, const QString &inserted, int *caretAfter)
{
    selStart = qBound(0, selStart, int(text.size()));
    selLength = qBound(0, selLength, int(text.size()) - selStart);
    QString result = text.left(selStart) + inserted + text.mid(selStart + selLength);
    int caret = selStart + int(inserted.size());
    int lead = 0;
    while (lead < result.size() && result.at(lead) == QLatin1Char(' '))
        ++lead;
    result.remove(0, lead);
    if (caretAfter)
        *caretAfter = qMax(0, caret - lead);
    return result;
}

} // namespace vx::client
