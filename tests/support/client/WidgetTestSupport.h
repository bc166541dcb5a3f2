#pragma once
// Helpers of window tests: answering the modal window a routine is about to open, and saving a
// picture of each window under the test-output folder for a person to look at.
#include <QString>
#include <functional>

class QWidget;

namespace vxtest {

// Runs `answer` on the next modal window: one that becomes the active modal window after this
// call. Call it just before the routine that opens the window; the window's own event loop runs
// the answer, which typically saves a picture and presses a button. Fails the test when no modal
// window comes within a generous wait, so that a missing window cannot hang the test binary.
// Windows for which `passOver` holds (a wait form that closes by itself) are not answered: the
// wait goes on for the window that follows them.
void AnswerNextModal(std::function<void(QWidget *)> answer, std::function<bool(QWidget *)> passOver = {});

// The folder for pictures and other output of this test binary: <build>/test-output/<binary>.
QString TestOutputDir();
// Saves the widget's picture as <TestOutputDir>/<name>.png; returns the file name.
QString SaveGrab(QWidget *widget, const QString &name);

} // namespace vxtest
