// Loading a 1M-row, 10-column CSV file through the text-file bridge against the sqlite3 shell's
// ".import" of the same file. Run by hand: bench_text_driver [--benchmark_...]. The bridge should
// stay within 1.5 times the shell's time.
#include "common/vxTextDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 10;

// The first call writes the file and later calls reuse it, so both benchmarks load the same input.
// The static folder lasts until the program ends and is then deleted with its contents.
const QTemporaryDir &dataDir()
{
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        written = true;
        QFile f(dir.filePath("data.csv"));
        f.open(QIODevice::WriteOnly);
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> num(0, 999999);
        QByteArray out;
        for (int c = 0; c < kColumns; ++c)
            out += (c ? "," : "") + QByteArray("col") + QByteArray::number(c);
        out += '\n';
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c)
                    out += ',';
                // Columns col4 and col9 hold quoted values with a comma inside, so splitting a row
                // at every comma would give twelve fields instead of ten.
                if (c % 5 == 4)
                    out += "\"text, " + QByteArray::number(num(rng)) + "\"";
                else
                    out += "v" + QByteArray::number(num(rng));
            }
            out += '\n';
            // Rows are written in blocks of just over 4 MiB (1 << 22 = 4194304 bytes); the write
            // after the loop puts out the remainder.
            if (out.size() > (1 << 22)) {
                f.write(out);
                out.clear();
            }
        }
        f.write(out);
    }
    return dir;
}

void BM_BridgeLoad(benchmark::State &state)
{
    // Fetched before the timed loop, so that generating the file is not measured.
    const QString folder = dataDir().path();
    for (auto _ : state) {
        vx::TextFolderSource src(folder, vx::TextFileFormat{});
        benchmark::DoNotOptimize(src.loadFile("data.csv"));
    }
}

void BM_Sqlite3Import(benchmark::State &state)
{
    const QString folder = dataDir().path();
    for (auto _ : state) {
        state.PauseTiming();
        // Each import needs a fresh database: with table t already there, the shell would append
        // to it and take the header line as data. The deletion is not timed, but starting the
        // shell is.
        QFile::remove(folder + "/import.db");
        state.ResumeTiming();
        QProcess p;
        p.start("sqlite3", {"-csv", folder + "/import.db", ".import " + folder + "/data.csv t"});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            state.SkipWithError("sqlite3 .import failed");
    }
}

BENCHMARK(BM_BridgeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite3Import)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
