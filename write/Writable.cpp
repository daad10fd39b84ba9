#include "write/Writable.h"

#include "write/SaveTable.h"

namespace lumeno {

namespace {

// The formats of the standard encoders.
void AddStandardFormats(std::vector<WritableFormat>& list) {
  list.push_back({"BMP", "Windows bitmap"});
  list.push_back({"JPG", "JPEG"});
  list.push_back({"JPEG", "JPEG"});
  list.push_back({"PNG", "PNG"});
  list.push_back({"GIF", "GIF"});
}

// Every key of the save table whose writer is built.
void AddSaveTableFormats(std::vector<WritableFormat>& list) {
  for (const SaveRow& row : SaveTable())
    if (row.Writer) list.push_back({row.Key, row.Description});
}

}  // namespace

std::vector<WritableFormat> WritableFormats() {
  std::vector<WritableFormat> list;
  AddStandardFormats(list);
  AddSaveTableFormats(list);
  return list;
}

}  // namespace lumeno
