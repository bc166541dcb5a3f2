/*
 * Drives the client's own windows to make the demo's customer template, then reads the repository
 * and the warehouse to see what was stored. BuildCustomerTemplate is the road itself: rule
 * messages, source, destination, save, finalise, filing in a folder, each step resting on what the
 * one before it left behind. The windows nest, so most of the work sits in handlers given to
 * WithModal, each of which works in its window and then closes it. The names, rules and scripts
 * come from DemoTemplate(), and ExpectCustomerTemplateStored compares against that same
 * specification, so the typed and the expected values cannot drift apart.
 */
#include "RoadTemplate.h"

#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "DemoTemplates.h"
#include "WindowStacking.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/mapping/widgets/fcAcceptedTbl.h"
#include "client/mapping/widgets/fcDestFld.h"
#include "client/mapping/widgets/fcDestTables.h"
#include "client/mapping/widgets/fcDestTbl.h"
#include "client/mapping/widgets/fcMapping.h"
#include "client/mapping/widgets/fcMemoEdit.h"
#include "client/mapping/widgets/fcRule.h"
#include "client/mapping/widgets/fcSrcFldTestVal.h"
#include "client/common/widgets/fcSelect.h"
#include "client/refdata/widgets/fcErrorSetDet.h"
#include "client/refdata/widgets/fcSysErrorSet.h"
#include "client/refdata/widgets/fcSysErrors.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/FolderTreePane.h"
#include "client/shell/widgets/ImageButton.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/fcMain.h"
#include "client/templates/widgets/fcCfg.h"
#include "client/templates/widgets/fcConfig.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vx::client;

namespace e2eclient {

// Runs `open`, which opens a modal window answered by `first`; once that has closed, a box
// showing `thenText` comes from the same command and is answered by `then`. Any other box left
// unanswered for 15 seconds is named in a failure and closed, so that the road cannot hang on it.
void WithModalThen(const std::function<void()> &open, const std::function<void(QWidget *)> &first,
                   const QString &thenText, const std::function<void(QWidget *)> &then)
{
    // Guarded pointers, since either window may be deleted while the timer still runs. Once
    // deleted they read as null, so a new box that happens to reuse the old address is not taken
    // for the old one.
    QPointer<QWidget> answeredFirst;
    QPointer<QWidget> seen;
    // thenTaken stops later ticks from answering the same box twice while its answer is still
    // queued or running; thenDone is what the wait at the end looks for.
    bool thenTaken = false, thenDone = false;
    int polls = 0;
    QTimer guard;
    // The slot runs inside the nested event loops of the modal windows, which is why a timer can
    // answer a box while `open` has not yet returned.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w != answeredFirst && !thenTaken && w->inherits("vx::client::TBoxFrame")
            && WindowText(w).contains(thenText)) {
            thenTaken = true;
            // Held as a guarded pointer because the box can be gone by the time the queued call
            // runs. With `w` as the context object, Qt also drops the call when the box is
            // destroyed first.
            QPointer<QWidget> box = w;
            // Outside the timer's slot: the answer closes the box.
            QTimer::singleShot(0, w, [box, &then, &thenDone] {
                if (box)
                    then(box);
                // Set after `then` returns, not when the box is found, so the references captured
                // here are still in use by a function that has not returned yet.
                thenDone = true;
            });
            return;
        }
        // The count starts again whenever another window becomes the active one, when none is
        // active, and while the first window is active. Only a window that stays in front without
        // a break gets to the limit below.
        if (!w || w == answeredFirst || w != seen) {
            seen = w;
            polls = 0;
            return;
        }
        // The timer ticks every 200 ms, so 30 more ticks on the same window come to about six
        // seconds. Only message boxes are closed this way: a larger window may stay open for as
        // long as its handler needs.
        if (++polls < 30 || !w->inherits("vx::client::TBoxFrame"))
            return;
        ADD_FAILURE() << "unexpected box: " << WindowText(w).toStdString();
        Picture(w, QStringLiteral("unexpected_box"));
        w->close();
    });
    guard.start(200);
    // answeredFirst is set before `first` runs, so the guard leaves that window alone however long
    // its handler takes, and does not mistake it for the box that follows.
    WithModal(open, [&](QWidget *w) {
        answeredFirst = w;
        first(w);
    });
    // The second box may have been answered inside `open`, and then this returns at once;
    // otherwise it keeps the event loop turning for up to 30 seconds. Returning destroys the
    // guard, so no later tick can touch these locals.
    if (!QTest::qWaitFor([&] { return thenDone; }, 30000))
        ADD_FAILURE() << "no box \"" << thenText.toStdString() << "\" came";
}

// Clicks the row of the grid that shows `text` in one of its cells, as a person picks a row.
bool ClickRow(TMyDBGrid *grid, const QString &text)
{
    QAbstractItemModel *model = grid->model();
    // Cells are compared as whole strings, row by row and from left to right, and the first match
    // wins. A text that stands in several rows therefore picks the topmost one.
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString() == text) {
                const QModelIndex index = model->index(row, column);
                // Scrolling comes before visualRect() is read: the rectangle is in viewport
                // coordinates, and a row outside the view would give a point the click cannot hit.
                grid->scrollTo(index);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
                return true;
            }
    ADD_FAILURE() << grid->objectName().toStdString() << " shows no row \"" << text.toStdString() << "\"";
    return false;
}

// The text of the rule editor's result window for `rule`, tried with "Test".
QString TryRule(Tfc_Mapping *editor, const QString &rule, const QString &picture)
{
    // The rule replaces the editor's text and stays there after the try. The callers rely on this:
    // they press the editor's OK afterwards, and what is kept is the rule that was just tried.
    editor->txtEditor->SetText(rule);
    QString result;
    WithModal([&] { editor->btnTest->click(); },
              [&](QWidget *r) {
                  // The text is copied out before "Close" is clicked, since the window's widgets
                  // need not outlive it. With no moResult the result stays empty and the caller's
                  // comparison fails as well.
                  if (auto *text = r->findChild<QPlainTextEdit *>(QStringLiteral("moResult")))
                      result = text->toPlainText();
                  else
                      ADD_FAILURE() << "the result window shows no result";
                  // The check that the window is in front runs for every rule, under a general
                  // name when the caller gave none; the picture itself is taken only for a named
                  // one.
                  ExpectInFront(r, (picture.isEmpty() ? QStringLiteral("rule_result") : picture)
                                       + QStringLiteral("_in_front"));
                  if (!picture.isEmpty())
                      Picture(r, picture);
                  ClickButton(r, QStringLiteral("Close"));
              });
    return result;
}

// The messages of the demo's validation rules.
const QStringList kRuleMessages{QStringLiteral("E-mail address without @"), QStringLiteral("Negative credit limit")};

// Opens three windows inside one another: the rule sets, their messages, and one message dialog
// per text. `step` is the prefix of every picture and check name, so calls from different steps do
// not share names.
void AddRuleMessages(Tfc_main *main, const QStringList &texts, const QString &step)
{
    WithModal([&] { ClickCommand(main, QStringLiteral("button:Validation Rules")); },
              [&](QWidget *w) {
                  auto *sets = qobject_cast<Tfc_SysErrorSet *>(w);
                  // ASSERT_TRUE returns from the handler it stands in, not from the function
                  // around it. Code after the surrounding WithModal still runs, with the failure
                  // recorded.
                  ASSERT_TRUE(sets) << w->metaObject()->className();
                  ExpectInFront(sets, step + QStringLiteral("_rule_sets_in_front"));
                  Picture(sets, step + QStringLiteral("_rule_sets"));
                  WithModal([&] { QTest::mouseClick(sets->btnErrorMesgs, Qt::LeftButton); },
                            [&](QWidget *m) {
                                auto *messages = qobject_cast<Tfc_SysErrors *>(m);
                                ASSERT_TRUE(messages) << m->metaObject()->className();
                                ExpectInFront(messages, step + QStringLiteral("_rule_messages_in_front"));
                                ExpectOwnedBy(messages, sets);
                                // One dialog per text, one after the other, so the messages are
                                // created in the order of the list. The stored rules are later
                                // read back by message number and compared in that same order.
                                for (const QString &text : texts)
                                    WithModal([&] { QTest::mouseClick(messages->btnNew, Qt::LeftButton); },
                                              [&](QWidget *d) {
                                                  auto *message = qobject_cast<Tfc_ErrorSetDet *>(d);
                                                  ASSERT_TRUE(message) << d->metaObject()->className();
                                                  ExpectInFront(message, step + QStringLiteral("_rule_message_in_front"));
                                                  ExpectOwnedBy(message, messages);
                                                  QTest::keyClicks(message->dbeName, text);
                                                  Picture(message, step + QStringLiteral("_rule_message"));
                                                  message->btnSave->click();
                                                  // A successful save closes the dialog. One still
                                                  // visible was refused, and it is closed here so that
                                                  // its modal loop ends and the windows beneath it can
                                                  // be used and closed in turn.
                                                  if (message->isVisible()) {
                                                      ADD_FAILURE() << "the message was not saved";
                                                      message->close();
                                                  }
                                              });
                                // Checked again because closing the message dialogs hands the
                                // front position back; the window behind them must return to the
                                // top, not slip under its owner.
                                ExpectInFront(messages, step + QStringLiteral("_rule_messages_again_in_front"));
                                Picture(messages, step + QStringLiteral("_rule_messages"));
                                messages->close();
                            });
                  ExpectInFront(sets, step + QStringLiteral("_rule_sets_again_in_front"));
                  sets->close();
              });
}

namespace {

// Step 3: the source, the sequence and its query; the source columns come from the query's
// first run.
void BuildSource(Tfc_Config *config, ClientRoadInstallation &inst, const QString &name)
{
    // The name goes on the first page; after that the pages are reached by index: 1 is the source,
    // 2 the destination and 3 the data mapping.
    Picture(config, QStringLiteral("03_new_template"));
    QTest::keyClicks(config->edtName, name);
    ClickTab(config->PageControl, 1);
    Choose(config->dbcmboSrcDBType, QStringLiteral("Delimited"));
    Choose(config->cmbSrcDir, QStringLiteral("CUSTOMER_DATA"));
    // A click toggles the box, so it is made only when the box is clear. Clicking without looking
    // would switch the header off wherever it is already on.
    if (!config->cbHasHdr->isChecked())
        ClickCheckBox(config->cbHasHdr);
    EXPECT_TRUE(config->cbHasHdr->isChecked());
    Picture(config, QStringLiteral("03_source_delimited"));

    // The destination: a new warehouse file reached through "OLE DB", tested.
    ClickTab(config->PageControl, 2);
    Choose(config->dbcmboDestDBType, QStringLiteral("OLE DB"));
    config->edtDestConnStr->setFocus();
    // The same string, built from the same warehouseFile(), is expected in IMP_DEST when the
    // stored template is checked.
    QTest::keyClicks(config->edtDestConnStr, "Provider=QSQLITE;Data Source=" + inst.warehouseFile());
    Picture(config, QStringLiteral("04_destination"));
    EXPECT_TRUE(config->TestConnection(false));
    ClickTab(config->PageControl, 3);
    Picture(config, QStringLiteral("04_data_mapping"));
    WithModal([&] { QTest::mouseClick(config->btnSeqNew, Qt::LeftButton); },
              [&](QWidget *w) {
                  auto *sequence = qobject_cast<Tfc_Cfg *>(w);
                  ASSERT_TRUE(sequence);
                  QTest::keyClicks(sequence->edtName, QStringLiteral("Customers"));
                  Picture(sequence, QStringLiteral("03_sequence_editor"));
                  // The source query in the SQL editor, its rows in the Source SQL window.
                  WithModal([&] { sequence->btnSqlStatement->click(); },
                            [&](QWidget *m) {
                                auto *memo = qobject_cast<Tfc_MemoEdit *>(m);
                                ASSERT_TRUE(memo) << m->metaObject()->className();
                                // The file's name stands where a table's name would: the delimited
                                // source reads the files of the chosen directory as tables. The
                                // statement is compared letter for letter with sSrcSqlQry later.
                                memo->txtEditor->SetText(QStringLiteral("select * from [customers.csv]"));
                                Picture(memo, QStringLiteral("03_sql_editor"));
                                WithModal([&] { memo->btnValidate->click(); },
                                          [&](QWidget *rows) {
                                              Picture(rows, QStringLiteral("03_source_sql_window"));
                                              // The customer file's rows, first row first.
                                              auto *grid = rows->findChild<QTableView *>();
                                              ASSERT_TRUE(grid);
                                              EXPECT_GT(grid->model()->rowCount(), 0);
                                              // Row 0 must be the first customer, "1" and "Bob".
                                              // Were the header line read as data, the column
                                              // names would stand here instead.
                                              EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "1");
                                              EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "Bob");
                                              rows->close();
                                          },
                                          QStringLiteral("Data Source SQL"));
                                memo->btnSave->click();
                            });
                  Picture(sequence, QStringLiteral("03_sequence_with_query"));
                  Choose(sequence->cmbKey1, QStringLiteral("CUST_ID"));
                  sequence->btnSave->click();
                  Picture(sequence, QStringLiteral("03_sequence_saved"));
                  // A saved sequence may have closed by itself. If it has not, it must be closed
                  // here, because WithModal's command does not return while the window is open.
                  if (sequence->isVisible())
                      sequence->close();
              });
    Picture(config, QStringLiteral("03_source_columns"));
}

// The realistic test values the rules are tried with: the file's 50th row, which the e-mail
// rule rejects, with a negative limit as its 70th row has.
const QList<std::pair<QString, QString>> kTestValues{
    {"CUST_ID", "50"},       {"FIRST_NAME", "bob"}, {"LAST_NAME", " novak "}, {"EMAIL", "bob.novak50.example.com"},
    {"COUNTRY", "GB"},       {"CREDIT_LIMIT", "-100"}, {"SIGNUP_DATE", "20201008"}};

// The source columns' test values set from the rule editor's source grid.
void SetTestValues(Tfc_Mapping *editor)
{
    // The values are chosen to be changed by the rules: " novak " carries blanks and small letters
    // but must end up in "Bob NOVAK", and "20201008" must come out as "2020-10-08".
    for (const auto &[column, value] : kTestValues) {
        if (!ClickRow(editor->dbgSrcFld, column))
            continue;
        // The menu action below works on the grid's current record. If the click had not moved the
        // data set to this column, the value would be given to another one.
        EXPECT_EQ(editor->dbgSrcFld->DataSet()->Text(QStringLiteral("SFLDNAME")), column);
        QAction *edit = editor->SourceGridPopup()->findChild<QAction *>(QStringLiteral("mnuEditTestValue"));
        // Checked before it is used because trigger() on a disabled action does nothing: no dialog
        // would open and the cause would be hard to see.
        ASSERT_TRUE(edit && edit->isEnabled()) << column.toStdString();
        WithModal([&] { edit->trigger(); },
                  [&](QWidget *d) {
                      auto *testValue = qobject_cast<Tfc_SrcFldTestVal *>(d);
                      ASSERT_TRUE(testValue) << d->metaObject()->className();
                      // Replaces the whole text, so a value left from an earlier edit does not run
                      // into the new one, and the blanks around " novak " arrive as they are.
                      testValue->dbmMemo->setPlainText(value);
                      if (column == QLatin1String("CREDIT_LIMIT"))
                          Picture(d, QStringLiteral("04_test_value"));
                      testValue->btnOk->click();
                  });
    }
}

// Step 4: table CUSTOMER made in the warehouse through the script window, the destination table
// by Insert with its columns generated, the mapping rules typed and tried, and the two
// validation rules.
void BuildDestination(Tfc_Config *config)
{
    // The table's name, its script, the columns with their mappings and the rules all come from
    // this specification. A column added to it also needs its expected result in the map further
    // down.
    const vx::demo::TemplateSpec demo = vx::demo::DemoTemplate();
    WithModal([&] { QTest::mouseClick(config->btnDestTable, Qt::LeftButton); }, [&](QWidget *w) {
        auto *tables = qobject_cast<Tfc_DestTables *>(w);
        ASSERT_TRUE(tables) << w->metaObject()->className();
        Picture(tables, QStringLiteral("04_destination_tables"));

        // The new table: "Copy" offers the table's script, which the person replaces with the
        // warehouse's own CREATE TABLE and runs; then the method becomes "Insert".
        const auto tableDialog = [&](QWidget *d) {
            // This handler is the first answer of the WithModalThen below: it must end with the
            // dialog closed, because the question about generating columns comes only after that.
            auto *table = qobject_cast<Tfc_DestTbl *>(d);
            ASSERT_TRUE(table) << d->metaObject()->className();
            table->dbcbTblName->setFocus();
            // Typed into the combo box's line edit and not chosen from its list, since the table
            // does not exist in the warehouse yet.
            QTest::keyClicks(table->dbcbTblName->lineEdit(), demo.table);
            Choose(table->dbcbMethod, QStringLiteral("Copy"));
            EXPECT_TRUE(table->btnCreateDetailTable->isEnabled());
            Picture(table, QStringLiteral("04_destination_table_copy"));
            WithModal([&] { QTest::mouseClick(table->btnCreateDetailTable, Qt::LeftButton); },
                      [&](QWidget *s) {
                          auto *script = qobject_cast<Tfc_AcceptedTbl *>(s);
                          ASSERT_TRUE(script) << s->metaObject()->className();
                          // The offered script begins by dropping the table named in the dialog,
                          // which shows that the typed name reached the script before its text is
                          // replaced.
                          EXPECT_TRUE(script->txtEditor->Text().startsWith("DROP TABLE " + demo.table + ";"))
                              << script->txtEditor->Text().toStdString();
                          script->txtEditor->SetText(demo.createTable + ";\r\n");
                          Picture(script, QStringLiteral("04_script_window"));
                          QString done;
                          // This sequence runs inside the outer WithModalThen, whose guard keeps
                          // ticking too. It passes over these boxes because neither shows
                          // "Generate Destination Columns?", and would step in only if one stayed
                          // unanswered for about six seconds.
                          WithModalThen([&] { QTest::mouseClick(script->btnCreateTable, Qt::LeftButton); },
                                        [](QWidget *question) {
                                            Picture(question, QStringLiteral("04_script_question"));
                                            ClickButton(question, QStringLiteral("Yes"));
                                        },
                                        QStringLiteral("Scripts executed successfully"),
                                        [&](QWidget *box) {
                                            // Read before the click on "Close", which ends the
                                            // box; the check after the sequence needs the text
                                            // when the box is no longer there.
                                            done = WindowText(box);
                                            Picture(box, QStringLiteral("04_script_executed"));
                                            ClickButton(box, QStringLiteral("Close"));
                                        });
                          EXPECT_TRUE(done.contains("Scripts executed successfully")) << done.toStdString();
                      });
            // The table exists now: its columns are the key choices.
            Choose(table->dbcbMethod, QStringLiteral("Insert"));
            // The order matters: the key can be chosen only once the script has made the table,
            // because the choices are the columns of the existing table.
            Choose(table->cmbKey1, QStringLiteral("CUST_ID"));
            // Each run starts from an empty table, so that the template can load the same
            // customers again.
            ClickCheckBox(table->chkPurge);
            EXPECT_TRUE(table->chkPurge->isChecked());
            Picture(table, QStringLiteral("04_destination_table"));
            QTest::mouseClick(table->btnSave, Qt::LeftButton);
            // Save closes the dialog only when it succeeds. A refused one is ended with done(), so
            // that the command which opened it can return and the run reports the failure instead
            // of waiting.
            if (table->isVisible()) {
                ADD_FAILURE() << "the destination table was not saved";
                table->done(QDialog::Rejected);
            }
        };
        // The "New" command shows two windows one after the other, the table dialog and then the
        // question, so a single WithModal would leave the question unanswered.
        WithModalThen([&] { QTest::mouseClick(tables->btnTblNew, Qt::LeftButton); }, tableDialog,
                      QStringLiteral("Generate Destination Columns?"), [](QWidget *question) {
                          Picture(question, QStringLiteral("04_generate_columns_question"));
                          ClickButton(question, QStringLiteral("Yes"));
                      });
        // A reference to the window's own data set: the loop moves its current record and leaves
        // it at the end. The clicks on the grid's rows below set the position again before
        // anything depends on it.
        TQueryDataSet &columns = tables->Logic().Columns();
        QStringList generated;
        for (columns.First(); !columns.Eof(); columns.Next())
            generated << columns.Text(QStringLiteral("sFldName")) + ":" + columns.Text(QStringLiteral("sFldType"));
        QStringList expected;
        for (const vx::demo::Column &c : demo.dest)
            expected << c.name + ":" + c.type;
        // The lists hold "name:type" entries and are compared in order, so a column that is
        // missing, surplus, moved or of another type fails here, before any rule is typed.
        EXPECT_EQ(generated, expected);
        Picture(tables, QStringLiteral("04_columns_generated"));

        // The mapping rules, each typed in the rule editor and tried on realistic test values.
        const QMap<QString, QString> results{{"CUST_ID", "50"},
                                             {"FULL_NAME", "Bob NOVAK"},
                                             {"EMAIL", "bob.novak50.example.com"},
                                             {"COUNTRY", "GB"},
                                             {"COUNTRY_NAME", "United Kingdom"},
                                             {"CREDIT_LIMIT", "-150"},
                                             {"SIGNUP_DATE", "2020-10-08"}};
        // A flag and not a test for the first column: if that column's row is not found, the next
        // editor that opens sets the values instead. Later editors, those of the validation rules
        // included, count on finding the values still set.
        bool testValuesSet = false;
        for (const vx::demo::Column &c : demo.dest) {
            if (!ClickRow(tables->dbg_Imp_Dest_Fld, c.name))
                continue;
            // The mapping button edits the current record, so this confirms that the rule typed
            // next belongs to column c.
            EXPECT_EQ(tables->Logic().Columns().Text(QStringLiteral("sFldName")), c.name);
            WithModal([&] { QTest::mouseClick(tables->btnMapping, Qt::LeftButton); },
                      [&](QWidget *m) {
                          auto *editor = qobject_cast<Tfc_Mapping *>(m);
                          ASSERT_TRUE(editor) << m->metaObject()->className();
                          if (!testValuesSet) {
                              SetTestValues(editor);
                              testValuesSet = true;
                          }
                          // One column's rule is enough for the pictures. For the others TryRule
                          // gets an empty name, and only the result is compared.
                          const bool pictured = c.name == QLatin1String("FULL_NAME");
                          // Each result follows from the test values: the limit "-100" gives
                          // "-150", and the country "GB" is looked up as "United Kingdom", which
                          // needs the translation table to be loaded beforehand. A column without
                          // an entry in the map is compared with an empty text.
                          EXPECT_EQ(TryRule(editor, c.map, pictured ? QStringLiteral("04_rule_result") : QString()),
                                    results.value(c.name))
                              << c.name.toStdString() << ": " << c.map.toStdString();
                          if (pictured)
                              Picture(editor, QStringLiteral("04_rule_editor"));
                          // OK hands the rule back to the column; TryRule only tried it.
                          // ExpectCustomerTemplateStored later finds the same text in sFldMap.
                          editor->btnOk->click();
                      });
        }
        Picture(tables, QStringLiteral("04_columns_mapped"));

        // The two validation rules, on the columns they check: a new rule of the column
        // dialog, its message chosen from the template's message set, its expression typed and
        // tried in the rule editor.
        for (int r = 0; r < demo.rules.size(); ++r) {
            // Rule r and kRuleMessages entry r belong together by position only. The two lists
            // must be kept in the same order and of the same length; an index past the end gives
            // an empty message, which no row is expected to show.
            const vx::demo::Rule &rule = demo.rules[r];
            if (!ClickRow(tables->dbg_Imp_Dest_Fld, rule.column))
                continue;
            WithModal([&] { QTest::mouseClick(tables->btnFldEdit, Qt::LeftButton); }, [&](QWidget *f) {
                auto *column = qobject_cast<Tfc_DestFld *>(f);
                ASSERT_TRUE(column) << f->metaObject()->className();
                WithModal([&] { QTest::mouseClick(column->btnRuleNew, Qt::LeftButton); }, [&](QWidget *d) {
                    auto *dialog = qobject_cast<Tfc_Rule *>(d);
                    ASSERT_TRUE(dialog) << d->metaObject()->className();
                    WithModal([&] { QTest::mouseClick(dialog->spbtn_ErrorNum, Qt::LeftButton); },
                              [&](QWidget *s) {
                                  auto *select = qobject_cast<Tfc_Select *>(s);
                                  ASSERT_TRUE(select) << s->metaObject()->className();
                                  // The message is picked by its text, which AddRuleMessages must
                                  // have stored before. The selection then fills both the error
                                  // number and the rule's name, and the two checks after this
                                  // window look at those.
                                  ClickRow(select->dbgrdSelect, kRuleMessages.value(r));
                                  if (r == 0)
                                      Picture(select, QStringLiteral("04_rule_choice"));
                                  select->btnSelect->click();
                              });
                    EXPECT_FALSE(dialog->edtErrNum->text().isEmpty());
                    EXPECT_EQ(dialog->edtName->text(), kRuleMessages.value(r));
                    WithModal([&] { QTest::mouseClick(dialog->spbtn_RuleExpression, Qt::LeftButton); },
                              [&](QWidget *m) {
                                  auto *editor = qobject_cast<Tfc_Mapping *>(m);
                                  // The editor is the one used for the mappings, now opened for a
                                  // condition. An address without "@" and a limit below zero are
                                  // among the test values, so each rule must answer "True".
                                  ASSERT_TRUE(editor) << m->metaObject()->className();
                                  // Both test values are made to fail the rules: true rejects.
                                  EXPECT_EQ(TryRule(editor, rule.expression), "True") << rule.expression.toStdString();
                                  if (r == 0)
                                      Picture(editor, QStringLiteral("04_validation_rule_editor"));
                                  editor->btnOk->click();
                              });
                    // Shows that OK in the editor carried the expression over into the dialog;
                    // without this check an empty rule could be saved and be noticed only in the
                    // repository.
                    EXPECT_EQ(dialog->edtExpression->text(), rule.expression);
                    Picture(dialog, QStringLiteral("04_validation_rule_%1").arg(r + 1));
                    // The saves run from the inside out: first the rule into its column, then the
                    // column itself. The column dialog stays open in between so that its picture
                    // shows the new rule.
                    dialog->btnSave->click();
                });
                Picture(column, QStringLiteral("04_column_with_rule_%1").arg(r + 1));
                column->btnSave->click();
                // As with the table dialog, one that refuses to save is ended by hand; left open,
                // it would keep the handler's command from returning and block the next rule.
                if (column->isVisible()) {
                    ADD_FAILURE() << "the column " << rule.column.toStdString() << " was not saved";
                    column->done(QDialog::Rejected);
                }
            });
        }
        Picture(tables, QStringLiteral("04_destination_tables_done"));
        tables->close();
    });
    Picture(config, QStringLiteral("04_data_mapping_done"));
}

// Step 5: a new folder under the root and the template dragged from the list into it.
void FileInNewFolder(Tfc_main *main, const QString &name)
{
    TFolderTreePane *folders = main->folderTreePane();
    QTreeWidget *tree = folders->Tree();
    // Looks through all levels of the tree and returns the first exact match, or null. It is
    // called anew after each change instead of keeping an item, since items may be replaced when
    // the tree is filled again.
    const auto item = [tree](const QString &text) -> QTreeWidgetItem * {
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    QTreeWidgetItem *root = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    ASSERT_TRUE(root);
    // The click makes the root the current item, and the menu's command then creates the folder
    // beneath it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    QAction *newFolder = nullptr;
    // The action is found by its visible text, so a changed caption, even just its three dots,
    // ends in the assertion below.
    for (QAction *a : folders->FolderMenu()->actions())
        if (a->text() == QLatin1String("New Folder..."))
            newFolder = a;
    ASSERT_TRUE(newFolder);
    WithModal([&] { newFolder->trigger(); },
              [&](QWidget *box) {
                  auto *value = box->findChild<QLineEdit *>(QStringLiteral("edValue"));
                  ASSERT_TRUE(value);
                  QTest::keyClicks(value, kTemplateFolder);
                  Picture(box, QStringLiteral("05_new_folder"));
                  ClickButton(box, QStringLiteral("OK"));
              });
    QTreeWidgetItem *folder = item(kTemplateFolder);
    ASSERT_TRUE(folder) << "the new folder is not in the tree";

    // The person drags the template's row from the list onto the folder.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    TTemplateListPane *list = main->templateListPane();
    ASSERT_TRUE(ClickRow(list->dbgTemplates, name));
    // The hook receives the mime data the list prepares when a drag begins. The drag events are
    // then made by hand around it, and the data belongs to this function until it is deleted
    // below.
    QMimeData *dragged = nullptr;
    list->OnStartDrag = [&dragged](QMimeData *data) { dragged = data; };
    QAbstractItemModel *model = list->dbgTemplates->model();
    // The point is worked out from the model again, as ClickRow does not return it. That call has
    // already proved the row exists and scrolled it into view, so the rectangle lies inside the
    // viewport.
    QPoint start;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString() == name)
                start = list->dbgTemplates->visualRect(model->index(row, column)).center();
    QWidget *viewport = list->dbgTemplates->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The move covers 12 pixels across and 3 down, 15 in all, which is beyond Qt's usual start
    // distance of 10, so it counts as a drag and not as a shaky click. A move event names no
    // button of its own but must report the left one as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(12, 3)), viewport->mapToGlobal(QPointF(start)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    // Taken off at once because the hook refers to a local variable; a drag started later would
    // otherwise write to a variable that no longer exists.
    list->OnStartDrag = nullptr;
    ASSERT_TRUE(dragged) << "the list started no drag";
    const QPoint at = tree->visualItemRect(folder).center();
    // Enter, move and drop are sent in the order a real drag delivers them, all at the centre of
    // the folder's row, because the target decides by position which folder takes the template.
    QDragEnterEvent enter(at, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent over(at, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &over);
    QDropEvent drop(at, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);
    // The events only point at the mime data, so it may be deleted only after the drop has been
    // handled and the button released.
    delete dragged;
    // Gives queued work a short turn of the event loop, so that the tree is looked up again after
    // the drop has taken effect.
    QTest::qWait(50);
    // The folder lists the template (the stored shortcut is checked after the session).
    folder = item(kTemplateFolder);
    // The item is fetched again because the drop may have refilled the tree, and the earlier
    // pointer would then lead to a deleted item.
    ASSERT_TRUE(folder);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(folder).center());
    Picture(main, QStringLiteral("05_template_in_folder"));
}

} // namespace

// The country names must already be loaded, as the mapping rules are tried on the way. The
// function leaves the template finalised and filed in its folder, and returns early when a window
// it needs does not come.
void BuildCustomerTemplate(Tfc_main *main, ClientRoadInstallation &inst, const QString &name)
{
    // Done before the template exists, since the rule dialog further on offers only messages that
    // are already stored.
    AddRuleMessages(main, kRuleMessages);

    // 3. A new template reading the customer file from the data folder.
    QTest::mouseClick(main->templateListPane()->pnlNewTemplate, Qt::LeftButton);
    // The template window is awaited as a top-level window and not through WithModal: the click
    // that opens it returns while the window stays open, and the steps below work on it directly.
    auto *config = WaitForTopLevel<Tfc_Config>();
    ASSERT_TRUE(config);
    BuildSource(config, inst, name);
    // A failed ASSERT inside BuildSource only leaves that function. This check stops the road
    // here, as the destination steps would otherwise work on a half-filled template; failures from
    // EXPECT do not stop it.
    if (testing::Test::HasFatalFailure())
        return;

    // 4. The destination table and its rules.
    ClickTab(config->PageControl, 3);
    BuildDestination(config);

    // 5. Save: the window closes and the main window lists the template.
    QPointer<Tfc_Config> window = config;
    QTest::mouseClick(config->btnSave, Qt::LeftButton);
    // The guarded pointer turns null when the window is destroyed, so this waits for its end and
    // not just for it to be hidden. The search for a reopened template window further down then
    // cannot find the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window; }, 10000)) << "Save did not close the template window";
    (void)QTest::qWaitFor([&] { return main->isActiveWindow(); }, 5000);
    Picture(main, QStringLiteral("05_template_listed"));

    // Finalise: opened again for editing, every page checked, the status "Ready".
    TTemplateListPane *list = main->templateListPane();
    ASSERT_TRUE(ClickRow(list->dbgTemplates, name));
    // The menu is never shown here, so its entries are brought up to date by hand for the selected
    // template before "Edit" is looked at and triggered.
    list->PreparePopup();
    ASSERT_TRUE(list->mnuEdit->isEnabled());
    list->mnuEdit->trigger();
    // A new window object: the earlier pointer is dead by now, and `window` is set again so that
    // the wait after "Finalise" watches this one.
    config = WaitForTopLevel<Tfc_Config>();
    ASSERT_TRUE(config);
    window = config;
    Picture(config, QStringLiteral("05_template_edit"));
    ASSERT_TRUE(config->btnFinalise->isVisible());
    QString question;
    AnswerBox([&] { QTest::mouseClick(config->btnFinalise, Qt::LeftButton); }, QString(), QStringLiteral("Yes"),
              &question, QStringLiteral("05_finalise_question"));
    // The question's text is collected while the box is open and checked only after it has been
    // answered, so a changed wording is reported without leaving the box open.
    EXPECT_TRUE(question.contains("\"Finalise\" will set template to read only")) << question.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window; }, 10000)) << "Finalise did not close the template window";
    (void)QTest::qWaitFor([&] { return main->isActiveWindow(); }, 5000);
    Picture(main, QStringLiteral("05_template_ready"));

    // Comes last because the drag starts from the template's row in the main list, which is there
    // only after the template window has saved and closed.
    FileInNewFolder(main, name);
}

// Reads the databases directly, without the client's windows, so it also catches values that a
// window showed but did not store. Most checks are EXPECTs, so a single run reports as many
// differences as possible.
void ExpectCustomerTemplateStored(ClientRoadInstallation &inst, const QString &name)
{
    const vx::demo::TemplateSpec demo = vx::demo::DemoTemplate();
    auto repo = inst.openRepository();
    // Runs a query with one bound value and returns the first column of each row as text. The
    // parameter is always called "main", but it carries the template's name in the first query and
    // its code in the later ones.
    const auto values = [&](const QString &sql, const QString &main) {
        vx::SqlStatement q(*repo);
        q.setSql(sql);
        q.setValue(u"main", main);
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    const QStringList mains = values("select iMainCode from IMP_MAIN where sName = :main", name);
    // Exactly one row is required before going on: the code read from it selects the rows in every
    // later query on the repository, and a second template of the same name would make that choice
    // arbitrary.
    ASSERT_EQ(mains.size(), 1) << "one template \"" << name.toStdString() << "\"";
    const QString main = mains.first();
    // Takes the first row only. When there is none it gives "(no row)", so that a missing record
    // can be told from an empty field in the failure's text.
    const auto value = [&](const QString &sql) { return values(sql, main).value(0, QStringLiteral("(no row)")); };

    // "Ready" is the status set by "Finalise"; a template that was only saved would fail here.
    EXPECT_EQ(value("select sStatus from IMP_MAIN where iMainCode = :main"), "Ready");
    EXPECT_EQ(value("select sStatusChgBy from IMP_MAIN where iMainCode = :main"), "ADMIN");
    EXPECT_EQ(value("select sDBType from IMP_SRC where iMainCode = :main"), "Delimited");
    EXPECT_EQ(value("select d.sDirName from IMP_SRC s join Sys_Dir d on d.iDirCode = s.iSrcDirCode "
                     "where s.iMainCode = :main"),
              "CUSTOMER_DATA");
    EXPECT_EQ(value("select sSrcFieldHdr from IMP_SRC where iMainCode = :main"), "Yes");
    // Two fields are joined with a bar so that one comparison covers both, and a failure shows
    // them side by side.
    EXPECT_EQ(value("select sDBType || '|' || sDBConnStr from IMP_DEST where iMainCode = :main"),
              "OLE DB|Provider=QSQLITE;Data Source=" + inst.warehouseFile());
    EXPECT_EQ(value("select sSrcSqlQry from IMP_CFG where iMainCode = :main"), "select * from [customers.csv]");
    EXPECT_EQ(value("select sSrcKey1 from IMP_CFG where iMainCode = :main"), "CUST_ID");
    // The file's columns, strings of the text driver's width.
    QStringList source;
    // Each entry reads like "CUST_ID STRING 255". The query builds the same form and sorts by
    // position in the file, so the order of the columns is checked together with their types and
    // widths.
    for (const vx::demo::Column &c : demo.source)
        source << c.name + " STRING 255";
    EXPECT_EQ(values("select sFldName || ' ' || sFldType || ' ' || iFldLen from IMP_SRC_FLD where iMainCode = :main "
                     "order by iFldPosInFile",
                     main),
              source);
    // In SQL a null joined to a text makes the whole result null. Each field is therefore replaced
    // by "-" when it is null, and a failure shows which of the four was not stored.
    EXPECT_EQ(value("select coalesce(sTblName, '-') || '|' || coalesce(sMethod, '-') || '|' || coalesce(sPrmyKey, '-') "
                    "|| '|' || coalesce(sPurge, '-') from IMP_DEST_TBL where iMainCode = :main"),
              demo.table + "|Insert|CUST_ID|Yes");
    QStringList dest, rules;
    // Name, type and mapping in one text per column: a rule that was tried in the editor but not
    // kept shows up here as a difference in the last part.
    for (const vx::demo::Column &c : demo.dest)
        dest << c.name + " " + c.type + " " + c.map;
    // Built in the order of demo.rules, while the query sorts by error number. The two agree
    // because the messages were added in that same order, so their numbers rise with r.
    for (int r = 0; r < demo.rules.size(); ++r)
        rules << demo.rules[r].column + " " + kRuleMessages.value(r) + " " + demo.rules[r].expression;
    EXPECT_EQ(values("select sFldName || ' ' || sFldType || ' ' || sFldMap from IMP_DEST_FLD where iMainCode = :main "
                     "order by iFldPosInFile",
                     main),
              dest);
    // Each rule with the message chosen for it from the template's rule set.
    EXPECT_EQ(values("select f.sFldName || ' ' || e.sErrorMsg || ' ' || r.sRulZiv from IMP_RULES r join IMP_DEST_FLD f "
                     "on f.iFldCode = r.iFldCode and f.iMainCode = r.iMainCode and f.iVerNum = r.iVerNum "
                     "join IMP_MAIN m on m.iMainCode = r.iMainCode and m.iVerNum = r.iVerNum "
                     "join Sys_Errors e on e.iErrorSetCode = m.iErrorSetCode and e.iErrorNum = r.iErrorNum "
                     "where r.iMainCode = :main order by r.iErrorNum",
                     main),
              rules);
    EXPECT_EQ(value("select g.sTempGrpName from Sys_Temp_Grps_Det d join Sys_Temp_Grps g on g.iTempGrpCode = "
                    "d.iTempGrpCode where d.iMainCode = :main"),
              kTemplateFolder);

    // The warehouse's table as the script made it.
    auto warehouse = vx::DbConnection::openSqliteFile(inst.warehouseFile());
    // A second connection, this time to the warehouse file, since the table was created there and
    // not in the repository.
    vx::SqlStatement q(*warehouse);
    q.setSql(QStringLiteral("select sql from sqlite_master where type = 'table' and name = :name"));
    q.setValue(u"name", demo.table);
    q.exec();
    // Must hold before the value is read, as there is no row to read from otherwise. The
    // comparison that follows evens out white space and letter case, so only a real difference in
    // the statement fails.
    ASSERT_TRUE(q.next()) << "no table " << demo.table.toStdString() << " in the warehouse";
    // SQLite keeps the statement as written but for its first two words.
    EXPECT_EQ(q.value(0).toString().simplified().toLower(), demo.createTable.simplified().toLower());
}

} // namespace e2eclient
