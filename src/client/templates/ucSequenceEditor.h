#pragma once
// The processing-sequence editor's rules without its widgets: the layout by template kind, the
// key and incremental column lists of the sequence's source columns, the key types, the
// incremental column's starting value, the text buttons and their look, Save's checks in order,
// the close step and the processed-records table's create script.
#include "client/common/ucQueryDataSet.h"
#include "common/ucAppConstants.h"
#include "common/ucDateRoutines.h"
#include "ucCfgOpenType.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

namespace vx {
class SqlDialect;
}

namespace vx::client {

class Tdm_main;

// ---- layout ----------------------------------------------------------------------------------
struct TCfgLayout {
    int height = 0;  // the window's height; 0 keeps the designed one
    bool sqlEnabled = true, headerEnabled = false, footerEnabled = false, serverSideEnabled = false;
    bool incrementalEnabled = true;
    bool fileNamePanel = false;
    QString fileNameLabel;
    bool processedGroupVisible = true;
    bool processedEnabled = false;  // the table name box and its purge box
};

// The layout steps of the window's preparation, in their order, for the template kind, the
// source type and whether the template window's own server-side scripts button is visible and
// enabled.
TCfgLayout CfgLayout(TMyTemplateType type, const QString &srcDBType, bool serverSideButtonOn);
// The source types whose sequences may keep a processed-records table.
bool ProcessedTableAllowed(const QString &srcDBType);

// ---- source columns --------------------------------------------------------------------------
struct TCfgColumnLists {
    QStringList keys;         // every source column, in the dataset's order
    QStringList incremental;  // "INTEGER", "FLOAT", "AUTO_INC", "DATE_TIME", "DATE", not virtual
};
// Walks the sequence's source columns with the position kept and the grids not told.
TCfgColumnLists CfgColumnLists(TQueryDataSet &srcFields);
// sFldType of the first source column named `name`; empty when none.
QString SourceFieldType(TQueryDataSet &srcFields, const QString &name, Qt::CaseSensitivity cs);

// The key controls' enabled states from the three keys and the incremental list.
struct TKeyControls {
    bool key1 = false, key2 = false, key3 = false, clearKey2 = false, clearKey3 = false;
    bool incList = false, incValue = false;
    bool clearIncremental = false;  // the incremental column (and value) is cleared
    bool clearIncValue = false;     // a blank incremental column clears the current value
};
TKeyControls KeyControls(const std::array<QString, 3> &keys, const QString &incField, int incListCount,
                         bool hasSourceColumns);

// The starting value of an incremental column of the type: "0" for numbers and unknown types,
// the moment in the source's date and time formats for "DATE_TIME", the date in the short date
// format for "DATE", the time in the long time format for "TIME" (the suite's settings, which
// the editor holds at the source formats).
QString IncrementalStartValue(const QString &fldType, const QString &srcDateFmt, const QString &srcTimeFmt,
                              TDateTime now, const TFormatSettings &settings = FormatSettingsDefaults());

// ---- text buttons ----------------------------------------------------------------------------
struct TCfgTextButton {
    QString caption;
    QString sDBFldName;
    QString sPrefix;
};
// The button a launcher type stands for ("SQL Statement" for opSourceQry ...); opNormal none.
TCfgTextButton TextButtonFor(TCFG_OpenType type);
const TCfgTextButton &SqlStatementButton();
const TCfgTextButton &EventScriptsButton();
const TCfgTextButton &ServerSideButton();
const TCfgTextButton &FileHeaderButton();
const TCfgTextButton &FileFooterButton();

struct TTextButtonLook {
    QColor colour;
    bool underline = false;
};
// Blue and underlined for a text (only while enabled where asked), dark grey otherwise.
TTextButtonLook TextButtonLook(bool hasText, bool enabled, bool underlineOnlyWhileEnabled);

// A file header that is a query: without its leading blanks, tabs and line breaks, in upper
// case, it begins with "SELECT ".
bool HeaderIsQuery(const QString &header);

// ---- Save and Close --------------------------------------------------------------------------
enum class TCfgBox { None, Name, FileName, Key1, Key2, Key3, IncField, IncValue };

struct TCfgCheck {
    QString message;  // empty: passed
    TCfgBox focus = TCfgBox::None;
    bool ok() const { return message.isEmpty(); }
};

struct TCfgValues {
    QString name, fileName;
    std::array<QString, 3> keys;
    QString incField, incValue;
    qint64 minCounter = 0, maxCounter = 0;
    bool fileSource = false, pluginSource = false;
    TCfgColumnLists lists;
    bool hasSourceColumns = false;
};
// Save's checks in their order; the first failure with its message and box.
TCfgCheck CheckSequence(Tdm_main &dm, const TCfgValues &v);

enum class TCfgCloseStep { Close, NeedName, AskSave };
// Close: a row in edit asks; an unchanged row with a text but no name stays; else it closes.
TCfgCloseStep CfgCloseStep(bool rowEditing, bool textsBlank, bool nameBlank);

// ---- processed-records table -----------------------------------------------------------------
struct TAcceptedKey {
    QString name;
    QString fldType;
};
// The create script, one line per entry: the table with the job column and the keys not blank,
// then its index on JobID. Column types by source type. Raises EVxError naming the table or the
// key that the source's database (`dialect`: its real database, null where the type text alone
// decides) cannot take unquoted; the index is named after the whole table name, so a schema's
// name before it is refused as well.
QStringList AcceptedTableScript(const QString &srcDBType, const QString &tableName,
                                const std::array<TAcceptedKey, 3> &keys, const SqlDialect *dialect = nullptr);
// " Table \"<name>\" Create Scripts".
QString AcceptedTableCaption(const QString &tableName);

} // namespace vx::client
