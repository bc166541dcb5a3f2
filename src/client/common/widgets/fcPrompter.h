#pragma once
// The prompter with windows: each box is a fresh modal form (Tfc_ErrorMsg, Tfc_Messages,
// Tfc_InputQuery) owned by the window in use and freed when it closes. A program with windows
// installs one with SetPrompter.
#include "client/common/ucPrompter.h"

#include <memory>

class QWidget;

namespace vx::client {

class Tfc_ErrorMsg;

class TWidgetPrompter : public TPrompter {
protected:
    TMessageBoxClose showMessageBox(const TMessageBoxRequest &request) override;
    int showQuestionBox(const TQuestionBoxRequest &request) override;
    int showInputBox(const TInputBoxRequest &request, QString &editedValue) override;
    void showPlainMessage(const QString &text, const QString &caption) override;
    // Builds the error, warning and information form.
    virtual std::unique_ptr<Tfc_ErrorMsg> newMessageForm(QWidget *owner);
};

} // namespace vx::client
