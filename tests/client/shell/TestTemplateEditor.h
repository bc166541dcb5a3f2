/*
 * Implements the editor interface without a window: calls are counted or their values kept in
 * public fields, which a test reads afterwards. The key, the tag and the open mode are handed back
 * as they were set, so code that looks an editor up by them works as with a real one. One switch
 * makes minimizing fail.
 */
#pragma once
// A template editor standing in for the template window: it records what the main window asks
// of it.
#include "client/shell/ucTemplateEditors.h"

#include <stdexcept>

namespace shelltest {

class TestEditor : public QObject, public vx::client::TTemplateEditor {
public:
    explicit TestEditor(vx::client::TMyOpenType mode) : mode_(mode) {}

    void setTemplateKey(double iMainCode, double iVerNum) override
    {
        code_ = iMainCode;
        ver_ = iVerNum;
    }
    double iMainCode() const override { return code_; }
    double iVerNum() const override { return ver_; }
    void setTag(int tag) override { tag_ = tag; }
    int tag() const override { return tag_; }
    void setSubmitNext(bool bSubmitNext) override { submitNext = bSubmitNext; }
    void setTargetNode(double iTempGrpCode) override { targetNode = iTempGrpCode; }
    vx::client::TMyOpenType openType() const override { return mode_; }
    QString caption() const override
    {
        // The caption depends on the mode alone, not on the key: a new template has no numbers,
        // otherwise 12 and 3 give "Template 12 : 3".
        return mode_ == vx::client::mytNew ? QStringLiteral("New Template")
                                           : QStringLiteral("Template %1 : %2").arg(code_).arg(ver_);
    }
    void SetTemplateList(const QString &caption) override { listName = caption; }
    void show() override { ++shows; }
    void restoreAndShow() override { ++restores; }
    void minimize() override
    {
        // Throws before counting, so a failed call leaves minimizes as it was.
        if (failMinimize)
            throw std::runtime_error("window gone");
        ++minimizes;
    }

    int shows = 0, restores = 0, minimizes = 0;
    bool failMinimize = false, submitNext = false;
    // -1 means no target folder was passed, which keeps it apart from code 0.
    double targetNode = -1;
    QString listName;

private:
    vx::client::TMyOpenType mode_;
    double code_ = 0, ver_ = 0;
    int tag_ = -1;
};

} // namespace shelltest
