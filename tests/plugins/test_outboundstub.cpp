/*
 * Loads each stub plug-in listed in VX_STUB_FILES and checks that it opens under its own name,
 * answers the four write calls with 0 and refuses a different name.
 */
#include "common/DLLInterface.h"
#include "platform/vxError.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using vx::TDLLInterface;

TEST(OutboundStub, EachBuildAcceptsOnlyItsOwnName)
{
    const char *files[] = {VX_STUB_FILES};
    ASSERT_EQ(std::size(files), 9u);
    for (const char *file : files) {
        const QString name = QFileInfo(QString::fromUtf8(file)).completeBaseName();
        auto stub = TDLLInterface::CreateLib(QString::fromUtf8(file), false, 5);
        EXPECT_EQ(stub->OpenLib("src", 0, name.toUpper()), 0) << file;
        EXPECT_EQ(stub->GetFieldsDef(), name.toUpper());
        for (int32_t (TDLLInterface::*write)() :
             {&TDLLInterface::Insert, &TDLLInterface::Update, &TDLLInterface::Update_Insert, &TDLLInterface::Delete})
            EXPECT_EQ((stub.get()->*write)(), 0) << file;
        EXPECT_EQ(stub->Close(), 0);

        // The wrong name is qv0005, except for the qv0005 build itself, which is offered qv0002;
        // with one fixed name that build would be given its own and accept it.
        const QString other = name == QLatin1String("qv0005") ? QStringLiteral("qv0002") : QStringLiteral("qv0005");
        try {
            stub->OpenLib("src", 0, other);
            ADD_FAILURE() << file << " accepted " << other.toStdString();
        } catch (const vx::EVxError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(file) + ": openLib : Invalid library: " + other);
        }
    }
}
