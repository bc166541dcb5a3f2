/*
 * Builds the one-line input form and hands its text back through a pointer. The text is written on
 * the OK path alone and before the dialog ends, so the target must live until exec returns and
 * holds the new text by then. Layouts size the panels, while the controls inside them stand at
 * coordinates, some of which are worked out again on every resize.
 */
#include "fcInputQuery.h"
#include "client/common/ucPrompter.h"
#include "fcBoxImages.h"

#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// Clears itself when the form is destroyed, so latest() cannot return a freed form.
QPointer<Tfc_InputQuery> gLatest;

// Designed on a 398-pixel-wide client: the buttons keep their distance from the right edge and
// the edit line stretches with the form.
constexpr int kDesignWidth = 398, kOkLeft = 202, kCancelLeft = 294, kEditLeft = 15, kEditWidth = 369;

} // namespace

// The last argument keeps the window's own title in place after it has been copied to the title
// panel.
Tfc_InputQuery::Tfc_InputQuery(QWidget *owner) : TBoxFrame(owner, 22, QFont(QStringLiteral("Tahoma"), 8), false)
{
    setObjectName(QStringLiteral("fc_InputQuery"));
    setWindowTitle(QStringLiteral("fc_InputQuery"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(400, 130);

    // The title panel lies inside the white main panel: the prompt and the edit line are placed
    // from the main panel's top, below it.
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFrame *main = filledPanel(Qt::white, body());
    main->setObjectName(QStringLiteral("pnlMain"));
    column->addWidget(main, 1);
    // The fixed height already holds before the first layout. With 22 pixels the prompt lands at y
    // 13 and the edit line at y 35 inside the main panel.
    const int titleHeight = pnlTop->height();
    lblTitle = new QLabel(main);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->move(kEditLeft, 35 - titleHeight);
    edValue = new QLineEdit(main);
    edValue->setObjectName(QStringLiteral("edValue"));
    edValue->move(kEditLeft, 57 - titleHeight);
    edValue->resize(kEditWidth, edValue->sizeHint().height());
    pnlBotom = filledPanel(QColor(0xF8, 0xF8, 0xF8), body());
    pnlBotom->setObjectName(QStringLiteral("pnlBotom"));
    pnlBotom->setFixedHeight(35);
    column->addWidget(pnlBotom);

    const QFont buttons(QStringLiteral("Segoe UI"), 9);
    btnOK = flatButton(QStringLiteral("OK"), buttons, QStringLiteral("black"), ButtonGlyphIcon(TButtonGlyph::Accept),
                       pnlBotom);
    btnCancel = flatButton(QStringLiteral("Cancel"), buttons, QStringLiteral("black"),
                           ButtonGlyphIcon(TButtonGlyph::Cancel), pnlBotom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // With no target set the text is dropped, and the form still ends with mrOk.
        if (pReturnValue)
            *pReturnValue = edValue->text();
        done(mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Enter goes through the button's click, so the text is copied in one place for both.
    connect(edValue, &QLineEdit::returnPressed, btnOK, &QPushButton::click);
    gLatest = this;
}

Tfc_InputQuery *Tfc_InputQuery::latest()
{
    return gLatest;
}

void Tfc_InputQuery::resizeEvent(QResizeEvent *event)
{
    TBoxFrame::resizeEvent(event);
    layout()->activate();
    // The silver frame takes 1 pixel on each side. A 400-pixel form gives 398, hence an edit width
    // of 369 and buttons at 202 and 294; a 500-pixel form gives 498, hence 469, 302 and 394.
    const int client = width() - 2;
    edValue->resize(kEditWidth + client - kDesignWidth, edValue->height());
    btnOK->move(client - (kDesignWidth - kOkLeft), 4);
    btnCancel->move(client - (kDesignWidth - kCancelLeft), 4);
}

} // namespace vx::client
