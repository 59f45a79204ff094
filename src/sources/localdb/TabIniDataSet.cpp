/*
 * Serves a table kept as an INI file: the keys of section "0" name the columns, and every other
 * section is a record. Open stores the path that all later loads and saves use, and LoadFrom fills
 * the columns and records in memory. Writes go through Commit, which edits a fresh load of the
 * file, saves it and then refills memory from it. Filtering also starts with a reload and then
 * drops records from memory only. A cursor marks the record that reads, replacements and deletions
 * act on.
 */
#include "sources/localdb/TabIniDataSet.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/AnsiCodePage.h"
#include "platform/AtomicFileWriter.h"
#include "platform/IniFile.h"
#include "records/runtime/TdpLogFile.h"

namespace {

// Lowers ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// Must fold letters just as Folded does, or the quick column check and the map lookup in LoadFrom
// would disagree. It compares in place, without building strings.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Looks for a slash in the first word: "05/03/2024 12:30:00" has a date, "12:30:00" and a blank
// text have none.
bool TabIniDataSet::HasDate(const std::string& dateTime)
{
    // "dd/mm/yyyy hh:nn:ss", or the time alone when the date was missing.
    const std::size_t word = dateTime.find_first_not_of(' ');
    if (word == std::string::npos) return false;
    const std::size_t end = dateTime.find(' ', word);
    return dateTime.substr(word, end == std::string::npos ? std::string::npos : end - word).find('/') !=
           std::string::npos;
}

// Makes dates sortable as text: "05/03/2024 12:30:00" becomes "2024/03/05", with the time dropped.
// A part beyond the end of a short text is empty, so "" gives "//".
std::string TabIniDataSet::YearFirst(const std::string& date)
{
    auto part = [&](std::size_t from, std::size_t count) {
        return from < date.size() ? date.substr(from, count) : std::string();
    };
    return part(6, 4) + "/" + part(3, 2) + "/" + part(0, 2);
}

TabIniDataSet::TabIniDataSet() = default;

TabIniDataSet::~TabIniDataSet() = default;

bool TabIniDataSet::Open(const std::string& path)
{
    // Kept even if the load fails, so that a later Reload can try the same file again.
    FFilePath = path;
    // A program killed while it replaced the table left its temporary copy,
    // as large as the table, behind for good.
    for (const std::string& stale : platform::AtomicFileWriter::RemoveAbandoned(path))
        if (FLog) FLog->Write("TabIniDataSet", 1, "removed \"" + stale + "\", left by an unfinished write");
    return Reload();
}

bool TabIniDataSet::Reload()
{
    std::optional<platform::IniFile> ini = platform::IniFile::Load(FFilePath, nullptr, FMaxSize);
    if (!ini) {
        // A file that can't be loaded leaves an empty table rather than the data of an earlier
        // load.
        FColumns.clear();
        ClearRecords();
        return false;
    }
    return LoadFrom(*ini);
}

bool TabIniDataSet::LoadFrom(const platform::IniFile& file)
{
    const platform::IniFile* ini = &file;
    FColumns.clear();
    ClearRecords();
    FColumns = ini->SectionKeys("0");
    if (FColumns.empty()) return false;
    std::unordered_map<std::string, std::size_t> columnOf;
    // emplace keeps the first entry, so of two columns that differ only in ASCII case the earlier
    // one gets the values.
    for (std::size_t i = 0; i < FColumns.size(); ++i) columnOf.emplace(Folded(FColumns[i]), i);
    std::vector<bool> filled;
    ini->VisitSections([&](std::string_view name, const std::vector<platform::IniFile::EntryView>& entries) {
        if (name == "0") return;
        auto record = std::make_unique<TRecord>(FColumns.size());
        filled.assign(FColumns.size(), false);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            // Keys mostly stand in column order: try that column first.
            std::size_t column = e;
            // With columns ID, NAME, DATE and a record lacking NAME, entry 1 is DATE; it does not
            // match column 1, and the map sends it to column 2. Keys that name no column are
            // skipped.
            if (column >= FColumns.size() || !SameName(entries[e].key, FColumns[column])) {
                auto found = columnOf.find(Folded(std::string(entries[e].key)));
                if (found == columnOf.end()) continue;
                column = found->second;
            }
            if (filled[column]) continue;  // the first key of a name counts
            filled[column] = true;
            (*record)[column].assign(entries[e].value);
        }
        FRecords.push_back(std::move(record));
    });
    if (!FRecords.empty()) FCursor = 0;
    return true;
}

// Clamps the index: with three records 7 becomes 2 and -1 becomes 0. With no records the result is
// still 0, so users of the cursor must check it against the count.
void TabIniDataSet::SetCursor(int index)
{
    FCursor = index;
    if (FCursor > GetRecordCount() - 1) FCursor = GetRecordCount() - 1;
    if (FCursor < 0) FCursor = 0;
}

// An empty result can mean an empty value, an unknown column or no current record; callers can't
// tell these apart.
std::string TabIniDataSet::GetValue(const std::string& column) const
{
    if (FCursor < 0 || FCursor >= GetRecordCount() || !FRecords[std::size_t(FCursor)]) return {};
    const int index = ColumnIndex(column);
    if (index < 0) return {};
    return (*FRecords[std::size_t(FCursor)])[std::size_t(index)];
}

// Matches the exact case, unlike the keys of records, which LoadFrom matches without regard to
// ASCII case.
int TabIniDataSet::ColumnIndex(const std::string& column) const
{
    auto found = std::find(FColumns.begin(), FColumns.end(), column);
    return found == FColumns.end() ? -1 : static_cast<int>(found - FColumns.begin());
}

// An ID becomes a section name, so brackets and line breaks are refused, and so is "0", the
// section of the columns. Blanks are refused only at the ends: "A 1" passes, " A1" does not.
bool TabIniDataSet::IsValidId(const std::string& id)
{
    if (id.empty() || id == "0") return false;
    if (id.find_first_of("[]\r\n") != std::string::npos) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    return !blank(id.front()) && !blank(id.back());
}

// Returns false in every case so that callers can report and leave in one statement.
bool TabIniDataSet::Fail(const std::string& reason)
{
    FLastError = reason;
    if (FLog) FLog->Write("TabIniDataSet", 1, reason);
    return false;
}

// Runs before the file is touched. The size check must precede the ID check, which indexes the
// values; values beyond the last column are ignored.
bool TabIniDataSet::ValuesWritable(const TRecord& values)
{
    const int id = ColumnIndex("ID");
    if (id < 0) return Fail("\"" + FFilePath + "\": the table has no ID column; nothing written");
    if (values.size() < FColumns.size())
        return Fail("\"" + FFilePath + "\": " + std::to_string(values.size()) + " values for " +
                    std::to_string(FColumns.size()) + " columns; nothing written");
    if (!IsValidId(values[std::size_t(id)]))
        return Fail("\"" + FFilePath + "\": \"" + values[std::size_t(id)] + "\" cannot name a record; nothing written");
    return true;
}

// Applies an erase and/or a record write to the file as it is now, in one
// replacement.
bool TabIniDataSet::Commit(const std::string& eraseId, const TRecord* values)
{
    // The file as saved is what the next reload would read.
    std::string error;
    // Starts from the file, not from FRecords, because ApplyConditions may have dropped records
    // from memory and saving those alone would lose the rest.
    std::optional<platform::IniFile> ini = platform::IniFile::Load(FFilePath, &error, FMaxSize);
    if (!ini) return Fail(error);
    // Erasing comes before writing, so replacing "A1" by values with the ID "A2" leaves only "A2",
    // and a replacement under the same ID is not erased again.
    if (!eraseId.empty() && !ini->EraseSection(eraseId)) return Fail("cannot erase \"" + eraseId + "\"");
    if (values) {
        const std::string& id = (*values)[std::size_t(ColumnIndex("ID"))];
        for (std::size_t i = 0; i < FColumns.size(); ++i)
            if (!ini->WriteString(id, FColumns[i], (*values)[i]))
                return Fail("\"" + FFilePath + "\": cannot write the key \"" + FColumns[i] + "\"");
    }
    // Until this save succeeds only the local copy has changed, so an earlier return leaves both
    // the file and the records in memory as they were.
    if (!ini->Save(FFilePath, &error)) return Fail(error);
    FLastError.clear();
    // Memory now holds all records of the file again, including those a filter had dropped, until
    // ApplyConditions runs anew.
    LoadFrom(*ini);
    return true;
}

bool TabIniDataSet::WriteRecord(const TRecord& values)
{
    // The check has to come first: Commit uses the index of the ID column without testing it.
    if (!ValuesWritable(values) || !Commit(std::string(), &values)) return false;
    Last();
    return true;
}

bool TabIniDataSet::DeleteCurrent()
{
    if (FCursor < 0 || FCursor >= GetRecordCount() || !FRecords[std::size_t(FCursor)]) return false;
    // A copy, since Commit refills FRecords and a reference into the old record would dangle.
    const std::string id = (*FRecords[std::size_t(FCursor)])[0];
    if (!IsValidId(id)) return Fail("\"" + FFilePath + "\": \"" + id + "\" names no record; nothing erased");
    if (!Commit(id, nullptr)) return false;
    // When the last record is gone, LoadFrom leaves the cursor alone; this brings it to 0.
    SetCursor(FCursor);
    return true;
}

bool TabIniDataSet::ReplaceCurrent(const TRecord& values)
{
    if (FCursor < 0 || FCursor >= GetRecordCount() || !FRecords[std::size_t(FCursor)]) return false;
    const std::string id = (*FRecords[std::size_t(FCursor)])[0];
    if (!IsValidId(id)) return Fail("\"" + FFilePath + "\": \"" + id + "\" names no record; nothing written");
    // Passing the old ID and the new values together makes the replacement one save, so the file
    // never holds a state with the record missing.
    if (!ValuesWritable(values) || !Commit(id, &values)) return false;
    Last();
    return true;
}

void TabIniDataSet::ClearConditions()
{
    FConditionValues.clear();
    FConditionColumns.clear();
    FConditionOperators.clear();
}

// The three lists run in parallel, one index per condition, and must grow and be cleared together.
void TabIniDataSet::AddCondition(const std::string& column, const std::string& op, const std::string& value)
{
    FConditionColumns.push_back(column);
    FConditionOperators.push_back(op);
    FConditionValues.push_back(value);
}

bool TabIniDataSet::ApplyConditions()
{
    // Reloading first brings back what an earlier filter dropped, so conditions never pile up on
    // an already reduced list.
    const bool loaded = Reload();
    // Dropping only empties the slot, which keeps the indexes valid during the loop; the empty
    // slots are removed afterwards.
    for (int i = 0; i < GetRecordCount(); ++i) DropIfNotMatching(i);
    FRecords.erase(std::remove(FRecords.begin(), FRecords.end(), nullptr), FRecords.end());
    return loaded;
}

void TabIniDataSet::ClearRecords() { FRecords.clear(); }

void TabIniDataSet::FreeRecord(int index)
{
    if (index >= 0 && index < GetRecordCount()) FRecords[std::size_t(index)].reset();
}

// The conditions are joined by "and": the first that fails frees the record. True means it was
// dropped.
bool TabIniDataSet::DropIfNotMatching(int index)
{
    if (index < 0 || index >= GetRecordCount() || !FRecords[std::size_t(index)]) return false;
    for (int k = 0; k < static_cast<int>(FConditionColumns.size()); ++k)
        if (!MatchCondition(index, k)) {
            FreeRecord(index);
            return true;
        }
    return false;
}

bool TabIniDataSet::MatchCondition(int record, int condition) const
{
    if (record < 0 || record >= GetRecordCount() || !FRecords[std::size_t(record)]) return false;
    if (condition < 0 || condition >= static_cast<int>(FConditionColumns.size())) return true;
    const std::string& column = FConditionColumns[std::size_t(condition)];
    const int index = ColumnIndex(column);
    // Both sides are upper-cased, so case does not count; a column the table lacks is compared as
    // an empty text.
    std::string value =
        platform::AnsiUpperCase(index < 0 ? std::string() : (*FRecords[std::size_t(record)])[std::size_t(index)]);
    const std::string& op = FConditionOperators[std::size_t(condition)];
    // Only the record's value is turned around, so the condition must give its date as
    // "yyyy/mm/dd". "05/03/2024" then passes ">=" "2024/03/01", as "2024/03/05" sorts after it.
    if (column == "STUDY_DATE_TIME") {
        // A study without a date lies in every range: a bound that dropped
        // it would leave no filter that shows it.
        const bool bound = op == "<=" || op == ">=" || op == "<" || op == ">";
        if (bound && !HasDate(value)) return true;
        value = YearFirst(value);
    }
    const std::string wanted = platform::AnsiUpperCase(FConditionValues[std::size_t(condition)]);
    // std::string compares bytes as unsigned characters, a prefix first.
    if (op == "=") return value == wanted;
    // Order is that of text, not of numbers: "10" comes before "9".
    if (op == "!=") return value != wanted;
    if (op == "<=") return value <= wanted;
    if (op == ">=") return value >= wanted;
    if (op == ">") return value > wanted;
    if (op == "<") return value < wanted;
    if (op == "sub") return value.find(wanted) != std::string::npos;
    // An operator not listed above drops nothing.
    return true;
}
