#pragma once
// Helpers of the report tests: an engine writing into memory and its output as lines.
#include "client/foundation/ucPrintEngine.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

namespace vxtest {

// Captures what an engine writes.
class CapturedOutput {
public:
    explicit CapturedOutput(vx::client::TPrintEngine &engine)
    {
        buffer_.setBuffer(&bytes_);
        buffer_.open(QIODevice::WriteOnly);
        engine.DestStream = &buffer_;
    }
    const QByteArray &bytes() const { return bytes_; }
    // The lines written; every line of the engine ends with CR LF, so a bare LF is a fault.
    QStringList lines() const
    {
        EXPECT_TRUE(bytes_.isEmpty() || bytes_.endsWith("\r\n"));
        EXPECT_EQ(bytes_.count('\n'), bytes_.count("\r\n"));
        QStringList out = QString::fromUtf8(bytes_).split(QStringLiteral("\r\n"));
        out.removeLast();
        return out;
    }
    void clear()
    {
        bytes_.clear();
        buffer_.seek(0);
    }

private:
    QByteArray bytes_;
    QBuffer buffer_;
};

// A grid column for TPrintGridTable.
inline vx::client::TPrintGridColumn Column(const QString &title, const QString &field, int alignment = 0,
                                           int width = 64, bool visible = true)
{
    vx::client::TPrintGridColumn c;
    c.Title = title;
    c.FieldName = field;
    c.Alignment = alignment;
    c.Width = width;
    c.Visible = visible;
    return c;
}

// The lines of an item's output in one form.
template <class Output>
QStringList linesOf(vx::client::TPrintEngine &engine, Output output)
{
    CapturedOutput captured(engine);
    output();
    return captured.lines();
}

} // namespace vxtest
