// The program's file types as the freedesktop desktop sees them: a MIME
// type per picture extension, the shared-mime-info package that defines the
// types nobody else defines, the desktop entry that opens them, the
// thumbnailer entry that previews them, and the defaults in mimeapps.list.
//
// Plain C++ without Qt: the build makes the installed copies of these files
// with the same functions the viewer uses when the user registers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno {

// How the MIME package's glob claims the extension of an own type.
enum class TGlobClaim {
  Normal,  // the default weight: files of this extension are this type
  Low,     // a low weight: any other type with the same glob wins
  None,    // no glob: the extension is common among files that are no
           // pictures; only the signature (Magic) names such a picture
};

struct TFileType {
  std::string Extension;  // upper case, as the registration list shows it
  std::string MimeType;   // the type files of this extension have
  bool Own = false;       // true when the program's package defines the type
  TGlobClaim Glob = TGlobClaim::Normal;  // own types only
  // A signature at a fixed offset that tells this format's files from
  // others (own types only; empty for none).
  size_t MagicOffset = 0;
  std::string_view Magic;
};

// The type of one extension. Extensions the shared MIME database names a
// picture type keep that type. Every other extension gets the program's own
// type image/x-lumeno-<ext>; where the extension also belongs to files that
// are no pictures (C headers, HTML, RPM packages, game ROMs, camera raw,
// disk images, DOS drivers, screen savers), its glob is weak or absent so
// that those files keep their own types: on this desktop the handler
// belongs to the type, so a claimed extension would take every file of it.
TFileType FileTypeOf(std::string_view extension);

// The types of a list of extensions, in list order, each extension once.
std::vector<TFileType> FileTypesOf(const std::vector<std::string>& extensions);

// The distinct MIME types of a list of file types, in order.
std::vector<std::string> MimeTypesOf(const std::vector<TFileType>& types);

// The shared-mime-info package: one <mime-type> per own type, with glob
// patterns in lower and upper case at the type's weight, and its magic.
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

// existing with desktopId added to the end of each type's list under
// [Added Associations] (the programs "Open with" offers, most preferred
// first), the programs already listed kept in their order. A type not listed
// yet starts with its present handler (present(type), empty for none), so
// that desktops which take the first added association as the default keep
// it. Defaults are not touched.
std::string MergeAddedAssociations(const std::string& existing,
                                   const std::vector<std::string>& mimeTypes,
                                   const std::string& desktopId,
                                   const std::function<std::string(const std::string&)>& present);

// The types the program is made the default for when it registers types:
// its own types, and the others only where no installed program handles
// them (handled(type) is true). A type that has a handler keeps it; the
// program is only added to its associations.
std::vector<std::string> TypesToMakeDefault(
    const std::vector<TFileType>& types, const std::function<bool(const std::string&)>& handled);

// The items the registration list leaves unchecked at first: the common
// formats and screen savers keep their present handlers.
bool RegisteredByDefault(std::string_view extension);

inline constexpr const char* DesktopId = "lumeno.desktop";
inline constexpr const char* MimePackageName = "lumeno.xml";

}  // namespace lumeno
