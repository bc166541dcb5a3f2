/*
 * Drives TDLLInterface against built shared objects and checks both sides of the call: what the
 * adapter answers and what the plug-in received. Tests that need a working plug-in copy one into a
 * temporary folder, load it as inbound (true) or outbound (false), and then go through open, field
 * access, record calls and close. The inbound fixture hands path and query back as fields, and the
 * outbound one returns its journal through GetFieldsDef, so arguments can be checked after they
 * crossed the boundary. Plug-in and loading failures arrive as EVxError, whose text errorOf
 * returns for comparison.
 */
#include "common/DLLInterface.h"
#include "platform/vxError.h"
#include "plugin_fixtures/PlugInTestHelpers.h"

#include <QFile>
#include <TestSupport.h>
#include <gtest/gtest.h>

using vx::TDLLInterface;

using vxtest::errorOf;
using vxtest::installAs;

TEST(DLLInterface, ReadsAnInboundPlugInFromTheResumePoint)
{
    vxtest::TempDir dir;
    const QString dll = installAs(dir, VX_INBOUND_PLUGIN, "src.so");
    TDLLInterface in(dll, true, 5);

    EXPECT_EQ(in.GetFieldsDef(), "ID:INTEGER;NAME:STRING:40;");
    EXPECT_EQ(in.lstFldsDef(), QStringList({"ID:INTEGER", "NAME:STRING:40"}));
    // Two definitions give 1 here: the expected value is one below the number of entries in
    // lstFldsDef.
    EXPECT_EQ(in.iFldCnt(), 1);

    // The resume point counts records already done: the fixture sets its current record to 200 +
    // 1, so reading begins at ID 201.
    ASSERT_EQ(in.Open("select *", 200), 0);
    EXPECT_TRUE(in.bOpened());
    EXPECT_EQ(in.iFromRec(), 200);
    EXPECT_EQ(in.GetFieldByName("PATH"), dir.path() + "/");
    EXPECT_EQ(in.GetFieldByName("QUERY"), "select *");
    EXPECT_EQ(in.Open("select *", 0), -1) << "a second open is refused without a call";
    // Still 201: had the second open reached the plug-in with resume point 0, the current record
    // would now be 1.
    EXPECT_EQ(in.GetFieldByName("ID"), "201");

    int count = 0;
    QString lastId;
    while (!in.IsEOF()) {
        lastId = in.GetFieldByName("ID");
        EXPECT_EQ(in.GetFieldByName("NAME"), QString::fromUtf8("Caf\u00e9 ") + lastId);
        ++count;
        in.Next();
    }
    // Records 201 to 500 are 300; the step to 501 makes the fixture report no data, which ends the
    // loop.
    EXPECT_EQ(count, 300);
    EXPECT_EQ(lastId, "500");
    EXPECT_EQ(in.Close(), 0);
    EXPECT_FALSE(in.bOpened());
}

TEST(DLLInterface, ReportsPlugInFailuresWithTheDllName)
{
    vxtest::TempDir dir;
    const QString dll = installAs(dir, VX_INBOUND_PLUGIN, "src.dll.so");
    TDLLInterface in(dll, true, 5);

    // The fixture fails this open with "bad query"; the adapter puts the file path and the
    // operation in front, and keeps the same text in sErrMsg.
    EXPECT_EQ(errorOf([&] { in.Open("bad", 0); }), dll + ": open : bad query");
    EXPECT_EQ(in.sErrMsg(), dll + ": open : bad query");
    EXPECT_FALSE(in.bOpened());

    // No data is a result, not an error: the adapter counts as opened but is at its end at once,
    // unlike after the failed open above.
    EXPECT_EQ(in.Open("empty", 0), 1);
    EXPECT_TRUE(in.IsEOF());
    EXPECT_TRUE(in.bOpened());
    EXPECT_EQ(errorOf([&] { in.GetFieldByName("NOPE"); }), dll + ": GetField : [NOPE] unknown field");
    // Outbound operations are not bound on an inbound adapter.
    EXPECT_EQ(errorOf([&] { in.Insert(); }), dll + ": Insert function not found.");
}

TEST(DLLInterface, KeepsItsBuffersSound)
{
    vxtest::TempDir dir;
    const QString dll = installAs(dir, VX_INBOUND_PLUGIN, "src.so");
    TDLLInterface in(dll, true, 5);

    // The largest source text fits; one byte more is refused before the plug-in is called.
    const QString longest(32768, u'q');
    ASSERT_EQ(in.Open(longest, 0), 0);
    // The fixture keeps its own copy of the query, so equality shows that all 32768 characters
    // arrived, with room for the terminator.
    EXPECT_EQ(in.GetFieldByName("QUERY"), longest);
    EXPECT_EQ(in.Close(), 0);
    EXPECT_TRUE(errorOf([&] { in.Open(longest + "q", 0); }).startsWith(dll + ": open : "));
    EXPECT_FALSE(in.bOpened());

    ASSERT_EQ(in.Open("q", 0), 0);
    EXPECT_EQ(in.GetFieldByName("NAME"), QString::fromUtf8("Caf\u00e9 1"));
    // The preceding read left "Café 1" as the last value, which would show up here if the buffer
    // were not cleared before the call.
    EXPECT_EQ(in.GetFieldByName("SILENT"), "") << "a field the plug-in leaves alone is empty, not the last value";
    EXPECT_EQ(in.GetFieldByName("OVERRUN"), QString(32768, u'x')) << "an unterminated buffer is cut at its end";
    EXPECT_TRUE(errorOf([&] { in.GetFieldByName(QString(256, u'N')); }).contains(": GetField : ["));
}

// Checks how one "name:type:length:scale" entry is split. STRING needs a length and FLOAT both
// numbers, type names must be in upper case, and the length given for a DATE is ignored.
TEST(DLLInterface, ParsesFieldDefinitions)
{
    vxtest::TempDir dir;
    TDLLInterface in(installAs(dir, VX_INBOUND_PLUGIN, "src.so"), true, 5);
    struct Case { const char *def; const char *name; const char *type; int length; int scale; const char *error; } cases[] = {
        {"NAME:STRING:40", "NAME", "STRING", 40, 0, nullptr},
        {"ID:INTEGER", "ID", "INTEGER", 0, 0, nullptr},
        {"AT:DATE_TIME", "AT", "DATE_TIME", 0, 0, nullptr},
        {"D:DATE:9", "D", "DATE", 0, 0, nullptr},
        {"T:TIME", "T", "TIME", 0, 0, nullptr},
        {"AMT:FLOAT:12:2", "AMT", "FLOAT", 12, 2, nullptr},
        {"AMT:FLOAT:12", nullptr, nullptr, 0, 0, "AMT: has Invalid definition"},
        {"S:STRING", nullptr, nullptr, 0, 0, "S: has Invalid definition"},
        {"X:BOOL", nullptr, nullptr, 0, 0, "X: has invalid field type [BOOL]"},
        {"X:string:4", nullptr, nullptr, 0, 0, "X: has invalid field type [string]"},
        {"S:STRING:abc", nullptr, nullptr, 0, 0, "'abc' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        QString name, type;
        // Starting at -1 shows that GetFieldDef sets both numbers itself, also to 0 for types
        // without a length.
        int length = -1, scale = -1;
        if (c.error) {
            EXPECT_EQ(errorOf([&] { in.GetFieldDef(c.def, name, type, length, scale); }), c.error) << c.def;
            continue;
        }
        in.GetFieldDef(c.def, name, type, length, scale);
        EXPECT_EQ(name, c.name) << c.def;
        EXPECT_EQ(type, c.type) << c.def;
        EXPECT_EQ(length, c.length) << c.def;
        EXPECT_EQ(scale, c.scale) << c.def;
    }
}

// A missing file and a file that is no shared object both fail in the constructor. The message
// says "Plug-in" there and "Library" when CreateLib does the loading.
TEST(DLLInterface, RefusesAFileThatDoesNotLoad)
{
    vxtest::TempDir dir;
    const QString missing = dir.file("missing.so");
    EXPECT_TRUE(errorOf([&] { TDLLInterface(missing, true, 5); })
                    .startsWith(missing + " Plug-in can not be loaded or not found."));
    EXPECT_TRUE(errorOf([&] { TDLLInterface::CreateLib(missing, false, 5); })
                    .startsWith(missing + " Library can not be loaded or not found."));
    const QString notElf = dir.write("text.so", "not a shared object");
    EXPECT_TRUE(errorOf([&] { TDLLInterface(notElf, true, 5); }).startsWith(notElf + " Plug-in can not be loaded"));
}

TEST(DLLInterface, DrivesAnOutboundPlugIn)
{
    vxtest::TempDir dir;
    const QString dll = installAs(dir, VX_OUTBOUND_PLUGIN, "dest.so");
    TDLLInterface out(dll, false, 5);

    ASSERT_EQ(out.Open("target table", 3), 0);
    EXPECT_TRUE(out.SetFieldByName("NAME", QString::fromUtf8("Zo\u00eb")));
    EXPECT_EQ(out.Insert(), 7) << "results other than -1 reach the caller";
    // The recorder has no "update" export, so the adapter reports it by name and the journal below
    // has no entry for it.
    EXPECT_EQ(errorOf([&] { out.Update(); }), dll + ": Update function not found.");
    EXPECT_EQ(out.Update_Insert(), 0);
    EXPECT_EQ(out.Delete(), 0);
    // The refusal text comes from the plug-in, with the rejected value "v" in it, behind the
    // adapter's own prefix.
    EXPECT_EQ(errorOf([&] { out.SetFieldByName("REJECT", "v"); }), dll + ": SetField function error value v refused");
    // The journal shows the calls in order. REJECT is absent because the recorder refuses before
    // noting it, and the ë has made the way into the plug-in and back.
    EXPECT_EQ(out.GetFieldsDef(),
              QString::fromUtf8("open 3 target table;NAME=Zo\u00eb;insert;update_insert;delete_record"));
    EXPECT_EQ(errorOf([&] { out.Next(); }), dll + ": Next function not found.");

    // The recorder's close fails each time, so this adapter is still open when the test ends.
    EXPECT_EQ(errorOf([&] { out.Close(); }), dll + ": close : still busy");
    EXPECT_TRUE(out.bOpened()) << "a failed close leaves the plug-in open";
}

TEST(DLLInterface, DrivesTheOutboundStubUnderItsOwnName)
{
    vxtest::TempDir dir;
    const QString stub = installAs(dir, VX_STUB_QV0005, "qv0005.so");
    TDLLInterface out(stub, false, 5);
    ASSERT_EQ(out.Open("source", 12), 0);
    out.SetFieldByName("A", "1");
    EXPECT_EQ(out.Insert(), 0);
    EXPECT_EQ(out.Update(), 0);
    EXPECT_EQ(out.Update_Insert(), 0);
    EXPECT_EQ(out.Delete(), 0);
    EXPECT_EQ(out.GetFieldsDef(), "qv0005");
    EXPECT_EQ(out.Close(), 0);

    // The library form names the library itself; letter case does not matter.
    auto lib = TDLLInterface::CreateLib(stub, false, 5);
    // The name is passed explicitly here instead of coming from the file name, and GetFieldsDef
    // returns it in the letter case given.
    EXPECT_EQ(lib->OpenLib("source", 0, "QV0005"), 0);
    EXPECT_EQ(lib->GetFieldsDef(), "QV0005");

    // The qv0005 build copied under another name refuses to run as that name.
    const QString renamed = installAs(dir, VX_STUB_QV0005, "qv0002.so");
    TDLLInterface wrong(renamed, false, 5);
    EXPECT_EQ(errorOf([&] { wrong.Open("source", 0); }), renamed + ": open : Invalid library: qv0002");

    // Each of the other builds accepts its own name. (Another folder: the loader would hand back
    // the renamed copy that is still loaded under the same path.)
    vxtest::TempDir other;
    TDLLInterface qv0002(installAs(other, VX_STUB_QV0002, "qv0002.so"), false, 5);
    EXPECT_EQ(qv0002.Open("source", 0), 0);
    EXPECT_EQ(qv0002.GetFieldsDef(), "qv0002");
}
