// A local database built by the localdb harness from sample series: an MR
// volume (three slices), a CT image and a multi-frame image, each imported as
// its own series folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SourcesTestFolder.h"

namespace sourcestest {

struct SampleSeries {
    const char* tag;
    std::vector<const char*> files;  // names in the sample folder
};

// The three sample series.
const std::vector<SampleSeries>& SampleSeriesList();

// Copies the sample series into folders under `work` and imports them into
// `work`/db with the harness; "" on success, else the harness output.
std::string ImportSamples(const std::filesystem::path& work, const std::vector<SampleSeries>& series);

// Runs the harness with arguments (already quoted); output and exit status.
std::string RunLocalDb(const std::string& arguments, int* status = nullptr);

// The record sections of a table as configparser reads them, by ID.
std::map<std::string, std::map<std::string, std::string>> TableRecords(const std::string& table);

// pydicom's values of one file: keyword -> value text ("" when absent).
std::map<std::string, std::string> PydicomValues(const std::string& file, const std::vector<std::string>& keywords);

}  // namespace sourcestest
