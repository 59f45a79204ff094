// fileset statinfo FILE.dat: prints every record of an image-record file, the
// line before record i being "FILE.dat#i".
#include <cstdio>

#include "FilesetCommand.h"
#include "RecordPrinter.h"
#include "platform/MappedFile.h"
#include "records/images/TabDICOMFileWriteRead.h"

namespace {

int Run(int argc, char** argv)
{
    if (argc != 2) return 2;
    platform::MappedFile file;
    if (!file.Open(argv[1])) {
        std::fprintf(stderr, "%s: %s\n", argv[1], file.ErrorText().c_str());
        return 1;
    }
    TabDICOMFileWriteRead reader;
    reader.AttachMemory(file.Data(), file.Size());
    std::size_t used = 0;
    int index = 0;
    while (auto record = reader.ReadRecord()) {
        std::printf("%s#%d\n", argv[1], index++);
        PrintRecord(stdout, *record);
        used += TabDICOMFileWriteRead::Encode(*record).size();
    }
    if (used != file.Size()) {
        std::fprintf(stderr, "%s: %llu bytes after the last whole record\n", argv[1],
                     static_cast<unsigned long long>(file.Size() - used));
        return 1;
    }
    return 0;
}

const FilesetCommand command("statinfo", "statinfo FILE.dat", Run);

}  // namespace
