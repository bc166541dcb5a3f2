/*
 * Holds what an engine's rules look things up in: translation tables, pattern tables, sequences,
 * open files and the address parser. The engine creates it on first use. Tables are created by
 * name and then filled, and adding to an unknown table throws, while a rule that reads one gets an
 * expression error through its run. File paths are checked against a list of root folders that has
 * to be set beforehand.
 */
#include "expr/ucEngineTables.h"

#include "common/ucSequence.h"
#include "common/ucSystemFile.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprRun.h"
#include "expr/ucSequenceFunctions.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QFileInfo>

namespace vx {

// Returns false and leaves value alone when the query has no current row or no such column. Column
// names match without regard to case, and a NULL column still counts as found.
bool TQuerySourceRecord::ColumnValue(const QString &name, QVariant &value) const
{
    if (!query_.isActive() || !query_.isValid())
        return false;
    const int index = query_.record().indexOf(name);
    if (index < 0)
        return false;
    value = query_.value(index);
    return true;
}

TEngineTables &TExpression::Tables()
{
    if (!tables_)
        tables_ = std::make_shared<TEngineTables>(*this);
    return *tables_;
}

TSequence *TSequenceList::Find(const QString &name) const
{
    auto it = items_.find(SequenceNameKey(name));
    return it == items_.end() ? nullptr : it->second.get();
}

// A sequence already stored under the name is replaced, so a pointer obtained earlier for it must
// not be used afterwards.
TSequence *TSequenceList::Add(const QString &name, std::unique_ptr<TSequence> sequence)
{
    auto &slot = items_[SequenceNameKey(name)];
    slot = std::move(sequence);
    return slot.get();
}

void TSequenceList::Clear() { items_.clear(); }

TSequenceList::~TSequenceList() = default;

TEngineTables::TEngineTables(TExpression &engine) : engine_(engine)
{
    // The parser keeps this pointer, so the engine must outlive its tables.
    addressParsing_.SetGroups(&engine.Groups());
}

TEngineTables::~TEngineTables()
{
    for (auto &f : files_)
        f->FCloseFile();
}

void TEngineTables::AddDictionary(const QString &name)
{
    if (!dicts_.contains(key(name)))
        dicts_.insert(key(name), {});
}

void TEngineTables::AddDicItem(const QString &name, const QString &item, const QString &value)
{
    auto it = dicts_.find(key(name));
    if (it == dicts_.end())
        throw EExprError(1043, FormatExprErrorText(1043, QStringLiteral("Invalid translation table: ") + name));
    // The entry is item "=" value; its item is everything before the first "=".
    const QString entry = item + u'=' + value;
    // An item that contains "=" is itself split: item "A=B" with value "C" is stored as item "A"
    // with value "B=C".
    const qsizetype eq = entry.indexOf(u'=');
    const QString k = key(entry.left(eq));
    // The first value given for an item stays; later ones are ignored.
    if (!it->values.contains(k))
        it->values.insert(k, entry.mid(eq + 1));
}

void TEngineTables::DeleteDictionary(const QString &name) { dicts_.remove(key(name)); }

QString TEngineTables::GetDictionaryItem(TExprRun &run, const QString &name, const QString &itemIn,
                                         int32_t retain)
{
    auto it = dicts_.constFind(key(name));
    if (it == dicts_.constEnd()) {
        run.RaiseExprError(QStringLiteral("Invalid translation table: ") + name, 1045);
        return {};
    }
    // An empty input is looked up as %NULL%, so a table can hold a translation for it.
    const QString item = itemIn.isEmpty() ? QStringLiteral("%NULL%") : itemIn;
    QString value = it->values.value(key(item));
    // An item without an entry and one translated to an empty text look alike here, and both come
    // back unchanged when retain is 1.
    if (retain == 1 && value.isEmpty())
        value = item;
    // This comes after the retain step, so an entry with the value %NULL% gives an empty result
    // even when retain is 1. An untranslated empty input becomes empty again here too.
    if (value == QLatin1String("%NULL%"))
        value.clear();
    return value;
}

void TEngineTables::AddPatternsTable(const QString &name)
{
    if (!patterns_.contains(key(name)))
        patterns_.insert(key(name), {});
}

void TEngineTables::AddPatternItem(const QString &name, const QString &item, const QString &value,
                                   int32_t terminate)
{
    auto it = patterns_.find(key(name));
    if (it == patterns_.end())
        throw EExprError(1046, FormatExprErrorText(1046, QStringLiteral("Invalid Regular Expression Tables: ") + name));
    const QString entry = item + u'=' + value;
    const qsizetype eq = entry.indexOf(u'=');
    TPatternEntry e{entry.left(eq), entry.mid(eq + 1), terminate};
    // Compiled when a rule first uses the table: a bad pattern fails the jobs whose rules use
    // it, not every job that loads the tables.
    it->compiled[0] = it->compiled[1] = false;
    const QString k = key(e.pattern);
    if (!it->firstReplacement.contains(k))
        it->firstReplacement.insert(k, e.replacement);
    // A repeated pattern is added again but takes the first replacement. With ST to STREET and
    // then ST to SAINT, both entries write STREET, and each keeps its own terminate value.
    e.replacement = it->firstReplacement.value(k);
    it->entries.push_back(std::move(e));
}

void TEngineTables::DeletePattern(const QString &name) { patterns_.remove(key(name)); }

QString TEngineTables::GetPatternItem(TExprRun &run, const QString &name, const QString &item)
{
    auto it = patterns_.constFind(key(name));
    if (it == patterns_.constEnd()) {
        run.RaiseExprError(QStringLiteral("Invalid Regular Expression Tables: ") + name, 1048);
        return {};
    }
    return it->firstReplacement.value(key(item));
}

// The entries run in the order they were added, each on the result of the one before. With A to B
// and B to C, "A" ends as "C"; if the first entry has terminate 1, it ends as "B".
QString TEngineTables::regexp_replacetbl(TExprRun &run, const QString &name, const QString &input, int32_t caseMode)
{
    auto it = patterns_.find(key(name));
    if (it == patterns_.end()) {
        run.RaiseExprError(QStringLiteral("Invalid Regular Expression Tables: ") + name, 1049);
        return {};
    }
    // The whole table compiles on its first use in a case mode, so that a bad pattern fails
    // the rule whichever entries the text reaches.
    const bool sensitive = caseMode == 1;
    // There is one flag for case mode 1 and one for all other modes, since a table may be used in
    // both ways.
    if (!it->compiled[sensitive]) {
        for (const TPatternEntry &e : it->entries)
            regExpr_.Compile(e.pattern, caseMode);
        it->compiled[sensitive] = true;
    }
    QString text = input;
    for (const TPatternEntry &e : it->entries) {
        const QString replaced = regExpr_.RegZiv_ReplaceAll(text, e.replacement, e.pattern, caseMode);
        // A match replaced by the same text counts as no change, so it does not end the run.
        const bool changed = replaced != text;
        text = replaced;
        if (e.terminate == 1 && changed)
            break;
    }
    return text;
}

QString TEngineTables::regexp_replacetbls(TExprRun &run, const QString &names, const QString &input,
                                          int32_t caseMode)
{
    QString list = names.trimmed();
    // Replacing once is not enough for several blanks: "A  ,B" needs two rounds.
    while (list.contains(QLatin1String(" ,")))
        list.replace(QLatin1String(" ,"), QLatin1String(","));
    while (list.contains(QLatin1String(", ")))
        list.replace(QLatin1String(", "), QLatin1String(","));
    const QChar q = engine_.QuoteChar();
    list.replace(QString(q) + u',', QStringLiteral(","));
    list.replace(QString(u',') + q, QStringLiteral(","));
    list.remove(q);
    QString text = input;
    // The quotes are gone by now, so a table name with a blank in it falls into two names. The
    // tables are applied from left to right, each to the previous result.
    for (const QString &n : list.split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts))
        text = regexp_replacetbl(run, n, text, caseMode);
    return text;
}

// Replaces the earlier roots. A folder that does not exist has no canonical path and is dropped,
// and with no roots left ConfinedPath refuses every path.
void TEngineTables::SetFileRoots(const QStringList &roots)
{
    fileRoots_.clear();
    for (const QString &r : roots) {
        const QString canonical = QFileInfo(platform::toLocalPath(r)).canonicalFilePath();
        if (!canonical.isEmpty())
            fileRoots_.append(canonical);
    }
}

// Returns the resolved path, which callers should open instead of the one they passed in. A
// refusal is thrown as EInOutError, so no empty path comes back.
QString TEngineTables::ConfinedPath(const QString &path) const
{
    const QString local = platform::toLocalPath(path);
    auto denied = [&]() -> QString { throw EInOutError(QStringLiteral("Access denied: ") + path); };
    // Any ".." part is refused, even where it would lead back into a root.
    if (local.isEmpty() || QDir::fromNativeSeparators(local).split(u'/').contains(QStringLiteral("..")))
        return denied();
    const QFileInfo info(local);
    if (!info.isAbsolute())
        return denied();
    // An existing file is resolved through its links; a new one through its folder's.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        if (info.isSymLink())
            return denied();  // a dangling link could create a file anywhere
        const QString dir = info.absoluteDir().canonicalPath();
        if (dir.isEmpty())
            return denied();
        // For a new file the folder must already exist, as its links are what gets resolved.
        canonical = dir + u'/' + info.fileName();
    }
    // The slash after the root matters: /data/in admits /data/in/a.txt but not /data/input/a.txt.
    for (const QString &root : fileRoots_)
        if (canonical == root || canonical.startsWith(root.endsWith(u'/') ? root : root + u'/'))
            return canonical;
    return denied();
}

} // namespace vx
