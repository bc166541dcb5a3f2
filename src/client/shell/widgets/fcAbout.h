#pragma once
// The about box: a borderless window with the product name, version, web link, the repository's
// database type and the computer name. Hand-over properties: "sDatabaseType" (the database-type
// label's text; empty keeps its initial "Database: ") and "sApplicationName" (a product name the
// box replaces with the product title when it shows).
#include "ShellContext.h"

#include <QDialog>
#include <QLabel>

class QFrame;
class QPushButton;

namespace vx::client {

// A label that shows a web address and opens it with the desktop's browser when clicked;
// underlined with the hand pointer while the mouse is over it.
class TWebLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TWebLinkLabel(QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setUnderline(bool on);
};

class Tfc_About : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_About(const TShellContext &context, QWidget *parent = nullptr);

    QLabel *imgProduct, *lblProductName, *lblVersion, *lblDatabaseType, *lblComputerName;
    TWebLinkLabel *lblWebLink;
    QFrame *pnlUpper, *pnlLower;
    QPushButton *btnOk;

    // Fills the labels from the product and the main window's state.
    void ShowInformation();
    void btnOkClick() { accept(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
};

} // namespace vx::client
