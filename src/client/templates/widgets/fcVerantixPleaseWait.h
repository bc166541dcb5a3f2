#pragma once
// Tfc_VerantixPleaseWait: the small borderless "Please wait..." panel the main window shows while
// it opens a template window; the template window closes it when it is first activated. One
// instance lives for the whole run.
#include <QWidget>

namespace vx::client {

class Tfc_VerantixPleaseWait : public QWidget {
    Q_OBJECT
public:
    explicit Tfc_VerantixPleaseWait(QWidget *parent = nullptr);

    // Shows the panel centred on the screen and lets the pending paint run, so that it is seen
    // before the template window's long opening starts.
    void ShowPanel();

protected:
    void showEvent(QShowEvent *event) override;
};

// The run's instance, made on first use.
Tfc_VerantixPleaseWait &VerantixPleaseWait();
// Closes the run's instance when it was made; nothing otherwise.
void CloseVerantixPleaseWait();

} // namespace vx::client
