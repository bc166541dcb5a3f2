#pragma once
// The splash window of the client's start-up: borderless and white, the product name, a hidden
// version label, two notice lines and the loading progress along the bottom.
#include <QWidget>

class QLabel;

namespace vx::client {

class TMyProgressBar;

class Tfc_Splash : public QWidget {
    Q_OBJECT
public:
    explicit Tfc_Splash(QWidget *parent = nullptr);

    QLabel *ProductName;
    QLabel *Version;
    QLabel *Notice1;
    QLabel *Notice2;
    TMyProgressBar *LoadingProgBar;

    // The start-up's progress (0 to 100).
    void SetProgress(int position);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vx::client
