/*
 * Runs a source query with values entered by the person and shows its rows, or, when fields are to
 * be generated, gives the bound query back to the owner without running it here. The first show
 * reads formats and parameters from the owner's rows: without parameters the query runs at once,
 * otherwise one input is laid out for each and the button starts the run. RunQuery opens the
 * connection, binds the system variables and then the parameters, and fetches behind the wait
 * form. params_ and inputs run in parallel by index. The opener must supply the owner, the SQL
 * text, the section and the flags before the first show.
 */
#include "fcSourceSQL.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/ucExportToFile.h"
#include "client/foundation/widgets/MyDBGridExport.h"
#include "client/foundation/widgets/fcMemo.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/templates/ucDesignQueryVariables.h"
#include "client/templates/ucSourceQuerySettings.h"
#include "client/templates/ucSourceSqlOwner.h"
#include "common/ucDateRoutines.h"
#include "common/ucRowSet.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace vx::client {

Tfc_SourceSQL::Tfc_SourceSQL(QWidget *parent) : Tfc_base(parent)
{
    setObjectName(QStringLiteral("fc_SourceSQL"));
    setWindowTitle(QStringLiteral("Source SQL"));
    // The window frees itself once closed, so it has to be created with new, and the opener must
    // not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    pbtnCloseBase->hide();
    auto *outer = new QVBoxLayout(clientArea());
    outer->setContentsMargins(6, 6, 6, 6);
    splitter = new QSplitter(Qt::Vertical, clientArea());
    splitter->setObjectName(QStringLiteral("splitter"));
    pnlParam = new QWidget(splitter);
    pnlParam->setObjectName(QStringLiteral("pnlParam"));
    auto *paramLayout = new QVBoxLayout(pnlParam);
    paramLayout->setContentsMargins(0, 0, 0, 0);
    scbxMain = new QScrollArea(pnlParam);
    scbxMain->setObjectName(QStringLiteral("scbxMain"));
    // The scroll area owns this plain widget. It has no layout: layoutParameters places the labels
    // and inputs on it by coordinates and sets its size.
    scbxMain->setWidget(new QWidget);
    paramLayout->addWidget(scbxMain);
    dbgrdSource = new TMyDBGrid(splitter);
    dbgrdSource->setObjectName(QStringLiteral("dbgrdSource"));
    dbgrdSource->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: mouse and wheel events arrive at the viewport, key events at the
    // grid itself.
    dbgrdSource->viewport()->installEventFilter(this);
    dbgrdSource->installEventFilter(this);
    splitter->addWidget(pnlParam);
    splitter->addWidget(dbgrdSource);
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter, 1);

    auto *bottom = new QHBoxLayout;
    lblRecord = new QLabel(clientArea());
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    btnOpenQry = new QPushButton(QStringLiteral("Validate"), clientArea());
    btnOpenQry->setObjectName(QStringLiteral("btnOpenQry"));
    btnOpenQry->setToolTip(QStringLiteral("Test source query"));
    btnClose = new QPushButton(QStringLiteral("Close"), clientArea());
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(lblRecord);
    bottom->addStretch(1);
    bottom->addWidget(btnOpenQry);
    bottom->addWidget(btnClose);
    outer->addLayout(bottom);

    popupMenu = new QMenu(this);
    QMenu *columns = popupMenu->addMenu(QStringLiteral("&Columns"));
    QAction *exportAction = popupMenu->addAction(QStringLiteral("Export..."));
    QAction *copyAction = popupMenu->addAction(QStringLiteral("Copy"));
    // The column entries are rebuilt at each opening, because they depend on the query that is
    // open at that moment.
    connect(popupMenu, &QMenu::aboutToShow, this, [this, columns, exportAction] {
        exportAction->setEnabled(qry_Source_ && qry_Source_->Active());
        columns->clear();
        if (!qry_Source_ || !qry_Source_->Active())
            return;
        for (int c = 0; c < qry_Source_->FieldCount(); ++c) {
            QAction *a = columns->addAction(qry_Source_->FieldDef(c).Name);
            connect(a, &QAction::triggered, this, [this, c] {
                // Moves to the chosen column within the current row; a record number below zero is
                // taken as row 0.
                dbgrdSource->setCurrentIndex(dbgrdSource->model()->index(qMax(0, qry_Source_->RecNo()), c));
            });
        }
    });
    connect(exportAction, &QAction::triggered, this, [this] { Export(); });
    connect(copyAction, &QAction::triggered, this, [this] {
        const QModelIndex index = dbgrdSource->currentIndex();
        if (qry_Source_ && qry_Source_->Active() && index.isValid())
            QApplication::clipboard()->setText(qry_Source_->RowDisplayText(index.row(), index.column()));
    });
    connect(dbgrdSource, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popupMenu->popup(dbgrdSource->viewport()->mapToGlobal(at)); });
    connect(dbgrdSource, &QAbstractItemView::doubleClicked, this, [this] { ShowCellValue(); });
    connect(btnOpenQry, &QPushButton::clicked, this, [this] { Validate(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        resize(0, 0);
        close();
    });
    resize(900, 560);
}

Tfc_SourceSQL::~Tfc_SourceSQL()
{
    // The query is a member and is destroyed before the grid, which as a child widget lives until
    // the base destructor. The grid must therefore let go of it here.
    dbgrdSource->SetDataSet(nullptr);
}

// Ofc_Config is preferred and OCaller is the fallback. The result is null when neither object
// implements TSourceSqlOwner, so callers have to test it.
TSourceSqlOwner *Tfc_SourceSQL::owner() const
{
    if (auto *o = dynamic_cast<TSourceSqlOwner *>(Ofc_Config))
        return o;
    return dynamic_cast<TSourceSqlOwner *>(OCaller.data());
}

void Tfc_SourceSQL::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // The setup and the automatic run belong to the first show only; restoring the window must not
    // run the query again.
    if (bShown_)
        return;
    bShown_ = true;
    FormShow();
}

void Tfc_SourceSQL::FormShow()
{
    TSourceSqlOwner *o = owner();
    if (!o) {
        DisplayErrorBox(QStringLiteral("The Source SQL window needs its template window."));
        // The close is queued so that it happens after the show event in progress has finished.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    const TRowSet &src = o->SourceRow();
    sSrcDateFmt = src.Text("sSrcDateFmt");
    sSrcTimeFmt = src.Text("sSrcTimeFmt");
    sSrcDBType = src.Text("sDBType");
    const TRowSet &seq = o->SequenceRow();
    // Only the parameters belonging to this window's section are asked for.
    params_ = TSourceSqlParams::SectionParams(seq.Text("sParamListName"), seq.Text("sParamListType"), sSection);
    // Generating fields shows no rows, so the grid and the record number go and the window shrinks
    // to the parameters and the buttons.
    if (bGenerateFields) {
        dbgrdSource->hide();
        lblRecord->hide();
        btnOpenQry->setText(QStringLiteral("Generate"));
        btnOpenQry->setToolTip(QString());
        resize(width(), 200);
    }
    if (params_.isEmpty()) {
        pnlParam->hide();
        btnOpenQry->hide();
        // Validate reads this flag: only a test without parameters closes itself after a
        // successful run.
        bHasParam = false;
        // The SQL editor's automatic test: nothing to ask, so nothing is seen.
        if (o->TestOnly())
            setWindowOpacity(0);
        Validate();
        return;
    }
    layoutParameters();
}

// Lays out the parameters two to a line and adds one entry to inputs for each, which valueText and
// BindParameters look up by the parameter's index.
void Tfc_SourceSQL::layoutParameters()
{
    QWidget *area = scbxMain->widget();
    int longest = 0;
    for (const TSourceSqlParam &p : params_)
        longest = qMax(longest, int(p.name.size()));
    // Seven pixels are reserved for each character of the longest name, so all inputs line up: a
    // longest name of 10 characters gives labels 70 wide.
    const int labelWidth = 7 * longest;
    const QString dateFormat = TSourceSqlParams::PickerDateFormat(sSrcDateFmt);
    const QString timeFormat = TSourceSqlParams::PickerTimeFormat(sSrcTimeFmt);
    int x = 20, y = 10;
    for (int i = 0; i < params_.size(); ++i) {
        const TSourceSqlParam &p = params_[i];
        auto *label = new QLabel(p.name, area);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(x, y + 3, labelWidth, 21);
        label->show();  // the area is already on screen: new children are shown by hand
        // With labels 70 wide the first input starts at 20 + 70 + 30 = 120, and the second label
        // on the line at 120 + 200 + 120 = 440.
        const int inputX = x + labelWidth + 30;
        QWidget *input = nullptr;
        if (p.type == "DATE_TIME") {
            // Date and time are two editors in one holder, 105 + 95 = 200 wide like the other
            // inputs. valueText finds them by the object names given here.
            auto *holder = new QWidget(area);
            auto *date = new QDateEdit(QDate::currentDate(), holder);
            date->setObjectName(QStringLiteral("date"));
            date->setDisplayFormat(dateFormat);
            date->setCalendarPopup(true);
            date->setGeometry(0, 0, 105, 24);
            auto *time = new QTimeEdit(QTime(0, 0), holder);
            time->setObjectName(QStringLiteral("time"));
            time->setDisplayFormat(timeFormat);
            time->setGeometry(105, 0, 95, 24);
            input = holder;
        } else if (p.type == "DATE") {
            auto *date = new QDateEdit(QDate::currentDate(), area);
            date->setDisplayFormat(dateFormat);
            date->setCalendarPopup(true);
            input = date;
        } else if (p.type == "TIME") {
            auto *time = new QTimeEdit(QTime(0, 0), area);
            time->setDisplayFormat(timeFormat);
            input = time;
        } else if (p.type == "INTEGER" || p.type == "FLOAT" || p.type == "CURRENCY" || p.type == "STRING") {
            input = new QLineEdit(area);
        }
        if (input) {
            input->setObjectName(QStringLiteral("param_") + p.name);
            input->setToolTip(p.type);
            input->setGeometry(inputX, y, 200, 24);
            input->show();
        }
        // A type without an input still adds a null, otherwise the later inputs would no longer
        // match their parameters.
        inputs.push_back(input);
        // An even index moves on to the right half of the line; an odd one starts the next line,
        // 30 pixels lower.
        if (i % 2 == 0) {
            x = inputX + 200 + 120;
        } else {
            x = 20;
            y += 30;
        }
    }
    // The count is rounded up to whole lines: 3 parameters need 2 lines, so this gives 10 + 30 * 2
    // = 70.
    const int rowsTop = 10 + 30 * int((params_.size() + 1) / 2);
    area->resize(qMax(x, 20 + 2 * (labelWidth + 30 + 200) + 120) + 20, rowsTop + 10);
    // The panel's height is kept between 80 and 130. Two parameters give 90 and so 80, three give
    // 120 and keep it, five give 150 and are held at 130, where the area scrolls.
    const int h = rowsTop + 50;
    if (h < 100)
        pnlParam->setFixedHeight(80);
    else if (h < 131)
        pnlParam->setFixedHeight(h);
    else
        pnlParam->setFixedHeight(130);
    if (bGenerateFields)
        resize(width(), pnlParam->height() + 90);
}

// The value of an input as text in the source's formats; empty for no input.
QString Tfc_SourceSQL::valueText(int index) const
{
    QWidget *input = inputs[size_t(index)];
    if (!input)
        return {};
    const QString &type = params_[index].type;
    // The casts and name lookups below depend on layoutParameters having made exactly these
    // editors for each type, so a new type has to be added in both places.
    if (type == "DATE_TIME") {
        const auto *date = input->findChild<QDateEdit *>(QStringLiteral("date"));
        const auto *time = input->findChild<QTimeEdit *>(QStringLiteral("time"));
        return FormatDateTimeText(sSrcDateFmt + ' ' + sSrcTimeFmt,
                                  QDateTimeToDateTime(QDateTime(date->date(), time->time())));
    }
    if (type == "DATE")
        return FormatDateTimeText(sSrcDateFmt,
                                  QDateTimeToDateTime(QDateTime(static_cast<QDateEdit *>(input)->date(), QTime(0, 0))));
    // 30 December 1899 is day zero of the date value, so only the time of day remains in the
    // number that is formatted.
    if (type == "TIME")
        return FormatDateTimeText(
            sSrcTimeFmt, QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), static_cast<QTimeEdit *>(input)->time())));
    // Every other type that has an input got a line edit, so this cast holds.
    return static_cast<QLineEdit *>(input)->text();
}

// Checks all values before binding the first one. A refusal shows its reason, puts the focus on
// the input concerned and leaves the statement without the person's values.
bool Tfc_SourceSQL::BindParameters(SqlStatement &query)
{
    QStringList values;
    for (int i = 0; i < params_.size(); ++i) {
        const QString value = valueText(i);
        const QString refusal = TSourceSqlParams::CheckValue(params_[i], value);
        if (!refusal.isEmpty()) {
            DisplayErrorBox(refusal);
            if (inputs[size_t(i)])
                inputs[size_t(i)]->setFocus();
            return false;
        }
        values << value;
    }
    TSourceSqlParams::Bind(query, params_, values, sSrcDateFmt, sSrcTimeFmt, sSrcDBType);
    return true;
}

// Leaves the error with the owner before the window goes. The close is queued because the callers
// are still inside RunQuery, possibly within the show event.
void Tfc_SourceSQL::failRun(const QString &text)
{
    if (TSourceSqlOwner *o = owner())
        o->SetRunError(text);
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// True means that the rows are shown or, in generation mode, that binding succeeded. A refused
// parameter value leaves the window open for another try, while connection and query failures go
// through failRun and close it.
bool Tfc_SourceSQL::RunQuery()
{
    TSourceSqlOwner *o = owner();
    if (!o)
        return false;
    try {
        // Kept in a member because the query behind the grid goes on using the connection after
        // this method has returned.
        source_ = o->OpenSourceConnection();
        if (!source_.ok) {
            DisplayErrorBox(source_.error);
            failRun(source_.error);
            return false;
        }
        // Opening may succeed and still give neither a database nor a text folder; there is then
        // nothing to run the query on.
        if (!source_.opened()) {
            const QString text = QStringLiteral("Source: the source has no database to run the query on");
            DisplayErrorBox(text);
            failRun(text);
            return false;
        }
        // A text folder source is queried through its own connection when there is no database.
        DbConnection &db = source_.db ? *source_.db : source_.textFolder->connection();
        QString text = bGenerateFields ? TSourceSqlParams::GenerationSql(sSQL) : sSQL;
        // The grid must let go of the previous query before the next line but one replaces and
        // frees it.
        dbgrdSource->SetDataSet(nullptr);
        qry_Source_ = std::make_unique<TQueryDataSet>(db);
        qry_Source_->SetSQL(text);
        SqlStatement &st = qry_Source_->Statement();
        const TRowSet &src = o->SourceRow();
        const TRowSet &seq = o->SequenceRow();
        TDesignQueryValues values;
        values.sSrcDateFmt = sSrcDateFmt;
        values.sSrcTimeFmt = sSrcTimeFmt;
        values.sSrcDBType = sSrcDBType;
        values.iCurrentCounter = seq.Integer("iCurrentCounter");
        values.sDescription = seq.Text("sDescription");
        values.sIncFieldLastValue = seq.Text("sIncFieldLastValue");
        values.sIncFieldType = seq.Text("sIncFieldType");
        // The system variables get their values from the source and sequence rows; the person's
        // parameters follow.
        BindDumySystemVariables(st, values);
        if (!BindParameters(st))
            return false;
        // Set only once every value has been accepted, so the owner can tell a bound query from an
        // abandoned one.
        o->bSQLBinded = true;
        if (bGenerateFields) {
            // Only a repeated generation needs the bound text and values; they are copied out
            // because the window and its statement go away after the close.
            if (bReGenerateFields) {
                o->sBoundSql = st.sql();
                o->boundParams.clear();
                for (const QString &name : st.paramNames())
                    o->boundParams.append({name, st.paramValue(name)});
            }
            close();
            return true;
        }
        const TSourceQuerySettings settings = TSourceQuerySettings::FromRow(
            src, src.Text("sCursorLocation"), src.Text("sLockType"), src.Text("sMarshalMethod"));
        // The text to run is derived after binding and may depend on the connection, the text
        // folder and the source's settings.
        const QString runText = TSourceQuery::DesignText(db, source_.textFolder.get(), st.sql(), settings);
        if (runText != st.sql())
            st.setSql(runText);
        TSourceQuery::SetSrcQuery(st, settings);
        Tfc_PleaseWait &wait = CreatePleaseWait();
        // A false answer from the wait form and a query that is not open afterwards both count as
        // a failed run.
        if (!wait.CallBackQuery(*qry_Source_, this) || !qry_Source_->Active()) {
            failRun(wait.LastErrorText());
            return false;
        }
        dbgrdSource->SetDataSet(qry_Source_.get());
        qry_Source_->First();
        ShowRecordNumber();
        // Source columns are made only for section B_ and only if the sequence has none yet, so
        // existing ones are not generated over.
        if (sSection == "B_" && !o->SequenceHasSourceColumns())
            o->GenerateSourceColumns(*qry_Source_);
        // Back to the first row, in case the generation above moved through the query.
        qry_Source_->First();
        FitGridColumnWidths(dbgrdSource, 300);
        // These widths are set after the general fit, so for these field types they have the last
        // word.
        for (TFieldType type : {ftDateTime, ftInteger, ftFloat, ftBCD, ftSmallint})
            SetGridColumnWidthByType(dbgrdSource, 170, type);
        return true;
    } catch (const std::exception &e) {
        // Any exception from connecting, binding or running ends here, is put into its shown form
        // and reaches both the person and the owner.
        const QString text = TSourceSqlParams::ShownErrorText(QString::fromUtf8(e.what()));
        DisplayErrorBox(text);
        failRun(text);
        return false;
    }
}

void Tfc_SourceSQL::Validate()
{
    const bool ran = RunQuery();
    // An unseen test closes itself once it ran; a failed run closes the window anyway.
    TSourceSqlOwner *o = owner();
    // The short delay lets the running event finish first. As the timer is tied to this window, it
    // does nothing if the window is already gone.
    if (ran && !bHasParam && o && o->TestOnly())
        QTimer::singleShot(10, this, &QWidget::close);
}

void Tfc_SourceSQL::ShowRecordNumber()
{
    // Record numbers count from zero, so the first row reads 1. Without a current row the label is
    // emptied and no stale number remains.
    lblRecord->setText(qry_Source_ && qry_Source_->Active() && !qry_Source_->Eof() && qry_Source_->RecordCount() > 0
                           ? QStringLiteral("Record No: ") + QString::number(qry_Source_->RecNo() + 1)
                           : QString());
}

bool Tfc_SourceSQL::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    // The filter sees the event before the grid does. The zero timer reads the record number
    // afterwards, when the grid has moved to its new row.
    if (type == QEvent::MouseButtonRelease || type == QEvent::Wheel || type == QEvent::KeyRelease)
        QTimer::singleShot(0, this, [this] { ShowRecordNumber(); });
    if (watched == dbgrdSource && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ShowCellValue();
            // Enter is consumed here, so it does not also reach the grid's own key handling.
            return true;
        }
    }
    return Tfc_base::eventFilter(watched, event);
}

// Shows the current cell in the memo viewer. The row and column come from the grid's index, so the
// query's position need not be moved.
void Tfc_SourceSQL::ShowCellValue()
{
    const QModelIndex index = dbgrdSource->currentIndex();
    if (!qry_Source_ || !qry_Source_->Active() || qry_Source_->RecordCount() == 0 || !index.isValid())
        return;
    const TFieldDef &field = qry_Source_->FieldDef(index.column());
    Tfc_Memo &memo = CreateMemoViewer(this);
    const bool isMemo = field.DataType == ftMemo || field.DataType == ftWideMemo;
    const bool isBlob = field.DataType == ftBlob || field.DataType == ftGraphic || field.DataType == ftOraBlob;
    memo.ViewType = isBlob ? vtBlob : isMemo ? vtMemo : vtOthers;
    memo.setWindowTitle((isMemo || isBlob ? QStringLiteral("Column Name: ") : QStringLiteral("Column Name : "))
                        + field.Name);
    // Binary content goes to the viewer's file as raw bytes; everything else is shown as display
    // text.
    if (isBlob) {
        QFile file(memo.BlobFileName());
        if (file.open(QIODevice::WriteOnly))
            file.write(qry_Source_->RowValue(index.row(), index.column()).toByteArray());
    } else {
        memo.Memo1->setPlainText(qry_Source_->RowDisplayText(index.row(), index.column()));
    }
    memo.showNormal();
    memo.exec();
}

// Writes the grid's rows with commas between the fields and double quotes as the quote character.
// The result is false without an open query, when the writer reports failure, or after an
// exception, whose text is shown.
bool Tfc_SourceSQL::ExportTo(const QString &fileName)
{
    if (!qry_Source_ || !qry_Source_->Active())
        return false;
    try {
        TExportToFile exporter(fileName);
        TMyDBGridExport grid(*dbgrdSource);
        if (!exporter.WriteToFileDirect(grid, QStringLiteral(","), QStringLiteral("\"")))
            return false;
        DisplayInformationBox(QStringLiteral("Export completed successfully\r(")
                              + QString::number(qry_Source_->RecordCount()) + QStringLiteral(") Records"));
        return true;
    } catch (const std::exception &e) {
        DisplayErrorBox(QStringLiteral("Export Error: \r") + QString::fromUtf8(e.what()));
        return false;
    }
}

void Tfc_SourceSQL::Export()
{
    const QString fileName = SaveFileName(this, QString(), QString(),
                                          QStringLiteral("Comma Delimited files (*.csv)"));
    if (fileName.isEmpty())
        return;
    // A name without a dot gets the extension: /tmp/orders becomes /tmp/orders.csv, while
    // /tmp/orders.txt stays as typed.
    const QString file = fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) || fileName.contains('.')
        ? fileName
        : fileName + QStringLiteral(".csv");
    // Asked after the extension is settled, so the question is about the file that will really be
    // written. Anything but yes leaves that file alone.
    if (QFile::exists(file)
        && Prompter().ConfirmYesNo(
               QStringLiteral("The file %1 already exists. Do you want to replace the existing file?").arg(file))
            != mrYes)
        return;
    ExportTo(file);
}

} // namespace vx::client
