// The last error text of a value: one pointer, null while there is no error.
// Errors are rare, so a text is copied onto the heap when it is set, and every
// element pays only for the pointer.
#pragma once

#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

namespace QVN_dicom {

// Owns its text. Null also stands for the empty text, so assigning "" or a null pointer is the
// same as clear(). Running out of memory is not thrown: the text is then simply empty.
class TanErrorText {
 public:
  TanErrorText() = default;
  TanErrorText(const TanErrorText& other) { Assign(other.view()); }
  TanErrorText& operator=(const TanErrorText& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  ~TanErrorText() { delete[] FText; }

  TanErrorText& operator=(const char* text) {
    Assign(text ? std::string_view(text) : std::string_view());
    return *this;
  }
  TanErrorText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  TanErrorText& operator=(const std::string& text) {
    Assign(text);
    return *this;
  }

  void clear() { Assign({}); }
  bool empty() const { return !FText; }
  // Gives "" instead of null, so the result can be printed or concatenated unchecked. The pointer
  // lasts until the next assignment or the destructor.
  const char* c_str() const { return FText ? FText : ""; }
  // The length is found from the terminator, so a text with an embedded zero byte reads back only
  // up to that byte.
  std::string_view view() const { return c_str(); }
  std::string str() const { return c_str(); }
  operator std::string() const { return str(); }

  friend bool operator==(const TanErrorText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const TanErrorText& a, const char* b) { return a.view() == std::string_view(b ? b : ""); }
  friend std::string operator+(const std::string& a, const TanErrorText& b) { return a + b.c_str(); }
  friend std::string operator+(const char* a, const TanErrorText& b) { return std::string(a) + b.c_str(); }
  friend std::string operator+(const TanErrorText& a, const std::string& b) { return a.c_str() + b; }
  friend std::string operator+(const TanErrorText& a, const char* b) { return std::string(a.c_str()) + b; }
  friend std::ostream& operator<<(std::ostream& out, const TanErrorText& t) { return out << t.c_str(); }

 private:
  // The copy is made before the old text is freed, so the argument may be a view into the current
  // text. The source need not be terminated; the extra byte holds the terminator.
  void Assign(std::string_view text) {
    char* copy = nullptr;
    if (!text.empty()) {
      copy = new (std::nothrow) char[text.size() + 1];
      if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
      }
    }
    delete[] FText;
    FText = copy;
  }

  char* FText = nullptr;
};

}  // namespace QVN_dicom
