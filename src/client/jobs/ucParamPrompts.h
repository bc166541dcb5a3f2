#pragma once
// The rules of the submission's parameter prompts without their widgets: "SQL Parameters" (one
// sequence's source, header and footer parameters) and the stored-procedure prompt. They split
// the caller's lists, give each parameter its label, hint and default, and on Submit check the
// values and build the "|"-joined text the job's journal row stores.
//
// SQL parameter values are written in the template's source formats, which the processing
// server reads them with; procedure values in the suite's own format settings, which the server
// reads procedure parameters with. The SQL prompt checks each bound name against the names its
// section's statement declares and converts the value, without preparing the statement on the
// source database.
#include "client/common/ucSubmitHandOver.h"
#include "common/ucDateRoutines.h"

#include <QList>
#include <QString>
#include <optional>

namespace vx::client {

enum class TPromptKind { Sql, Procedure };

struct TPromptParam {
    QString name;     // as listed ("B_CUSTNO", "B_@REGION", or a procedure's parameter)
    QString type;     // upper case; one of the seven types or anything else (no input)
    QString label;    // the text left of the input
    QString hint;     // the type in lower case between two blanks
    QString section;  // "B_", "H_", "F_" or empty
    QString defaultText;
    bool dateInput() const { return type == u"DATE" || type == u"TIME" || type == u"DATE_TIME"; }
    bool textInput() const
    {
        return type == u"INTEGER" || type == u"FLOAT" || type == u"CURRENCY" || type == u"STRING";
    }
};

// What one input holds at Submit: an edit's text, or the date and time pickers' values.
struct TPromptValue {
    QString text;
    TDateTime date = 0;  // the date picker (DATE, DATE_TIME), or the single picker of TIME
    TDateTime time = 0;  // the time picker of DATE_TIME
};

struct TPromptResult {
    bool ok = false;
    QString error;   // for the error box when not ok
    QString values;  // "|"-joined, when ok
};

class TParamPrompt {
public:
    static constexpr int kMaxSqlValues = 512;         // Sys_Cfg_Jnl.sParamListValue
    static constexpr int kMaxProcedureValues = 1024;  // each value column of Sys_Proc_Jnl

    TParamPrompt(TPromptKind kind, const TSubmitHandOver &handOver,
                 const TFormatSettings &suite = FormatSettingsDefaults());

    const QList<TPromptParam> &Params() const { return params_; }
    // Display formats for the pickers (Qt's letters).
    QString DisplayDateFormat() const;
    QString DisplayTimeFormat() const;
    // "SQL Parameters  |  " + the first 40 characters of the description + " "; a procedure
    // prompt keeps its caption.
    QString Caption(const QString &given) const;
    // A picker's default when the parameter's default text reads as one.
    std::optional<TDateTime> DefaultDate(int index) const;
    std::optional<TDateTime> DefaultTime(int index) const;

    // The checks of Submit in their order, then the value text.
    TPromptResult Submit(const QList<TPromptValue> &values) const;

private:
    QString bareName(const TPromptParam &p) const;
    std::optional<TDateTime> readDefault(const TPromptParam &p, const QString &pattern) const;
    QString formatValue(const TPromptParam &p, const TPromptValue &v) const;

    TPromptKind kind_;
    TSubmitHandOver handOver_;
    TFormatSettings suite_;
    QList<TPromptParam> params_;
};

} // namespace vx::client
