// The INI-file table on a generated local database of 100,000 series records
// (about 700 bytes each), next to Python's configparser on the same file in
// the same run:
//   ReloadAndConditions   one parse and a date range plus a name sub-text
//   WriteRecord           one record rewritten, the file replaced at once
//   ConfigParserLoad      configparser reading the file and testing the same
//                         conditions (time measured inside Python)
//   ConfigParserWrite     configparser setting one record and writing the file

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sources/localdb/LocalDBColumns.h"
#include "sources/localdb/TabIniDataSet.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;

// Unique below 10,000,000, since i / 1000 and i % 1000 are both spelled out. For i = 12345 the
// parts after 0612 are 00, 12, 34, 45 and 345, giving 061200123445345.
std::string Id(int i)
{
    char id[32];
    std::snprintf(id, sizeof id, "0612%02d%02d%02d%02d%03d", i / 100000 % 100, i / 1000 % 100, i / 10 % 100, i % 60,
                  i % 1000);
    return id;
}

std::string Value(const std::string& column, int i)
{
    char date[32];
    // Day first, and never above 28, so the date exists in every month. For i = 12345 this gives
    // 26/09/2010 09:45:15; the years run from 1995 to 2024, so the date conditions keep only a
    // part.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d", 1 + i % 28, 1 + i / 28 % 12, 1995 + i % 30,
                  i % 24, i % 60, (i * 7) % 60);
    const std::string n = std::to_string(i);
    if (column == "ID") return Id(i);
    if (column == "PATIENT_ID") return "PID" + n;
    if (column == "PATIENT_NAME") return "Patient" + n + "^Given^Middle";
    if (column == "PATIENT_BIRTHDAY") return std::string(date).substr(0, 10);
    if (column == "STUDY_DATE_TIME" || column == "SERIES_DATE_TIME" || column == "SET_RECORD_STATUS_TIME" ||
        column == "RECORD_DATE_TIME")
        return date;
    if (column == "STUDY_UID" || column == "SERIES_UID") return "1.2.826.0.1.3680043.8.498.1234567890." + n;
    if (column == "FILE_NAME") return "/var/lib/orvenix/LocalDB/" + Id(i) + "/IM000123.dcm";
    if (column == "STUDY_DESCRIPTION" || column == "SERIES_DESCRIPTION") return "Head routine study " + n;
    if (column == "INSTITUTION_NAME") return "Regional Hospital Radiology";
    if (column == "VERIFY") return "Notverified";
    if (column == "CHARSET") return "ISO_IR 100";
    // Columns not named above get a small number, 0 to 96.
    return std::to_string(i % 97);
}

// Writes the whole file on construction and removes its folder on destruction, with the Python
// script and its output in it.
struct Table {
    fs::path folder;
    std::string path;
    Table()
    {
        folder = fs::temp_directory_path() / ("inidataset_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = (folder / "LocalDB.ini").string();
        std::ofstream out(path, std::ios::binary);
        // Section 0 holds every column with an empty value and is no record; the Python test
        // leaves it out by name. The stream is binary so that the line ends are written as given.
        out << "[0]\r\n";
        for (const char* c : localdb::kSeriesColumns) out << c << "=\r\n";
        for (int i = 0; i < kRecords; ++i) {
            out << "[" << Id(i) << "]\r\n";
            for (const char* c : localdb::kSeriesColumns) out << c << "=" << Value(c, i) << "\r\n";
        }
    }
    ~Table() { fs::remove_all(folder); }
};

// Built on the first call and removed at program exit. The benchmarks call it before their loops,
// so generating the file is not timed.
Table& TheTable()
{
    static Table table;
    return table;
}

// The bounds are written year first, while the file holds dates day first. The Python script tests
// the same three conditions, so a change here must be made there too.
void AddConditions(TabIniDataSet& table)
{
    table.ClearConditions();
    table.AddCondition("STUDY_DATE_TIME", ">=", "2005/12/01");
    table.AddCondition("STUDY_DATE_TIME", "<=", "2015/12/31");
    table.AddCondition("PATIENT_NAME", "sub", "99");
}

void ReloadAndConditions(benchmark::State& state)
{
    TabIniDataSet table;
    table.Open(TheTable().path);
    AddConditions(table);
    for (auto _ : state) {
        // Opening the table and adding the conditions stay outside the loop; only this call and
        // the count are timed.
        table.ApplyConditions();
        benchmark::DoNotOptimize(table.GetRecordCount());
    }
    state.counters["records"] = table.GetRecordCount();
    state.counters["bytes"] = double(fs::file_size(TheTable().path));
}

void WriteRecord(benchmark::State& state)
{
    TabIniDataSet table;
    table.Open(TheTable().path);
    TabIniDataSet::TRecord values;
    // One value for each column, in the order of kSeriesColumns, which the index 2 below depends
    // on. The ID is that of record 50,000, which the generated file already holds.
    for (const char* c : localdb::kSeriesColumns) values.push_back(Value(c, kRecords / 2));
    int n = 0;
    for (auto _ : state) {
        // The counter makes each pass write a different text from the one before.
        values[2] = "Rewritten^" + std::to_string(n++);
        if (!table.WriteRecord(values)) state.SkipWithError("write failed");
    }
}

// configparser's two times in seconds, measured once in Python.
struct PythonTimes {
    // Negative means not measured; both benchmarks test for it before reporting.
    double load = -1, write = -1;
};

// Python runs once, on the first call, and both configparser benchmarks take their time from that
// run.
const PythonTimes& ConfigParserTimes()
{
    static const PythonTimes times = [] {
        PythonTimes t;
        const std::string script = (TheTable().folder / "cp.py").string();
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before Python starts. In it, ymd turns 26/09/2010 09:45:15 into
        // 2010/09/26, which compares correctly as text and keeps the last day whole. The load time
        // covers reading and testing; the write time covers writing a separate .out file, so the
        // table itself is left unchanged.
        std::ofstream(script) <<
            "import configparser,sys,time\n"
            "p=sys.argv[1]\n"
            "t0=time.perf_counter()\n"
            "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
            "c.read(p,encoding='latin-1')\n"
            "def ymd(v):\n"
            "  return v[6:10]+'/'+v[3:5]+'/'+v[0:2]\n"
            "kept=[s for s in c.sections() if s!='0' and ymd(c[s].get('STUDY_DATE_TIME','').upper())>='2005/12/01'"
            " and ymd(c[s].get('STUDY_DATE_TIME','').upper())<='2015/12/31' and '99' in c[s].get('PATIENT_NAME','').upper()]\n"
            "t1=time.perf_counter()\n"
            "s=c.sections()[len(c.sections())//2]\n"
            "c.set(s,'PATIENT_NAME','Rewritten^1')\n"
            "t2=time.perf_counter()\n"
            "with open(p+'.out','w',encoding='latin-1') as f: c.write(f)\n"
            "t3=time.perf_counter()\n"
            "print(t1-t0,t3-t2,len(kept))\n";
        FILE* pipe = ::popen(("/usr/bin/python3 '" + script + "' '" + TheTable().path + "'").c_str(), "r");
        if (!pipe) return t;
        int kept = 0;
        // Short output may have filled one time already, so both are set back to -1 and count as
        // not measured.
        if (std::fscanf(pipe, "%lf %lf %d", &t.load, &t.write, &kept) != 3) t.load = t.write = -1;
        ::pclose(pipe);
        return t;
    }();
    return times;
}

// The loop does no work of its own: it reports the seconds Python measured, leaving out the
// interpreter's start.
void ConfigParserLoad(benchmark::State& state)
{
    const PythonTimes& t = ConfigParserTimes();
    for (auto _ : state) {
        if (t.load < 0) state.SkipWithError("python3 configparser did not run");
        state.SetIterationTime(t.load);
    }
}

void ConfigParserWrite(benchmark::State& state)
{
    const PythonTimes& t = ConfigParserTimes();
    for (auto _ : state) {
        if (t.write < 0) state.SkipWithError("python3 configparser did not run");
        state.SetIterationTime(t.write);
    }
}

}  // namespace

BENCHMARK(ReloadAndConditions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(WriteRecord)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Manual time makes the library use the value from SetIterationTime. One iteration is enough, as
// more would repeat the same stored number.
BENCHMARK(ConfigParserLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(ConfigParserWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
