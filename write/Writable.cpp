#include "write/Writable.h"

#include "write/SaveTable.h"

namespace lumeno {

namespace {

// The formats of the standard encoders.
void AddStandardFormats(std::vector<WritableFormat>&) {}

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
