// Copies out of a file mapping that give the mapping's pages back as they go.
//
// A whole-file read copies each value out of the mapped file; without help the
// process then holds a large value twice (the mapped pages and the copy). While
// a MappingRelease watches a mapping on a thread, CopyFromMapping on that thread
// copies large ranges from inside it in slices and drops each slice's source
// pages from the process behind the copy (they are read again from the file
// if anything looks at them later). Copies from anywhere else are plain copies.
#pragma once

#include <cstddef>

namespace platform {

class MappedFile;

class MappingRelease {
 public:
  MappingRelease() = default;
  ~MappingRelease();
  MappingRelease(const MappingRelease&) = delete;
  MappingRelease& operator=(const MappingRelease&) = delete;

  // Watches the file's bytes on this thread until destruction; a file read
  // into memory rather than mapped is not watched.
  void Watch(const MappedFile& file);

 private:
  const unsigned char* FBegin = nullptr;
  const unsigned char* FEnd = nullptr;
  MappingRelease* FOuter = nullptr;
  bool FActive = false;
};

// memcpy, which drops the source pages of large copies out of a watched mapping.
void CopyFromMapping(void* destination, const void* source, std::size_t count);

}  // namespace platform
