/*
 * Turns a list of picture extensions into the texts that tie them to this program on a freedesktop
 * system. FileTypeOf settles one extension, from a fixed table or by building a type name, and
 * FileTypesOf and MimeTypesOf extend that to lists. Their results feed the functions that write
 * the MIME package, the desktop entry, the thumbnailer entry and the default applications. The
 * functions work on strings in memory and share no changing state, so the order of calls follows
 * only from what each one takes as input.
 */
#include "app/FileTypes.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace lumeno {

namespace {

struct TKnownType {
  // Must be in upper case, because FileTypeOf compares it with upper-case text and a lower-case
  // entry would never match.
  std::string_view Extension;
  std::string_view MimeType;  // empty: owned by something that is no picture
};

// Extensions the shared MIME database (freedesktop.org.xml) already names.
// Picture types are used as they are; the others are not ours to take.
constexpr TKnownType KnownTypes[] = {
    {"BMP", "image/bmp"},
    {"DDS", "image/x-dds"},
    {"FITS", "application/fits"},  // astronomical pictures
    {"FTS", "application/fits"},
    {"GBR", "image/x-gimp-gbr"},
    {"GIF", "image/gif"},
    {"GIH", "image/x-gimp-gih"},
    {"ICB", "image/x-tga"},
    {"IFF", "image/x-ilbm"},
    {"ILBM", "image/x-ilbm"},
    {"JPE", "image/jpeg"},
    {"JPEG", "image/jpeg"},
    {"JPG", "image/jpeg"},
    {"LBM", "image/x-ilbm"},
    {"PAT", "image/x-gimp-pat"},
    {"PBM", "image/x-portable-bitmap"},
    {"PCD", "image/x-photo-cd"},
    {"PCX", "image/vnd.zbrush.pcx"},
    {"PGM", "image/x-portable-graymap"},
    {"PNG", "image/png"},
    {"PNM", "image/x-portable-anymap"},
    {"PPM", "image/x-portable-pixmap"},
    {"PSD", "image/vnd.adobe.photoshop"},
    {"RAW", "image/x-panasonic-rw"},
    {"RGB", "image/x-rgb"},
    {"RP", "image/vnd.rn-realpix"},
    {"SGI", "image/x-sgi"},
    {"TGA", "image/x-tga"},
    {"TIF", "image/tiff"},
    {"TIFF", "image/tiff"},
    {"TPIC", "image/x-tga"},
    {"VDA", "image/x-tga"},
    {"VST", "image/x-tga"},
    {"XBM", "image/x-xbitmap"},
    {"XWD", "image/x-xwindowdump"},
    // Not pictures to the rest of the desktop.
    {"CSV", ""},   // text/csv
    {"GB", ""},    // Game Boy ROM
    {"GED", ""},   // GEDCOM
    {"GG", ""},    // Game Gear ROM
    {"GP", ""},    // gnuplot
    {"H", ""},     // C header
    {"HTM", ""},   // HTML
    {"HTML", ""},
    {"KFX", ""},   // e-book
    {"MGP", ""},   // MagicPoint
    {"PCL", ""},   // printer language
    {"PDB", ""},   // Palm database
    {"PLA", ""},   // playlist
    {"RPM", ""},   // package
    {"SXG", ""},   // office document
    {"WRL", ""},   // VRML world
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters where char is signed: a byte above 127 would be negative there, and tolower
  // is not defined for such values.
  for (char& c : out) c = char(std::tolower((unsigned char)c));
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper((unsigned char)c));
  return out;
}

// Escapes in one pass over the input, so the ampersand of an entity just written is not escaped
// again. Multi-byte UTF-8 characters pass unchanged, since none of their bytes equals an ASCII
// character.
std::string XmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// A string value of a desktop entry: backslash and control characters escaped.
std::string EntryValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The last type gets its semicolon too, as in "image/gif;image/png;". An empty list gives an empty
// text.
std::string TypeList(const std::vector<std::string>& mimeTypes) {
  std::string out;
  for (const std::string& t : mimeTypes) out += t + ";";
  return out;
}

}  // namespace

TFileType FileTypeOf(std::string_view extension) {
  TFileType type;
  type.Extension = Upper(extension);
  // The first match ends the search, with Own left false. "gif" gives image/gif, while "h" matches
  // "H" and comes back with an empty type, which FileTypesOf takes as the sign to drop it.
  for (const TKnownType& known : KnownTypes) {
    if (known.Extension == type.Extension) {
      type.MimeType = std::string(known.MimeType);
      return type;
    }
  }
  // "Koa" has no table entry, for example, so it gets the extension KOA, the type
  // image/x-lumeno-koa and Own set.
  type.MimeType = "image/x-lumeno-" + Lower(type.Extension);
  type.Own = true;
  return type;
}

std::vector<TFileType> FileTypesOf(const std::vector<std::string>& extensions) {
  std::vector<TFileType> out;
  for (const std::string& ext : extensions) {
    TFileType type = FileTypeOf(ext);
    if (type.MimeType.empty()) continue;
    // Compared after upper-casing, so "png" and "PNG" count as one and the first keeps its place.
    // JPG and JPEG both stay although they share image/jpeg; MimeTypesOf is what folds equal
    // types.
    if (std::any_of(out.begin(), out.end(),
                    [&](const TFileType& t) { return t.Extension == type.Extension; }))
      continue;
    out.push_back(std::move(type));
  }
  return out;
}

std::vector<std::string> MimeTypesOf(const std::vector<TFileType>& types) {
  std::vector<std::string> out;
  for (const TFileType& t : types)
    if (std::find(out.begin(), out.end(), t.MimeType) == out.end()) out.push_back(t.MimeType);
  return out;
}

std::string MimePackageXml(const std::vector<TFileType>& types) {
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const TFileType& t : types) {
    if (!t.Own) continue;
    const std::string lower = Lower(t.Extension);
    xml << "  <mime-type type=\"" << XmlEscape(t.MimeType) << "\">\n"
        << "    <comment>" << XmlEscape(t.Extension) << " picture</comment>\n"
        << "    <generic-icon name=\"image-x-generic\"/>\n"
        << "    <glob pattern=\"*." << XmlEscape(lower) << "\"/>\n";
    // An extension made of digits alone is the same in both cases and would otherwise have its
    // pattern written twice.
    if (t.Extension != lower)
      xml << "    <glob pattern=\"*." << XmlEscape(t.Extension) << "\"/>\n";
    xml << "  </mime-type>\n";
  }
  xml << "</mime-info>\n";
  return xml.str();
}

std::string QuoteExecArgument(std::string_view program) {
  // Characters that make an Exec argument need quotes. A path without any
  // stays bare: some readers of Exec lines (xdg-mime among them) take the
  // first word as it stands and would look for a program named with quotes.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty program is quoted as well, so that it still stands as an argument instead of
  // vanishing from the line.
  const bool quote =
      program.empty() || program.find_first_of(reserved) != std::string_view::npos;
  std::string arg = quote ? "\"" : "";
  for (char c : program) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
    // Needed with and without quotes, because a single % starts a field code such as %f. It does
    // not call for quotes by itself: 50%off becomes 50%%off.
    if (c == '%') arg += '%';  // a literal percent sign is doubled
    arg += c;
  }
  if (quote) arg += '"';
  // The two layers of escaping add up. For /opt/a $b the loop gives "/opt/a \$b", and this call
  // doubles the backslash, so the entry holds "/opt/a \\$b". A reader undoes the layers in the
  // opposite order.
  return EntryValue(arg);
}

std::string DesktopEntryText(const std::string& execProgram, const std::string& tryExec,
                             const std::vector<std::string>& mimeTypes) {
  std::ostringstream out;
  out << "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Lumeno Desktop\n"
         "GenericName=Picture Viewer\n"
         "Comment=View and convert pictures of home computers and many other formats\n"
         "Icon=lumeno\n";
  // tryExec is escaped here as a plain string value, while execProgram goes in as it stands:
  // escaping it again would double the backslashes QuoteExecArgument has already written.
  if (!tryExec.empty()) out << "TryExec=" << EntryValue(tryExec) << "\n";
  out << "Exec=" << execProgram << " %f\n"
      << "Terminal=false\n"
         "Categories=Graphics;Viewer;2DGraphics;RasterGraphics;\n"
         "Keywords=picture;image;viewer;converter;C64;Atari;Amiga;MSX;\n"
      << "MimeType=" << TypeList(mimeTypes) << "\n";
  return out.str();
}

std::string ThumbnailerText(const std::string& cli, const std::vector<std::string>& mimeTypes) {
  std::ostringstream out;
  // The program that reads the entry replaces %s with the wanted size, %i with the path of the
  // picture and %o with the file to write.
  out << "[Thumbnailer Entry]\n"
      << "TryExec=" << cli << "\n"
      << "Exec=" << cli << " thumbnail -s %s %i %o\n"
      << "MimeType=" << TypeList(mimeTypes) << "\n";
  return out.str();
}

std::string MergeDefaultApplications(const std::string& existing,
                                     const std::vector<std::string>& mimeTypes,
                                     const std::string& desktopId) {
  const std::string section = "[Default Applications]";
  std::vector<std::string> lines;
  {
    std::istringstream in(existing);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // Also strips a carriage return, so that lines of a text with CRLF ends still match.
  auto trimmed = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
  };
  // Where the section starts and ends (the next section header or the end).
  size_t begin = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (trimmed(lines[i]) == section) { begin = i; break; }
  if (begin == lines.size()) {
    if (!lines.empty() && !trimmed(lines.back()).empty()) lines.push_back("");
    lines.push_back(section);
  }
  size_t end = begin + 1;
  while (end < lines.size() && trimmed(lines[end]).rfind('[', 0) != 0) ++end;

  // Missing entries are gathered apart, since inserting them inside the loop would shift the lines
  // that end refers to.
  std::vector<std::string> added;
  for (const std::string& type : mimeTypes) {
    const std::string entry = type + "=" + desktopId + ";";
    bool replaced = false;
    for (size_t i = begin + 1; i < end; ++i) {
      const std::string line = trimmed(lines[i]);
      const size_t eq = line.find('=');
      // The key is trimmed as well, so "image/png = other.desktop" matches image/png. The whole
      // line is replaced, with any further programs it named, and the search goes on so that a
      // type listed twice has both lines rewritten.
      if (eq != std::string::npos && trimmed(line.substr(0, eq)) == type) {
        lines[i] = entry;
        replaced = true;
      }
    }
    if (!replaced) added.push_back(entry);
  }
  // New defaults go after the section's last non-empty line.
  size_t at = end;
  while (at > begin + 1 && trimmed(lines[at - 1]).empty()) --at;
  lines.insert(lines.begin() + ptrdiff_t(at), added.begin(), added.end());

  std::string out;
  // getline has taken the line ends off, so each line gets one back; a last line that had none
  // ends with one afterwards.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

bool RegisteredByDefault(std::string_view extension) {
  // Compared exactly, so the extension must be in upper case, as TFileType holds it: "PNG" gives
  // false but "png" gives true.
  for (std::string_view common : {"BMP", "JPG", "JPEG", "GIF", "PNG", "SCR"})
    if (extension == common) return false;
  return true;
}

}  // namespace lumeno
