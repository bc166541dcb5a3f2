// The form in which a template connection's password goes into a repository row where the
// repository keeps the delivered column widths (SQL Server, Oracle): the legacy scrambled bytes,
// every byte value 0x80 to 0x9F included, read back as the same password.
#include "client/foundation/ucPasswordColumn.h"
#include "common/ucStoredValues.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

bool HasC1RangeByte(const QByteArray &bytes)
{
    for (char b : bytes)
        if (uchar(b) >= 0x80 && uchar(b) <= 0x9F)
            return true;
    return false;
}

} // namespace

TEST(PasswordColumn, LegacyScrambledPasswordsReadBackWhateverBytesTheyHold)
{
    struct Case {
        const char *what;
        int dbType;
        const char *table;
        bool binary;
    };
    const Case cases[] = {
        {"SQL Server text column", 1, "Imp_Src", false},
        {"SQL Server Native text column", 2, "Imp_Dest", false},
        {"Oracle raw column", 0, "Imp_Src", true},
        {"SQL Server binary column", 1, "Imp_Security", true},
    };
    // Enough passwords that their scrambled forms hold every byte of 0x80 to 0x9F.
    QStringList passwords = {QStringLiteral("€uro-Paß"), QStringLiteral("Šifra–ž")};
    for (int i = 0; i < 600; ++i)
        passwords << QStringLiteral("pw%1").arg(i) + QChar(0x21 + i % 94) + QChar(0xA0 + i % 96);
    QSet<uchar> c1Bytes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SqlDialect &dialect = SqlDialect::forType(c.dbType);
        int withC1 = 0;
        for (const QString &plain : passwords) {
            const QVariant value = StoredPasswordColumnValue(dialect, QString::fromLatin1(c.table), plain);
            EXPECT_EQ(value.typeId() == QMetaType::QByteArray, c.binary);
            const QByteArray legacy = StoredPassword(dialect, plain, TStoredPasswordKey::Password);
            if (HasC1RangeByte(legacy)) {
                ++withC1;
                for (char b : legacy)
                    if (uchar(b) >= 0x80 && uchar(b) <= 0x9F)
                        c1Bytes.insert(uchar(b));
            }
            ASSERT_EQ(ReadStoredPassword(value, TStoredPasswordKey::Password), plain) << plain.toStdString();
        }
        EXPECT_GT(withC1, 0);
    }
    EXPECT_EQ(c1Bytes.size(), 32) << "every byte of 0x80 to 0x9F was written and read back";
}
