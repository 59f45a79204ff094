#pragma once
// The patient and study texts a user corrects for selected series before a
// source rewrites them: seven texts, empty at start, by index.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TabEditContainer {
public:
    static constexpr std::int32_t kCount = 7;
    enum Index : std::int32_t {
        kPatientName = 0,
        kPatientId = 1,
        kBirthDate = 2,
        kSex = 3,
        kReferringPhysician = 4,
        kAccessionNumber = 5,
        kStudyDescription = 6,
    };

    std::int32_t GetCount() const { return kCount; }
    // The text of that index; null for any other index.
    std::string* FieldByIndex(std::int32_t index)
    {
        return index >= 0 && index < kCount ? &FTexts[static_cast<std::size_t>(index)] : nullptr;
    }
    const std::string* FieldByIndex(std::int32_t index) const
    {
        return index >= 0 && index < kCount ? &FTexts[static_cast<std::size_t>(index)] : nullptr;
    }
    // A new container holding copies of the seven texts.
    std::unique_ptr<TabEditContainer> Clone() const { return std::make_unique<TabEditContainer>(*this); }

    bool operator==(const TabEditContainer&) const = default;

private:
    std::array<std::string, kCount> FTexts;
};
