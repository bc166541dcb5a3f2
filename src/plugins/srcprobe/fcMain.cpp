/*
 * Builds the tester's window by hand and connects each button to one step of the plug-in session.
 * The click handlers that call the plug-in run inside guarded, which turns exceptions into message
 * boxes. Which controls are usable follows from the session's state through UpdateButtons, and the
 * resume field doubles as a running position that open and next move forward. Closing the plug-in
 * or the window releases the library.
 */
#include "plugins/srcprobe/fcMain.h"

#include "platform/vxError.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace vx::plugins {

namespace {

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
// The object name makes the widget reachable through findChild.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Push buttons in a QDialog are auto-default, so without setAutoDefault(false) pressing Enter in a
// line edit could click one of them.
QPushButton *button(const char *name, const QString &caption, bool enabled = true)
{
    auto *b = named(new QPushButton(caption), name);
    b->setEnabled(enabled);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Inbound Data Plug-in Tester"));

    edtDllPath = named(new QLineEdit, "edtDllPath");
    sbtnPath = named(new QToolButton, "sbtnPath");
    sbtnPath->setText(QStringLiteral("..."));
    edResCnt = named(new QLineEdit(QStringLiteral("0")), "edResCnt");
    moSql = named(new QPlainTextEdit, "moSql");
    btnOpen = button("btnOpen", QStringLiteral("open"));
    // The buttons that need an open plug-in start disabled here, because UpdateButtons changes
    // nothing until a plug-in is loaded.
    btnNext = button("btnNext", QStringLiteral("next"), false);
    btnClose = button("btnClose", QStringLiteral("close"), false);
    btnGetFlds = button("btnGetFlds", QStringLiteral("getfieldsdef"), false);
    edtFldsDef = named(new QPlainTextEdit, "edtFldsDef");
    edtFldsDef->setReadOnly(true);
    edtFldName = named(new QLineEdit, "edtFldName");
    btngetfield = button("btngetfield", QStringLiteral("getfield"), false);
    edtFldvalue = named(new QPlainTextEdit, "edtFldvalue");
    edtFldvalue->setReadOnly(true);
    Button2 = button("Button2", QStringLiteral("Exit"));

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("DLL Name")), 0, 0);
    top->addWidget(edtDllPath, 0, 1);
    top->addWidget(sbtnPath, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Resume From")), 1, 0);
    top->addWidget(edResCnt, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Source SQL")), 2, 0, Qt::AlignTop);
    top->addWidget(moSql, 2, 1, 1, 2);

    auto *functions = new QGroupBox(QStringLiteral(" DLL Functions "));
    auto *fnLayout = new QHBoxLayout(functions);
    fnLayout->addWidget(btnOpen);
    fnLayout->addWidget(btnNext);
    fnLayout->addWidget(btnClose);

    auto *results = new QGroupBox(QStringLiteral(" Results "));
    auto *resLayout = new QVBoxLayout(results);
    resLayout->addWidget(btnGetFlds);
    resLayout->addWidget(new QLabel(QStringLiteral("Fields Definition ")));
    resLayout->addWidget(edtFldsDef);
    auto *values = new QGroupBox(QStringLiteral("Fields Values"));
    auto *valLayout = new QGridLayout(values);
    valLayout->addWidget(new QLabel(QStringLiteral("Field Name")), 0, 0);
    valLayout->addWidget(edtFldName, 0, 1);
    valLayout->addWidget(btngetfield, 0, 2);
    valLayout->addWidget(new QLabel(QStringLiteral("Field Value")), 1, 0, Qt::AlignTop);
    valLayout->addWidget(edtFldvalue, 1, 1, 1, 2);
    resLayout->addWidget(values);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button2);

    // Widgets created above without a parent get one when their layout is installed in the dialog,
    // which then owns and deletes them.
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(functions);
    main->addWidget(results);
    main->addLayout(bottom);
    // Takes the larger of hint and minimum in each direction: a hint of 500 by 700 gives 560 by
    // 700.
    setFixedSize(sizeHint().expandedTo(QSize(560, 600)));

    showMessage = [this](QMessageBox::Icon icon, const QString &text) {
        QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
        box.exec();
    };

    connect(sbtnPath, &QToolButton::clicked, this, &TForm1::sbtnPathClick);
    connect(btnOpen, &QPushButton::clicked, this, &TForm1::btnOpenClick);
    connect(btnNext, &QPushButton::clicked, this, &TForm1::btnNextClick);
    connect(btnGetFlds, &QPushButton::clicked, this, &TForm1::btnGetFldsClick);
    connect(btngetfield, &QPushButton::clicked, this, &TForm1::btngetfieldClick);
    connect(btnClose, &QPushButton::clicked, this, &TForm1::btnCloseClick);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

TForm1::~TForm1() = default;

// Exceptions must not travel from a slot into Qt's event loop. Steps after the one that threw are
// skipped, so a handler updates the window only once its plug-in call has succeeded.
void TForm1::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EVxError &e) {
        showMessage(QMessageBox::Critical, e.message());
    } catch (const std::exception &e) {
        showMessage(QMessageBox::Critical, QString::fromLocal8Bit(e.what()));
    }
}

// Without a plug-in the controls keep the state they already have, which matters for the order of
// steps in btnCloseClick.
void TForm1::UpdateButtons()
{
    if (!session_.HasPlugIn())
        return;
    const TProbeSession::TControls c = session_.Controls();
    btnNext->setEnabled(c.bNext);
    btnClose->setEnabled(c.bClose);
    btnGetFlds->setEnabled(c.bGetFieldsDef);
    btngetfield->setEnabled(c.bGetField);
    btnOpen->setEnabled(c.bOpen);
    edResCnt->setEnabled(c.bResume);
    sbtnPath->setEnabled(c.bPath);
    edtDllPath->setEnabled(c.bDllPath);
    moSql->setEnabled(c.bSql);
}

void TForm1::sbtnPathClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), QFileInfo(edtDllPath->text()).absolutePath(),
                                                      QStringLiteral("Dynamic link library (*.so)"));
    // A cancelled dialog returns an empty name, and the old path then stays.
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        edtDllPath->setText(file);
        UpdateButtons();
    }
}

void TForm1::btnOpenClick()
{
    guarded([this] {
        const int next = session_.Open(edtDllPath->text(), moSql->toPlainText(), edResCnt->text());
        showMessage(QMessageBox::Information, QStringLiteral("\"open\" returned successfully"));
        UpdateButtons();
        // The field moves to one past the number just used: opening from 0 shows 1.
        edResCnt->setText(QString::number(next));
    });
}

// The field itself is the counter and is parsed again on each click. After opening from 0 it shows
// 1, and the first successful next makes it 2; end of file leaves it unchanged.
void TForm1::btnNextClick()
{
    guarded([this] {
        if (session_.Next())
            showMessage(QMessageBox::Warning, QStringLiteral("\"next\" returned end of file"));
        else
            edResCnt->setText(QString::number(TProbeSession::ResumeNumber(edResCnt->text()) + 1));
    });
}

void TForm1::btnGetFldsClick()
{
    guarded([this] {
        edtFldsDef->setPlainText(session_.GetFieldsDef().join(u'\n'));
        // Stays disabled until UpdateButtons runs again with the plug-in open. If the call throws,
        // this line is not reached and the button can be pressed again.
        btnGetFlds->setEnabled(false);
    });
}

void TForm1::btngetfieldClick()
{
    guarded([this] { edtFldvalue->setPlainText(session_.GetField(edtFldName->text())); });
}

void TForm1::btnCloseClick()
{
    guarded([this] {
        session_.Close();
        showMessage(QMessageBox::Information, QStringLiteral("\"close\" returned successfully"));
        // Has to come before FreePlugIn: once no plug-in is loaded, UpdateButtons returns at once
        // and the buttons would keep their open state. If Close throws, neither step runs and the
        // plug-in stays loaded.
        UpdateButtons();
        session_.FreePlugIn();
    });
}

// This is the widget's close(), so the button passes through closeEvent as closing the window
// does, and the plug-in is released there.
void TForm1::Button2Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    session_.FreePlugIn();
    QDialog::closeEvent(event);
}

} // namespace vx::plugins
