#pragma once
// Prints a per-image record as "Field<TAB>value" lines in field order: reals
// locale-free with round-trip precision, arrays and frame tables as
// space-separated lists, "-" for absent frame tables.

#include <cstdio>

class TabDICOMFileInfo;

void PrintRecord(std::FILE* out, const TabDICOMFileInfo& record);
