// A language file written for a test run that gives every key a text of its
// own ("[[key]]", Hebrew letters before every second one), read into a
// language table; the file goes with the object.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/XmlChildTextReader.h"
#include "records/runtime/TvsLanguages.h"

class PseudoLanguageTable {
public:
    template <class Keys>
    PseudoLanguageTable(const std::string& name, const Keys& keys)
        : FFolder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(FFolder / "Languages");
        std::ofstream out(FFolder / "Languages" / "Pseudo.xml");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n";
        int i = 0;
        for (const char* key : keys)
            out << "  <" << key << ">" << (i++ % 2 ? "\xD7\xA9\xD7\x9C " : "") << "[[" << key << "]]</" << key << ">\n";
        out << "</strings>\n";
        out.close();
        FReader = platform::CreateXmlChildTextReader();
        FLanguages = std::make_unique<TvsLanguages>("Pseudo", *FReader, FFolder.string());
        EXPECT_FALSE(FLanguages->Failed());
    }
    ~PseudoLanguageTable()
    {
        FLanguages.reset();
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    PseudoLanguageTable(const PseudoLanguageTable&) = delete;
    PseudoLanguageTable& operator=(const PseudoLanguageTable&) = delete;

    const TvsLanguages* Get() const { return FLanguages.get(); }

private:
    std::filesystem::path FFolder;
    std::unique_ptr<platform::XmlChildTextReader> FReader;
    std::unique_ptr<TvsLanguages> FLanguages;
};
