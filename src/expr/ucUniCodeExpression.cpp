/*
 * Evaluates rule texts against the variables of one engine. ExecExpression has the compiler supply
 * the tree, lets the run object evaluate it, copies the run's flags into the engine's result
 * fields and, for file output, reprints date variables in the destination format. A text that is
 * just a variable name can skip the run: CompileNamed recognises it, and ExecNamed or
 * ExecNamedUtf8 read the store through namedSlot, which sets the same result fields. Those fields
 * describe the last call, so a caller reads them before the next one. The remaining methods fill
 * what rules read: variables, globals, groups and formats.
 */
#include "expr/ucUniCodeExpression.h"

#include "common/ucAppConstants.h"
#include "common/ucNumberBase.h"
#include "common/ucTextRoutines.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprTokenizer.h"

#include <QLocale>

namespace vx {

namespace {

// Splits the engine configuration the way a delimited string list does: items at the delimiter,
// an item may be enclosed in double quotes (a doubled quote inside stands for one), and outside
// quotes blanks and control characters separate items too.
QStringList splitDelimited(const QString &text, QChar delimiter)
{
    // For example, A=1|"B=x y"| gives three items: A=1, then B=x y with its blank kept by the
    // quotes, then an empty one for the trailing delimiter.
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isSpace = [](QChar c) { return c.unicode() <= u' '; };
    while (i < n && isSpace(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text that follows the closing quote directly still belongs to the item: "a b"c
            // becomes a bc.
            while (i < n && !isSpace(text[i]) && text[i] != delimiter)
                item += text[i++];
        } else {
            while (i < n && !isSpace(text[i]) && text[i] != delimiter)
                item += text[i++];
        }
        items.append(item);
        while (i < n && isSpace(text[i]))
            ++i;
        // Blanks around a delimiter are swallowed with it, so "a | b" gives two items, while
        // "a||b" gives an empty one in the middle.
        if (i < n && text[i] == delimiter) {
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
            if (i >= n)
                items.append(QString());  // a trailing delimiter ends with an empty item
        }
    }
    return items;
}

} // namespace

TExpression::TExpression(const TExpressionOptions &options)
    : compiler_(options.functions ? options.functions : TFunctionTable::Standard(), u'"'),
      run_(*this)
{
    iJobID = options.jobId;
    // Lower-cased before use, because the variable store and the combined format below are built
    // from these members.
    sDateFormat = options.dateFormat.toLower();
    sTimeFormat = options.timeFormat.toLower();
    // Each engine reads and prints dates with its own copy of the settings: engines on other
    // threads never see a record half written.
    fDateSettings = FormatSettingsDefaults();
    fDestDataTimeFormat = FormatSettingsDefaults();
    // Has to follow the defaults above: it replaces only some of the fields and relies on the
    // others being filled.
    SetDestDateTimeFormat(sDateFormat, sTimeFormat);
    sDateTimeFormat = sDateFormat + u' ' + sTimeFormat;
    sSrcEncoding = options.srcEncoding;
    sDestEncoding = options.destEncoding;
    // The store must exist before the system and global variables are set, since both go through
    // SetVariable.
    fVariables = std::make_unique<TVariables>(sDateFormat, sTimeFormat);
    fEngineParameters = splitDelimited(options.engineConfig, u'|');
    SetEngineParameters();
    InitSystemVariables();
    sUserName = options.userName;
    sGlobalVar = options.globalVar;
    // Set after the system variables, so a global with the name of a pre-set variable replaces its
    // value.
    SetAllGlobalVariable(sGlobalVar);
    fSysDate = NowDateTime();
}

TExpression::~TExpression() = default;

// Never returns, so MergeGroups can use the source list right after its null check.
void TExpression::raiseApiError(int code, const char *text, const QString &item)
{
    throw EExprError(code, FormatExprErrorText(code, QString::fromLatin1(text) + item));
}

QString TExpression::ExecExpression(const QString &pi_sExpression, bool &pio_isNull)
{
    // Reset before the test for an empty text, which returns without touching pio_isNull or the
    // other result fields.
    fResultDBType = ftUnknown;
    bVaraibleisNull = false;
    if (pi_sExpression.isEmpty())
        return {};
    // Held for the call: texts compiled during the call (eval() texts) may push it out of the cache.
    // Not re-entrant: functions evaluate texts through TExprRun::EvalSubExpression.
    lastCompiled_ = compiler_.Compile(pi_sExpression);
    // The reference depends on lastCompiled_ staying put: a nested ExecExpression, ExecNamed or
    // initExpression would replace it and could free the tree while it is being evaluated.
    const TCompiledExpr &current = *lastCompiled_;
    nodeEvaluations_ = 0;
    QString result;
    try {
        result = run_.Execute(current, pio_isNull);
    } catch (...) {
        // The flags are copied on failure too, so after the exception the result fields belong to
        // the failed call and not to the one before.
        takeRunResults();
        throw;
    }
    // Must come before the date output, which decides by the result category and type copied here.
    takeRunResults();
    if (bFileOutput)
        applyDateOutput(result);
    return result;
}

// namedSlot sets these same fields by hand for a text it does not run, so a result field added
// here needs a value there as well.
inline void TExpression::takeRunResults()
{
    fResultDBType = run_.fResultDBType;
    bVaraibleisNull = run_.bVaraibleisNull;
    bisNull = run_.bisNull;
    isFunctionResultBool = run_.isFunctionResultBool;
    isFunctionResultDateTime = run_.isFunctionResultDateTime;
    // The run keeps the category of the last root it evaluated to the end.
    fResultType = run_.resultType;
    fFunctionResultType = run_.resultType;
}

void TExpression::applyDateOutput(QString &result)
{
    // Only a rule whose result is a variable is reprinted; a computed text or a constant stays as
    // the rule made it.
    if (!bFileOutput || fResultType != rcVariable || result.isEmpty())
        return;
    QString pattern;
    switch (fResultDBType) {
    case ftDateTime:
        pattern = fDestDataTimeFormat.ShortDateFormat + u' ' + fDestDataTimeFormat.LongTimeFormat;
        break;
    case ftDate:
        pattern = fDestDataTimeFormat.ShortDateFormat;
        break;
    case ftTime:
        pattern = fDestDataTimeFormat.LongTimeFormat;
        break;
    default:
        return;
    }
    dtDateResult = 0;
    // A text that does not fit the source format leaves 0, and what is returned is then the
    // printed form of 0, not the original text.
    if (!TryReadDateTimeByFormat(result, sDateTimeFormat, dtDateResult, fDateSettings))
        dtDateResult = 0;
    result = FormatDateTimeText(pattern, dtDateResult, fDestDataTimeFormat);
    isFunctionResultDateTime = true;
    // At midnight the milliseconds are dropped but the time stays: "01/02/2024 00:00:00.000"
    // becomes "01/02/2024 00:00:00". Any other time keeps its ".000".
    if (result.contains(QLatin1String("00:00:00"))) {
        result.remove(QLatin1String(".000"));
        result = result.trimmed();
    }
}

std::shared_ptr<const TCompiledExpr> TExpression::CompileNamed(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    const std::shared_ptr<const TCompiledExpr> &compiled = compiler_.Compile(text);
    // A text with a parse error gives null here instead of raising; the error appears when the
    // text is run. Parentheses that do not balance, or anything beyond one named operand, give
    // null too.
    const TExprNode *root = compiled->root;
    if (compiled->errorCode != 0 || !compiled->ok || !root || root->malformed || root->opId != tok::Operand
        || root->operandKind != TOperandKind::Named)
        return nullptr;
    // Returning a shared pointer keeps the tree alive for the caller even after the compiler's
    // cache drops it.
    return compiled;
}

int TExpression::namedSlot(const std::shared_ptr<const TCompiledExpr> &named)
{
    // A variable the store lacks (the external resolver's, or error 1022) and the date output of
    // a file destination take the rule's own run.
    const TExprNode *node = named->root;
    TVariables &vars = *fVariables;
    // The tree node remembers its slot together with the store's generation, so repeated reads
    // skip the lookup by name. When the generation has changed, the remembered number may belong
    // to another variable and is looked up again. Slot 0 means the store has no such variable.
    int slot = node->slot;
    if (node->slotGeneration != vars.Generation() || slot == 0) {
        slot = vars.SlotOfNormal(node->upperName);
        if (slot == 0)
            return 0;
        node->slot = slot;
        node->slotGeneration = vars.Generation();
    }
    // Left before any result field is touched, so the full run that follows starts from the same
    // state as a direct call.
    if (bFileOutput)
        return 0;
    // What a run of the one operand leaves (TExprRun::Execute, takeRunResults).
    if (lastCompiled_ != named)
        lastCompiled_ = named;
    // An error latched by an earlier rule would otherwise still show in ErrorState and ErrorText
    // after this successful read.
    run_.fErr = false;
    if (!run_.fErrText.isEmpty())
        run_.fErrText.clear();
    fResultDBType = vars.SlotType(slot);
    bVaraibleisNull = vars.SlotIsNull(slot);
    bisNull = run_.bisNull;
    isFunctionResultBool = false;
    isFunctionResultDateTime = false;
    fResultType = node->category;
    fFunctionResultType = node->category;
    return slot;
}

QString TExpression::ExecNamed(const QString &text, const std::shared_ptr<const TCompiledExpr> &named,
                               bool &pio_isNull)
{
    // The text itself is needed only for the fallback; with a valid slot nothing is compiled or
    // looked up by text.
    const int slot = namedSlot(named);
    if (slot == 0)
        return ExecExpression(text, pio_isNull);
    pio_isNull = bVaraibleisNull;
    return fVariables->SlotValue(slot);
}

bool TExpression::ExecNamedUtf8(const std::shared_ptr<const TCompiledExpr> &named, QByteArrayView &utf8,
                                bool &pio_isNull)
{
    // A false return leaves pio_isNull unchanged. The result fields may already be set by then,
    // which does no harm because ExecNamed sets them again.
    const int slot = namedSlot(named);
    if (slot == 0 || !fVariables->SlotUtf8(slot, utf8))
        return false;
    pio_isNull = bVaraibleisNull;
    return true;
}

bool TExpression::initExpression(const QString &s)
{
    // Stored before the error test, so Expression() shows the offending text even when this
    // raises. Nothing is evaluated.
    lastCompiled_ = compiler_.Compile(s);
    if (lastCompiled_->errorCode != 0)
        throw EExprError(lastCompiled_->errorCode, lastCompiled_->errorMessage);
    return lastCompiled_->ok;
}

void TExpression::SetVariable(const QString &sVarName, const QString &sValue, TFieldType pi_DataType, bool pi_bNull)
{
    fVariables->SetValue(sVarName, sValue, pi_bNull, pi_DataType);
}

QString TExpression::GetVariable(const QString &sVarName, bool &pi_bNull, TFieldType &pio_FieldType) const
{
    return fVariables->GetValue(sVarName, pi_bNull, pio_FieldType);
}

void TExpression::SetVariables(const QString &value)
{
    // The order decides who wins: the given lines come first, then the pre-set, user and machine
    // variables overwrite equal names, and the globals overwrite them all.
    fVariables->Clear();
    fVariables->AddLineText(value);
    InitSystemVariables();
    SetVariable(QStringLiteral("_USER_NAME"), sUserName, ftWideString, false);
    SetVariable(QStringLiteral("_MACHINE_NAME"), GetComputerNameUpper(), ftWideString, false);
    ApplyGlobalVariables();
}

void TExpression::InitSystemVariables()
{
    static const char *const kAddress[] = {
        "QV_Address.Country", "QV_Address.State", "QV_Address.Locality", "QV_Address.PostCode",
        "QV_Address.InvalidPostCode", "QV_Address.Street", "QV_Address.StreetNo",
        "QV_Address.isValidAddress", "QV_Address.UnParsedText", "QV_Address.InvalidState",
        "QV_Address.InvalidStreet"};
    static const char *const kPattern[] = {
        "QV_Pattern.WordCount", "QV_Pattern.NoneAlphaNumericCount", "QV_Pattern.QualifierCount"};
    // Set as empty but not null, so a rule that reads an address part before any address was
    // parsed gets an empty text instead of an unknown variable.
    for (const char *name : kAddress)
        SetVariable(QString::fromLatin1(name), QString(), ftWideString, false);
    // The counts start as the text "0", so rules can compare them as numbers from the start.
    for (const char *name : kPattern)
        SetVariable(QString::fromLatin1(name), QStringLiteral("0"), ftWideString, false);
}

void TExpression::ApplyGlobalVariables()
{
    // Names and values are parallel lists joined by index; SetGlobalVariable appends to both
    // together to keep them in step.
    for (qsizetype i = 0; i < fGOBAL_Variables_Names.size(); ++i)
        SetVariable(fGOBAL_Variables_Names[i], fGOBAL_Variables_Values.value(i), ftWideString, false);
}

QStringList TExpression::SplitByChar(const QString &text, QChar separator)
{
    QStringList pieces;
    // Splitting an empty text would give one empty piece, which the callers would take for a
    // variable without a name.
    if (text.isEmpty())
        return pieces;
    pieces = text.split(separator);  // keeps empty pieces, a trailing one included
    return pieces;
}

int TExpression::SetAllGlobalVariable(const QString &pi_sGlobalVar)
{
    // "A=1,B=x=y" gives A the value "1" and B the value "x=y", since only the first "=" divides a
    // piece. A value cannot contain a comma. Globals set earlier and not named here stay.
    fGlobalVar = SplitByChar(pi_sGlobalVar, u',');
    for (const QString &piece : fGlobalVar) {
        const qsizetype eq = piece.indexOf(u'=');
        // A piece without "=" has an empty name and an empty value.
        const QString name = eq < 0 ? QString() : piece.left(eq);
        const QString value = eq < 0 ? QString() : piece.mid(eq + 1);
        SetGlobalVariable(name, value);
    }
    // Counts pieces, not distinct names: "A=1,a=2" returns 2 although both set one global.
    return int(fGlobalVar.size());
}

int TExpression::DeleteAllGlobalVariable(const QString &pi_sGlobalVar)
{
    const QStringList pieces = SplitByChar(pi_sGlobalVar, u',');
    for (const QString &piece : pieces) {
        const qsizetype eq = piece.indexOf(u'=');
        // Only the name selects the variable; whatever stands after "=" is ignored.
        fVariables->Delete(eq < 0 ? QString() : piece.left(eq));
    }
    return int(pieces.size());
}

QString TExpression::SetGlobalVariable(const QString &name, const QString &value)
{
    // Names match in any case and the first spelling is kept: setting "Rate" and then "RATE"
    // leaves one entry "Rate" with the newer value.
    qsizetype at = -1;
    for (qsizetype i = 0; i < fGOBAL_Variables_Names.size(); ++i) {
        if (fGOBAL_Variables_Names[i].compare(name, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        fGOBAL_Variables_Names.append(name);
        fGOBAL_Variables_Values.append(value);
    } else {
        fGOBAL_Variables_Values[at] = value;
    }
    // The lists let SetVariables restore globals after clearing the store; this call makes the
    // value visible to rules at once.
    SetVariable(name, value, ftWideString, false);
    return value;
}

void TExpression::AddGroup(const QString &sGroupName)
{
    fGroups.Add(sGroupName);
}

void TExpression::AddGroupItem(const QString &sGroupName, const QString &sItem)
{
    if (!fGroups.AddItem(sGroupName, sItem))
        raiseApiError(1005, exprmsg::InvalidGroupName, sGroupName);
}

void TExpression::DeleteGroup(const QString &sGroupName)
{
    fGroups.Delete(sGroupName);
}

void TExpression::MergeGroups(const QString &SourceGroup, const QString &DestGroup)
{
    // Both groups are checked before anything is added, so an unknown name changes nothing. The
    // codes tell which one was missing: 1007 for the source, 1008 for the destination.
    const QStringList *source = fGroups.Items(SourceGroup);
    if (!source)
        raiseApiError(1007, exprmsg::InvalidGroupName, SourceGroup);
    if (!fGroups.Exists(DestGroup))
        raiseApiError(1008, exprmsg::InvalidGroupName, DestGroup);
    // Copied because, with source and destination the same, AddItem would change the list while
    // the loop walks it.
    const QStringList items = *source;  // a group merged into itself is doubled once
    for (const QString &item : items)
        fGroups.AddItem(DestGroup, item);
}

void TExpression::SetSrcDateTimeFormat(const QString &pi_sDateFormat, const QString &pi_sTimeFormat)
{
    sDateFormat = pi_sDateFormat;
    sTimeFormat = pi_sTimeFormat;
    // Rebuilt with every change, because the date output reads variable values by this combined
    // format.
    sDateTimeFormat = sDateFormat + u' ' + sTimeFormat;
}

void TExpression::SetEncoding(const QString &pi_sSrcEncoding, const QString &pi_sDestEncoding)
{
    sSrcEncoding = pi_sSrcEncoding;
    sDestEncoding = pi_sDestEncoding;
}

void TExpression::SetDestDateTimeFormat(const QString &pi_sDateFmt, const QString &pi_sTimeFmt)
{
    // The destination tables set their formats before every record: the same two texts again
    // leave the settings as they are (nothing else writes them).
    const auto same = [](const QString &a, const QString &b) { return a == b && a.isNull() == b.isNull(); };
    // A null and an empty QString compare equal, so their null state is compared as well. The flag
    // makes the first call take effect even when both texts are null, like the untouched members
    // they are compared with.
    if (destFormatsSet_ && same(pi_sDateFmt, lastDestDateFmt_) && same(pi_sTimeFmt, lastDestTimeFmt_))
        return;
    destFormatsSet_ = true;
    lastDestDateFmt_ = pi_sDateFmt;
    lastDestTimeFmt_ = pi_sTimeFmt;
    fDestDataTimeFormat.ShortDateFormat = pi_sDateFmt.toLower();
    const QString date = pi_sDateFmt.trimmed();
    // A slash is preferred when both signs occur. A format with neither, such as "dd.mm.yyyy",
    // leaves the separator as it was.
    if (date.contains(u'/'))
        fDestDataTimeFormat.DateSeparator = u'/';
    else if (date.contains(u'-'))
        fDestDataTimeFormat.DateSeparator = u'-';
    if (pi_sTimeFmt.trimmed().contains(u':')) {
        fDestDataTimeFormat.TimeSeparator = u':';
        fDestDataTimeFormat.LongTimeFormat = pi_sTimeFmt.toLower();
        fDestDataTimeFormat.ShortTimeFormat = pi_sTimeFmt.toLower();
    } else {
        fDestDataTimeFormat.ShortTimeFormat = pi_sTimeFmt.toLower();
    }
}

void TExpression::SetEngineParameters()
{
    for (const QString &item : fEngineParameters) {
        const qsizetype eq = item.indexOf(u'=');
        // The name is matched in any case, and items without "=" or with another name are passed
        // over.
        if (eq < 0 || item.left(eq).compare(QLatin1String("SEARCH_WORD_COUNT"), Qt::CaseInsensitive) != 0)
            continue;
        int32_t value = 0;
        if (TryParseIntText(item.mid(eq + 1), value))
            iSearchWordCount = value;
        // The first matching item decides even when its value is not a number; the count then
        // keeps its earlier value, 5 in a new engine.
        break;
    }
}

int TExpression::CompareTexts(const QString &a, const QString &b)
{
    // Built at the first comparison and kept, so an engine whose rules never order texts does
    // without it. The result is negative, zero or positive, as the ordering operators need.
    if (!collator_) {
        collator_.emplace(QLocale(QLocale::English, QLocale::UnitedStates));
        collator_->setCaseSensitivity(Qt::CaseSensitive);
    }
    return collator_->compare(a, b);
}

} // namespace vx
