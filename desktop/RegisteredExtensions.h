// The extensions the program offers to register as the handler of picture
// files, in the order of the registration list. The open dialog's "All
// supported images" filter is built from the same list.
#pragma once

#include <span>
#include <string_view>

namespace lumeno {

// Every extension of the read table, upper case without dots, sorted as the
// registration list shows them. BW and CUT stand twice: each copy is an item
// of its own.
std::span<const std::string_view> RegisteredExtensions();

}  // namespace lumeno
