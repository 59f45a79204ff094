#pragma once
// Trimming of DICOM text values: surrounding spaces and the NUL padding of UIDs.

#include <string_view>

inline std::string_view TrimSpaces(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}
