// srcprobe: the inbound data plug-in tester.
#include "client/common/widgets/WindowedProgram.h"
#include "plugins/srcprobe/fcMain.h"

#include <QApplication>

// Creates the application before any widget, as Qt requires; the form lives inside the callback
// and so is destroyed before the application.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Inbound Data Plug-in Tester"));
    return vx::client::RunWindowedProgram([&app] {
        vx::plugins::TForm1 form;
        form.show();
        return app.exec();
    });
}
