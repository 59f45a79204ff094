// A local database built by the localdb harness from sample series: an MR
// volume (three slices), a CT image and a multi-frame image, each imported as
// its own series folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SourcesTestFolder.h"

#include "support/PydicomValues.h"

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

// Names in ISO 2022 code extensions that begin with an escape: those of the
// Korean and the Japanese character-set samples, whose files have no pixel
// data (so they are put on copies of images).
inline constexpr const char* kKoreanName = "\x1B$)C\xB1\xE8\xC8\xF1\xC1\xDF\x1B(B";
inline constexpr const char* kKoreanCharset = "\\ISO 2022 IR 149";
inline constexpr const char* kJapaneseName = "\x1B$B$d$^$@\x1B(B^\x1B$B$?$m$&\x1B(B";
inline constexpr const char* kJapaneseCharset = "\\ISO 2022 IR 87";

// Makes `target` a copy of the sample file `sample` (a name in the sample
// folder) as a study of another patient: new study, series and instance
// UIDs, the Patient ID, the Patient's Name as the bytes given, the birth date
// and, when not empty, the Specific Character Set. "" on success, else
// dcmodify's output.
std::string PatientCopy(const std::filesystem::path& target, const std::string& sample, const std::string& id,
                        const std::string& nameBytes, const std::string& birthDate,
                        const std::string& characterSet = std::string());

using testsupport::PydicomValues;

}  // namespace sourcestest
