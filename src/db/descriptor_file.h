// A database file that SQLite writes through a descriptor the program holds, never through a name. SQLite
// reopens every file it is given by its name (following links on the way), so a file made privately and then
// named to SQLite is only as safe as every folder on its path: whatever another account put at that name
// would be written instead. Through this, the writes, syncs and size reads of a VACUUM INTO land in the one
// file the descriptor holds, wherever its name is meanwhile.
#pragma once

#include <string>

namespace varno::db {

class DescriptorFile {
 public:
  // `fd` open for reading and writing, kept open by the caller for the object's life. The file's journal,
  // which only a failed write of this process would read, is kept in memory.
  explicit DescriptorFile(int fd);
  ~DescriptorFile();
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  // The name to give SQLite (a URI naming the file system of this layer): meaningful to nothing else.
  const std::string& uri() const { return uri_; }

 private:
  std::string uri_;
};

}  // namespace varno::db
