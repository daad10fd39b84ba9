// The program's file types as the freedesktop desktop sees them: a MIME
// type per picture extension, the shared-mime-info package that defines the
// types nobody else defines, the desktop entry that opens them, the
// thumbnailer entry that previews them, and the defaults in mimeapps.list.
//
// Plain C++ without Qt: the build makes the installed copies of these files
// with the same functions the viewer uses when the user registers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeno {

struct TFileType {
  std::string Extension;  // upper case, as the registration list shows it
  std::string MimeType;   // empty: the extension is left to its present owner
  bool Own = false;       // true when the program's package defines the type
};

// The type of one extension. Extensions the shared MIME database already
// knows keep its established type; a picture type of the database is taken
// as it is. Extensions the database gives to something that is not a
// picture (C headers, HTML, RPM packages, game ROMs, ...) are left alone:
// on this desktop the handler belongs to the type, so taking the type would
// take every file of it. Any other extension gets image/x-lumeno-<ext>.
TFileType FileTypeOf(std::string_view extension);

// The types of a list of extensions, in list order, each extension once and
// without the ones left alone.
std::vector<TFileType> FileTypesOf(const std::vector<std::string>& extensions);

// The distinct MIME types of a list of file types, in order.
std::vector<std::string> MimeTypesOf(const std::vector<TFileType>& types);

// The shared-mime-info package: one <mime-type> per own type, with glob
// patterns in lower and upper case.
std::string MimePackageXml(const std::vector<TFileType>& types);

// program as one argument of an Exec line: in double quotes when it holds a
// character the desktop entry format reserves (a space, a quote, $, ...),
// with ", `, $ and \ escaped inside them; % doubled; and then escaped once
// more as a string value (backslashes, control characters).
std::string QuoteExecArgument(std::string_view program);

// The desktop entry that opens one file with program (already quoted for an
// Exec line, or a bare program name found on the PATH).
std::string DesktopEntryText(const std::string& execProgram, const std::string& tryExec,
                             const std::vector<std::string>& mimeTypes);

// The thumbnailer entry: cli is the command-line program (name or quoted
// path).
std::string ThumbnailerText(const std::string& cli, const std::vector<std::string>& mimeTypes);

// existing (the text of a mimeapps.list, possibly empty) with every type of
// mimeTypes given to desktopId under [Default Applications]. Other lines,
// other sections and other types' defaults stay as they are.
std::string MergeDefaultApplications(const std::string& existing,
                                     const std::vector<std::string>& mimeTypes,
                                     const std::string& desktopId);

// The items the registration list leaves unchecked at first: the common
// formats and screen savers keep their present handlers.
bool RegisteredByDefault(std::string_view extension);

inline constexpr const char* DesktopId = "lumeno.desktop";
inline constexpr const char* MimePackageName = "lumeno.xml";

}  // namespace lumeno
