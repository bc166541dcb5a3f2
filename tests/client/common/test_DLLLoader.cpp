/*
 * Checks a library loader against real shared objects. The tests copy one fixture library under
 * chosen names into a temp folder and ask the loader for an exported function by library and name.
 * They then compare the loader's list of loaded names, which shows what was cached, evicted or
 * refused.
 */
#include "client/common/DLLLoader.h"

#include "platform/vxError.h"

#include <QFile>
#include <gtest/gtest.h>
#include <TestSupport.h>

using vx::client::TDLLLoader;

namespace {

// Copies of one library under the given names in a temp folder.
QString copyAs(const vxtest::TempDir &dir, const QString &name)
{
    // QFile::copy does not overwrite, so a name can be used once per folder.
    const QString file = dir.file(name);
    EXPECT_TRUE(QFile::copy(VX_DLL_FIXTURE, file));
    return file;
}

using AnswerFn = int (*)();

} // namespace

TEST(DLLLoader, SixthLibraryEvictsTheOldestAndKeepsTheOtherFour)
{
    vxtest::TempDir dir;
    TDLLLoader loader;
    EXPECT_EQ(loader.CacheSize(), 5);
    std::vector<QString> names;
    for (int i = 1; i <= 6; ++i)
        names.push_back(copyAs(dir, QString("lib%1.so").arg(i)));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reinterpret_cast<AnswerFn>(loader.ProcAddress(names[i], "answer"))(), 42);
    // Asking again for a cached one loads nothing.
    loader.ProcAddress(names[2], "answer");
    // The repeated request for names[2] neither added an entry nor moved it: the list keeps the
    // order of loading.
    EXPECT_EQ(loader.loadedNames(), std::vector<QString>(names.begin(), names.begin() + 5));
    loader.ProcAddress(names[5], "answer");
    // The sixth load drops names[0] and leaves names[1] to names[5].
    EXPECT_EQ(loader.loadedNames(), std::vector<QString>(names.begin() + 1, names.end()));
    loader.FreeAll();
    EXPECT_TRUE(loader.loadedNames().empty());
}

TEST(DLLLoader, NamesCompareExactlyAndStoredDllNamesMapToSharedObjects)
{
    // Needs a case-sensitive file system; elsewhere the second copy would meet the first and fail.
    vxtest::TempDir dir;
    copyAs(dir, "Gate.so");
    copyAs(dir, "GATE.so");
    TDLLLoader loader;
    // The stored Windows form: backslashes and ".dll".
    const QString stored = dir.path() + "\\Gate.dll";
    loader.ProcAddress(stored, "answer");
    loader.ProcAddress(dir.path() + "/GATE.so", "answer");
    loader.ProcAddress(stored, "answer");
    // Three requests, two entries: the stored name resolves to Gate.so and is found again, while
    // GATE.so counts as another library.
    EXPECT_EQ(loader.loadedNames().size(), 2u);
}

TEST(DLLLoader, MissingLibraryOrExportGivesTheErrorTexts)
{
    vxtest::TempDir dir;
    const QString lib = copyAs(dir, "one.so");
    const QString missing = dir.file("none.so");
    struct Case {
        QString library;
        QString proc;
        QString message;
    } cases[] = {
        {missing, "answer", "Load of library " + missing + " failed"},
        {lib, "question", "Proc question not found in library " + lib},
    };
    TDLLLoader loader;
    for (const Case &c : cases) {
        try {
            loader.ProcAddress(c.library, c.proc);
            ADD_FAILURE() << "no error for " << c.proc.toStdString();
        } catch (const vx::EVxError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // The one entry is one.so, which stays loaded although the proc was not found in it.
    EXPECT_EQ(loader.loadedNames().size(), 1u);  // the failed load left no entry
}
