/*
 * Builds one prompt per parameter of a SQL statement or a procedure from comma-separated names and
 * types, and later turns the entered values into one text joined by "|". The constructor fixes the
 * order; defaults, checks and formatting go by the same index, so the caller's values must follow
 * it. Submit checks all values before it formats any, and returns either a message or the joined
 * text.
 */
#include "ucParamPrompts.h"

#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"

#include <cmath>

namespace vx::client {

namespace {

// The leading two characters, as the processing server reads them: a name such as "H_JOB_ID"
// holds "B_" further on and still belongs to the header.
QString SectionOf(const QString &name)
{
    // The match is case-sensitive. Any other name gets an empty section, and for a SQL parameter
    // Submit then skips both the statement lookup and the number check.
    const QString prefix = name.left(2);
    if (prefix == u"B_" || prefix == u"H_" || prefix == u"F_")
        return prefix;
    return {};
}

QString SectionText(const QString &section)
{
    if (section == u"B_")
        return QStringLiteral("  [ Source SQL ]   ");
    if (section == u"H_")
        return QStringLiteral("  [ File Header ]   ");
    if (section == u"F_")
        return QStringLiteral("  [ File Footer ]   ");
    return {};
}

QStringList Split(const QString &text)
{
    QStringList list;
    // An empty text gives an empty list without reaching SplitText, so no parameters means no
    // prompts.
    if (!text.isEmpty())
        SplitText(text, u',', list);
    return list;
}

} // namespace

TParamPrompt::TParamPrompt(TPromptKind kind, const TSubmitHandOver &handOver, const TFormatSettings &suite)
    : kind_(kind), handOver_(handOver), suite_(suite)
{
    const bool sql = kind == TPromptKind::Sql;
    const QStringList names = Split(sql ? handOver.sParamListName : handOver.sProcParamsNames);
    const QStringList types = Split(sql ? handOver.sParamListType : handOver.sProcParamsTypes);
    const QStringList globals = sql ? Split(handOver.sGlobalVars) : QStringList();
    for (int i = 0; i < names.size(); ++i) {
        TPromptParam p;
        p.name = names[i];
        // Upper case is needed because the later tests compare with names such as "DATE". If the
        // type list is shorter than the name list, the type stays empty.
        p.type = i < types.size() ? types[i].trimmed().toUpper() : QString();
        p.hint = " " + p.type.toLower() + " ";
        if (sql) {
            p.section = SectionOf(p.name);
            p.label = SectionText(p.section) + p.name.mid(2);
            // The default is looked up without the first three characters: "B_@Region" has the key
            // "Region" and takes "North" from the entry "Region=North". Case counts, the first
            // match wins, and a further "=" stays part of the value.
            const QString key = p.name.mid(3).left(50);
            for (const QString &entry : globals) {
                const int eq = entry.indexOf(u'=');
                if (eq > 0 && entry.left(eq) == key) {
                    p.defaultText = entry.mid(eq + 1);
                    break;
                }
            }
        } else {
            p.label = p.name;
        }
        params_ << p;
    }
}

QString TParamPrompt::DisplayDateFormat() const
{
    // Qt reads "mm" as minutes and "MM" as the month, so "dd/mm/yyyy" has to become "dd/MM/yyyy".
    return QString(handOver_.sSrcDateFmtParam).replace(QStringLiteral("mm"), QStringLiteral("MM"));
}

QString TParamPrompt::DisplayTimeFormat() const
{
    QString f = handOver_.sSrcTimeFmtParam;
    // "hh:nn:ss" becomes "HH:mm:ss", since in Qt "mm" means minutes and "HH" the 24-hour clock.
    f.replace(QStringLiteral("nn"), QStringLiteral("mm")).replace(QStringLiteral("hh"), QStringLiteral("HH"));
    // Milliseconds are dropped for SQL. Removing ".z" first takes the point along: "ss.zzz"
    // becomes "sszz" and then "ss"; removing only the letters would leave "ss.".
    if (kind_ == TPromptKind::Sql)
        f.remove(QStringLiteral(".z")).remove(u'z');
    return f;
}

QString TParamPrompt::Caption(const QString &given) const
{
    if (kind_ == TPromptKind::Procedure)
        return given;
    return given + "  |  " + handOver_.sSeqDesc.left(40) + " ";
}

// Gives the whole-day part of the default, and DefaultTime the fraction: 45000.75 splits into
// 45000 and 0.75. The index must be a valid one, as it is not checked.
std::optional<TDateTime> TParamPrompt::DefaultDate(int index) const
{
    const TPromptParam &p = params_[index];
    if (p.type == u"TIME")
        return std::nullopt;
    const auto v = readDefault(p, p.type == u"DATE" ? handOver_.sSrcDateFmtParam
                                                     : handOver_.sSrcDateFmtParam + ' ' + handOver_.sSrcTimeFmtParam);
    return v ? std::optional<TDateTime>(std::floor(*v)) : std::nullopt;
}

std::optional<TDateTime> TParamPrompt::DefaultTime(int index) const
{
    const TPromptParam &p = params_[index];
    if (p.type == u"DATE")
        return std::nullopt;
    const auto v = readDefault(p, p.type == u"TIME" ? handOver_.sSrcTimeFmtParam
                                                     : handOver_.sSrcDateFmtParam + ' ' + handOver_.sSrcTimeFmtParam);
    return v ? std::optional<TDateTime>(*v - std::floor(*v)) : std::nullopt;
}

std::optional<TDateTime> TParamPrompt::readDefault(const TPromptParam &p, const QString &pattern) const
{
    if (p.defaultText.isEmpty())
        return std::nullopt;
    // A default that does not read stays out of the picker, silently.
    const TDateTime v = StrToDateTimeByFormat(p.defaultText, pattern, suite_);
    return v == 0 ? std::nullopt : std::optional<TDateTime>(v);
}

QString TParamPrompt::bareName(const TPromptParam &p) const
{
    return kind_ == TPromptKind::Sql ? p.name.mid(2) : p.name;
}

QString TParamPrompt::formatValue(const TPromptParam &p, const TPromptValue &v) const
{
    if (p.textInput())
        return v.text;
    // An empty text still takes its place between the separators, so the values after it stay
    // matched to their parameters.
    if (!p.dateInput())
        return {};
    if (kind_ == TPromptKind::Sql) {
        // The template's own formats: the server reads SQL parameters with the source formats.
        const QString &df = handOver_.sSrcDateFmtParam;
        const QString &tf = handOver_.sSrcTimeFmtParam;
        if (p.type == u"DATE")
            return FormatDateTimeText(df, std::floor(v.date), suite_);
        // A parameter of type TIME has its value in the date field too, and only the fraction of
        // the day is used.
        if (p.type == u"TIME")
            return FormatDateTimeText(tf, v.date - std::floor(v.date), suite_);
        // Takes the day from one value and the time from the other: a date of 45000.3 with a time
        // of 2.25 gives 45000.25.
        return FormatDateTimeText(df + ' ' + tf, std::floor(v.date) + (v.time - std::floor(v.time)), suite_);
    }
    // The suite's formats: the server reads procedure parameters with its own settings.
    if (p.type == u"DATE")
        return FormatDateTimeText(suite_.ShortDateFormat, std::floor(v.date), suite_);
    if (p.type == u"TIME")
        return FormatDateTimeText(suite_.LongTimeFormat, v.date - std::floor(v.date), suite_);
    // Compared below in whole milliseconds, so a rounding remainder such as 1e-10 of a day (about
    // 0.009 ms) still counts as midnight.
    const TDateTime time = v.time - std::floor(v.time);
    const QString date = FormatDateTimeText(suite_.ShortDateFormat, std::floor(v.date), suite_);
    // Midnight is the date alone.
    if (std::llround(time * 86400000.0) == 0)
        return date;
    return date + ' ' + FormatDateTimeText(suite_.LongTimeFormat, time, suite_);
}

TPromptResult TParamPrompt::Submit(const QList<TPromptValue> &values) const
{
    const bool sql = kind_ == TPromptKind::Sql;
    // This loop covers all parameters first, so a missing entry is reported before a wrong number
    // further up. A value list that is too short reads as empty texts.
    for (int i = 0; i < params_.size(); ++i) {
        const TPromptParam &p = params_[i];
        if (p.textInput() && values.value(i).text.trimmed().isEmpty())
            return {false, bareName(p) + " must be entered", {}};
        // The values are stored joined by "|" and the server splits them there: one more "|"
        // would shift every later value onto the wrong parameter.
        if (p.textInput() && values.value(i).text.contains(u'|'))
            return {false, bareName(p) + " must not contain the character \"|\"", {}};
    }
    for (int i = 0; i < params_.size(); ++i) {
        const TPromptParam &p = params_[i];
        const QString text = values.value(i).text.trimmed();
        // A parameter of another type has no input and is not bound.
        if (!p.textInput() && !p.dateInput())
            continue;
        // A SQL parameter must occur in the statement of its own section, whatever its case.
        // Strings with "@" in the name are exempt.
        if (sql && !p.section.isEmpty() && !(p.type == u"STRING" && p.name.contains(u'@'))) {
            const QString &statement = p.section == u"B_"   ? handOver_.sSrcSqlQry
                                       : p.section == u"H_" ? handOver_.sSqlHeader
                                                            : handOver_.sSqlFooter;
            if (!FindParamNames(statement).contains(bareName(p), Qt::CaseInsensitive))
                return {false, "Parameter '" + bareName(p) + "' not found", {}};
        }
        if (!sql || !p.section.isEmpty()) {
            // With "," as decimal separator "3,5" is tested as "3.5", while "1.234,5" becomes
            // "1.234.5" and is refused. Integers must fit in 64 bits.
            bool ok = true;
            if (p.type == u"INTEGER")
                text.toLongLong(&ok);
            else if (p.type == u"FLOAT" || p.type == u"CURRENCY")
                QString(text).replace(suite_.DecimalSeparator, u'.').toDouble(&ok);
            if (!ok)
                return {false,
                        "'" + text + "' is not a valid " + (p.type == u"INTEGER" ? "integer" : "floating point") +
                            " value",
                        {}};
        }
    }
    QStringList out;
    for (int i = 0; i < params_.size(); ++i)
        out << formatValue(params_[i], values.value(i));
    // The separators count towards the limit: "12" and "abc" take 6 characters.
    const QString joined = out.join(u'|');
    const int limit = sql ? kMaxSqlValues : kMaxProcedureValues;
    // A longer text would be cut by the journal's column and the job read wrong values.
    if (joined.size() > limit)
        return {false,
                "The parameter values take " + QString::number(joined.size()) + " characters; at most " +
                    QString::number(limit) + " can be stored",
                {}};
    return {true, {}, joined};
}

} // namespace vx::client
