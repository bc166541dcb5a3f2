#pragma once
// TQueryDataSet: the client's dataset over one select. Rows are read from the database as they
// are needed (the cursor stepping past the rows held, a grid scrolling down, Last) so that a
// journal of a million rows opens at once; rows read are kept, so moving back, bookmarks and
// searches need no second run. Field definitions carry the suite's field types from the
// declared column types, display names keep the spelling the statement gives its columns (the
// columns of "*" the spelling the schema gives them, where it was told), and display texts
// follow the suite's format settings, never the process locale. Handlers bound by the owner run
// before a row is kept, after opening and after every move; a detail dataset follows its master.
#include "common/ucFieldTypes.h"
#include "common/ucFormatSettings.h"
#include "common/ucRowSet.h"
#include "common/vxSqlStatement.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vx::client {

struct TFieldDef {
    QString Name;           // display name: the spelling the statement gives the column
    TFieldType DataType = ftUnknown;
    int Size = 0;           // declared length of a text column (255 when none is declared);
                            // precision of a fixed-point number; else 0
    int Precision = 0;      // digits of a fixed-point number; 15 for a double; else 0
    int Scale = 0;          // decimals of a fixed-point number; else 0
    QString DeclaredType;   // the type as the database declares it
    QString DisplayFormat;  // a number pattern ("0.######", "0.00", "0"); empty for the plain text
};

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// Identifies a row for as long as the dataset stays open; -1 is no row.
using TBookmark = qint64;

// A dataset's rows read on another thread's connection to the same database (the wait form's
// worker): the statement's text and values are copied on the dataset's thread, the rows are
// read on the other connection, and the dataset installs them on its own thread.
struct TDataSetRows {
    QString Sql;
    std::vector<std::pair<QString, QVariant>> Params;
    QSqlRecord Record;
    std::vector<QVariantList> Rows;
    // Runs the statement on `connection` and reads every row; raises EDbError with the
    // database's message.
    void Read(DbConnection &connection);
};

// A date-time value as a database hands it over (a date-time, a date, a time, or ISO text) as
// its wall-clock reading with a UTC spec; false when it is none of these.
bool ReadDateTime(const QVariant &v, QDateTime &out);

class TQueryDataSet : public QObject, public TRowSet {
    Q_OBJECT
public:
    explicit TQueryDataSet(DbConnection &connection, QObject *parent = nullptr);
    ~TQueryDataSet() override;

    DbConnection &Connection() const { return *conn_; }
    // Moves the dataset to another connection (a reconnected database); it is closed, its text
    // and parameter values stay.
    void SetConnection(DbConnection &connection);
    // A new text closes the dataset; parameters are set on Statement() (or SetParam) before Open.
    void SetSQL(const QString &sql);
    const QString &SQL() const { return statement_->sql(); }
    SqlStatement &Statement() { return *statement_; }
    void SetParam(const QString &name, const QVariant &value) { statement_->setValue(name, value); }

    // The owner's handlers. BeforePost runs while a row is still in Edit or Insert state (it may
    // set values; raising keeps the state). AfterOpen runs once the first rows are read;
    // AfterScroll after every move of the cursor, opening included.
    std::function<void(TQueryDataSet &)> BeforePost;
    std::function<void(TQueryDataSet &)> AfterOpen;
    std::function<void(TQueryDataSet &)> AfterScroll;
    // Writes a posted row to the database (after BeforePost; raising keeps the state and the
    // values): `before` holds the row as it was before Edit, empty for an inserted row. Without
    // a writer Post keeps the values in the rows held only.
    std::function<void(TQueryDataSet &, const QVariantList &before)> WriteRow;

    // Master-detail: the statement's parameter `field` takes the master's current value of the
    // field of that name (null without a current row) when this dataset opens, and while it is
    // open every move of the master reopens it; a row inserted here takes the master's value of
    // that field where this dataset has one. Null master: no link.
    void SetMaster(TQueryDataSet *master, const QString &field);

    // The number of rows of the whole result: reads the rows not read yet.
    int TotalRecordCount();

    // The spelling of the columns of a table, as its definition writes them: a "*" column of
    // that table whose name the database folded (PostgreSQL) takes it as display name. Columns
    // of the tables the statement names are taken first, then any table's. Process-wide.
    static void SetColumnSpellings(const QString &table, const QStringList &columns);

    // Runs the statement and reads the first block of rows; the cursor stands on the first row.
    // Raises EVxError with the database's message.
    void Open();
    // Open in two halves for rows read elsewhere: the statement as Open would run it (a master's
    // value taken), then the rows read, installed as if Open had read them all.
    TDataSetRows RowsRequest();
    void InstallRows(TDataSetRows rows);
    void Close();
    TDataSetState State() const { return state_; }

    // Navigation (RecNo is 0-based); moves tell the grids unless controls are disabled.
    void First();
    void Next();
    bool Bof() const { return RecNo() == 0; }
    void Prior();
    // Reads every remaining row and stands on the last one.
    void Last();
    // Moves to a row, reading up to it; past the end stands at the end.
    void MoveTo(int recNo);
    // Rows are read in blocks; false when none were left.
    bool FetchMore(int count = kFetchBlock);
    void FetchAll();
    bool AllRowsRead() const { return !cursor_; }

    int FieldCount() const { return int(fields_.size()); }
    const TFieldDef &FieldDef(int column) const { return fields_[size_t(column)]; }
    void SetDisplayFormat(int column, const QString &format);
    // The text a grid shows for a value of the column; null gives an empty text.
    QString DisplayText(int column) const { return RowDisplayText(RecNo(), column); }
    QString RowDisplayText(int row, int column) const;

    TBookmark GetBookmark() const { return RowBookmark(RecNo()); }
    TBookmark RowBookmark(int row) const;
    bool BookmarkValid(TBookmark bookmark) const { return rowOf(bookmark) >= 0; }
    // False (the cursor unmoved) for a bookmark of a row no longer held.
    bool GotoBookmark(TBookmark bookmark);

    // Editing works on the rows held: Edit keeps a copy for Cancel, Insert puts an empty row at
    // the cursor, Post keeps the values and hands them to WriteRow where one is bound.
    void Edit();
    void Insert();
    void SetFieldValue(int column, const QVariant &value);
    void Post();
    void Cancel();
    // In edit: whether a value of the row differs from the one it held before Edit.
    bool EditChanged() const;

    // While controls are disabled, grids are not told about moves and changes; enabling them
    // again tells them once.
    void DisableControls() { ++disabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return disabled_ > 0; }

    // The text of a value as the suite writes it (format settings, "." unless configured).
    static QString FormatValue(const QVariant &value, TFieldType type, const QString &displayFormat,
                               const TFormatSettings &settings);

signals:
    // The rows held changed: `first` and what follows (rows read, inserted or removed); a
    // reopened or closed dataset reports 0.
    void RowsChanged(int first);
    // A row's values changed (edit, post, cancel).
    void RowUpdated(int row);
    // The cursor moved.
    void CurrentChanged(int row);
    void StateChanged(vx::client::TDataSetState state);

protected:
    bool fetchRows(int count) override;

private:
    int rowOf(TBookmark bookmark) const;
    void readFieldDefs(const QSqlRecord &record);
    void finishCursor();
    void notifyRows(int first);
    void notifyCurrent();
    void setState(TDataSetState state);
    void followMaster();

    DbConnection *conn_;
    std::unique_ptr<SqlStatement> statement_;
    QPointer<TQueryDataSet> master_;
    QString masterField_;
    QList<QPointer<TQueryDataSet>> details_;
    bool pendingDetails_ = false;  // the master moved while controls were disabled
    std::unique_ptr<DbConnection> sibling_;  // the cursor's own connection where one is needed
    std::unique_ptr<SqlStatement> cursor_;   // null once every row is read
    std::vector<TFieldDef> fields_;
    std::vector<TBookmark> bookmarks_;  // per row held
    TBookmark nextBookmark_ = 0;
    TDataSetState state_ = TDataSetState::Inactive;
    QVariantList undo_;  // the row as it was before Edit
    int disabled_ = 0;
    bool pendingRows_ = false;
    int pendingFirst_ = 0;
};

// Moves an open dataset to its first row whose number field holds the value; false, with the
// row left where it was, when none does. The grids follow only the final move.
bool LocateNumber(TQueryDataSet &dataSet, const QString &field, double value);

} // namespace vx::client
