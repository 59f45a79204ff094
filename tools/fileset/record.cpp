// fileset record FILE...: fills a per-image record from each file and prints
// the file name, FValid and every field.
#include <cstdio>

#include "FilesetCommand.h"
#include "RecordPrinter.h"
#include "records/images/TanImageDicomFileInfo.h"

namespace {

int Run(int argc, char** argv)
{
    if (argc < 2) return 2;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        TanImageDicomFileInfo info(argv[i]);
        std::printf("%s\nFValid\t%d\n", argv[i], info.FValid);
        PrintRecord(stdout, *info.FInfo);
        if (!info.FValid) {
            std::fprintf(stderr, "%s: %s\n", argv[i], info.FError.c_str());
            status = 1;
        }
    }
    return status;
}

const FilesetCommand command("record", "record FILE...", Run);

}  // namespace
