#pragma once
// An engine with the standard function table, and tables of rule texts with their results or
// their error codes, for the tests of the built-in function families.
#include "expr/ucExprErrors.h"
#include "expr/ucUniCodeExpression.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <vector>

namespace vxtest {

struct FnCase {
    const char *text;
    const char *expected;
};

struct FnErrorCase {
    const char *text;
    int code;
};

class FnTest : public ::testing::Test {
protected:
    QString run(const QString &text)
    {
        bool isNull = false;
        return engine.ExecExpression(text, isNull);
    }
    QString run(const char *text) { return run(QString::fromUtf8(text)); }

    // The code of the error a text raises; 0 when it raises none.
    int errorCode(const char *text, QString *message = nullptr)
    {
        try {
            run(text);
        } catch (const vx::EExprError &e) {
            if (message)
                *message = e.message();
            return e.code();
        }
        return 0;
    }

    void expectResults(const std::vector<FnCase> &cases)
    {
        for (const FnCase &c : cases) {
            SCOPED_TRACE(c.text);
            try {
                EXPECT_EQ(run(c.text), QString::fromUtf8(c.expected));
            } catch (const vx::EExprError &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    }

    void expectErrors(const std::vector<FnErrorCase> &cases)
    {
        for (const FnErrorCase &c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(errorCode(c.text), c.code);
        }
    }

    void set(const char *name, const QString &value)
    {
        engine.SetVariable(QString::fromLatin1(name), value, vx::ftWideString, false);
    }

    vx::TExpression engine;
};

} // namespace vxtest
