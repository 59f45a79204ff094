// A small table kept in an INI file, with a cursor over its records, simple
// conditions and single-record writes.
//
// Section "0" names the columns (its keys, in file order); every other section
// is one record named by its "ID" value, its keys holding the record's values
// (a missing key reads as ""). Each Reload parses the file once; conditions
// run on that copy. Each write is made from the file as it is at that moment
// and replaces it at once, so a crash leaves the old table or the new one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TdpLogFile;
namespace platform {
class IniFile;
}

class TabIniDataSet {
public:
    using TRecord = std::vector<std::string>;

    // Tables are larger than settings files: about 700 bytes per record.
    static constexpr std::size_t kMaxTableSize = std::size_t(256) << 20;

    TabIniDataSet();
    ~TabIniDataSet();
    TabIniDataSet(const TabIniDataSet&) = delete;
    TabIniDataSet& operator=(const TabIniDataSet&) = delete;

    // The largest file Reload and the writes read (kMaxTableSize unless set):
    // a small table read like a settings file passes that file limit.
    void SetMaxSize(std::size_t bytes) { FMaxSize = bytes; }

    // Keeps the path, removes the temporary copies that unfinished writes of
    // the table left behind, and reloads; true when section "0" names a column.
    bool Open(const std::string& path);
    // Reads the file again: columns, then every record in file order. False
    // (an empty table without columns) when the file cannot be read or names
    // no column.
    bool Reload();

    int GetRecordCount() const { return static_cast<int>(FRecords.size()); }
    int GetCursor() const { return FCursor; }
    // Bounded: past the last record gives the last, a negative result 0.
    void SetCursor(int index);
    void First() { SetCursor(0); }
    void Next() { SetCursor(FCursor + 1); }
    void Last() { SetCursor(GetRecordCount() - 1); }

    // The current record's value of the column; "" without a current record
    // or for a column the table lacks.
    std::string GetValue(const std::string& column) const;
    // Exact, case-sensitive; -1 when absent.
    int ColumnIndex(const std::string& column) const;

    // Writes one value per column (column order) into the section named by the
    // "ID" value, reloads and makes the last record current. Writes nothing
    // and answers false without an "ID" column, with fewer values than
    // columns, with an ID that is empty, "0" or holds "[", "]", CR or LF, or
    // when the file cannot be read or replaced (the reason is logged).
    bool WriteRecord(const TRecord& values);
    // Erases the section of the current record's first value, reloads and
    // bounds the cursor. False without a current record or on failure.
    bool DeleteCurrent();
    // Erases the current record and writes `values` as a record again, as one
    // replacement of the file: the record comes back at the end of the file.
    bool ReplaceCurrent(const TRecord& values);

    void ClearConditions();
    void AddCondition(const std::string& column, const std::string& op, const std::string& value);
    // Reloads, then drops every record that fails a condition.
    bool ApplyConditions();

    void ClearRecords();
    void FreeRecord(int index);
    bool DropIfNotMatching(int index);
    bool MatchCondition(int record, int condition) const;

    const std::string& GetFilePath() const { return FFilePath; }
    const std::vector<std::string>& GetColumns() const { return FColumns; }
    // The reason of the last failed write ("" after a successful one).
    const std::string& LastError() const { return FLastError; }
    // Where failed writes are reported; not owned, may be null.
    void SetLog(TdpLogFile* log) { FLog = log; }

    // Whether a text can name a record: not empty, not "0", no "[", "]", CR or
    // LF, no blanks around it.
    static bool IsValidId(const std::string& id);
    // Whether a STUDY_DATE_TIME value holds a date ("dd/mm/yyyy"), not
    // nothing or a time alone. Records without one pass the date bounds.
    static bool HasDate(const std::string& dateTime);
    // A "dd/mm/yyyy ..." text rearranged by character position as
    // "yyyy/mm/dd" (missing characters give shorter parts: "" gives "//").
    static std::string YearFirst(const std::string& date);

private:
    // Columns and records from a parsed file, as Reload reads them.
    bool LoadFrom(const platform::IniFile& ini);
    bool ValuesWritable(const TRecord& values);
    bool Commit(const std::string& eraseId, const TRecord* values);
    bool Fail(const std::string& reason);

    std::string FFilePath;
    std::vector<std::unique_ptr<TRecord>> FRecords;
    std::vector<std::string> FColumns;
    std::vector<std::string> FConditionValues;
    std::vector<std::string> FConditionColumns;
    std::vector<std::string> FConditionOperators;
    int FCursor = -1;
    std::string FLastError;
    TdpLogFile* FLog = nullptr;
    std::size_t FMaxSize = kMaxTableSize;
};
