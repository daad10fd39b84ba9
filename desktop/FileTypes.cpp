#include "desktop/FileTypes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace lumeno {

namespace {

struct TKnownType {
  std::string_view Extension;
  std::string_view MimeType;
};

// Extensions the shared MIME database (freedesktop.org.xml) names a picture
// type: used as they are.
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
    {"RGB", "image/x-rgb"},
    {"RP", "image/vnd.rn-realpix"},
    {"SGI", "image/x-sgi"},
    // The SYS pictures this program reads are Windows bitmaps under the
    // name of DOS drivers; their "BM" signature makes them image/bmp, while
    // CONFIG.SYS and the drivers keep theirs.
    {"SYS", "image/bmp"},
    {"TGA", "image/x-tga"},
    {"TIF", "image/tiff"},
    {"TIFF", "image/tiff"},
    {"TPIC", "image/x-tga"},
    {"VDA", "image/x-tga"},
    {"VST", "image/x-tga"},
    {"XBM", "image/x-xbitmap"},
    {"XWD", "image/x-xwindowdump"},
};

// Extensions that the database gives to something else (text, HTML, game
// ROMs, packages, the camera raw of one maker, other PIC formats) or that
// other common files carry: the program's own type with a glob of low
// weight, so that the database's types or another package's win.
constexpr std::string_view SharedExtensions[] = {
    "ART",  // AOL and other ART pictures
    "CSV",  // text/csv
    "FLI",  // Autodesk Animator video
    "GB",   // Game Boy ROM
    "GED",  // GEDCOM
    "GG",   // Game Gear ROM
    "GP",   // gnuplot
    "GS",   // Genie source
    "H",    // C header
    "HTM",  // HTML
    "HTML",
    "KFX",  // e-book
    "MGP",  // MagicPoint
    "PCL",  // printer language
    "PDB",  // Palm database, Protein Data Bank
    "PIC",  // Softimage and Radiance pictures
    "PLA",  // playlist
    "RAW",  // camera raw (Panasonic), raw disk and sound dumps
    "RPM",  // package
    "SXG",  // office document
    "WRL",  // VRML world
};

// Extensions of files that are no pictures and that the database leaves
// without a type of its own: a glob, even of low weight, would be the only
// match and make every such file a picture. No glob; a signature names the
// pictures where the format has one.
constexpr std::string_view ForeignExtensions[] = {
    "BIN",  // firmware, disc images, any binary
    "DD",   // disk dumps made with dd
    "ESM",  // game data files
    "PAL",  // colour palettes of paint programs
    "SCR",  // Windows screen savers
    "X",    // lexer sources
};

struct TMagic {
  std::string_view Extension;
  size_t Offset;
  std::string_view Bytes;
};

// Signatures of the own types whose glob is absent, and of those whose
// reader checks bytes of its own: the bytes the reader checks before it
// decodes.
constexpr TMagic Magics[] = {
    {"ESM", 0, "TMS"},
    {"3201", 0, "\xC1\xD0\xD0"},  // "APP" in high ASCII
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower((unsigned char)c));
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper((unsigned char)c));
  return out;
}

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

std::string TypeList(const std::vector<std::string>& mimeTypes) {
  std::string out;
  for (const std::string& t : mimeTypes) out += t + ";";
  return out;
}

}  // namespace

TFileType FileTypeOf(std::string_view extension) {
  TFileType type;
  type.Extension = Upper(extension);
  for (const TKnownType& known : KnownTypes) {
    if (known.Extension == type.Extension) {
      type.MimeType = std::string(known.MimeType);
      return type;
    }
  }
  type.MimeType = "image/x-lumeno-" + Lower(type.Extension);
  type.Own = true;
  auto listed = [&](const auto& list) {
    return std::find(std::begin(list), std::end(list), type.Extension) != std::end(list);
  };
  if (listed(SharedExtensions)) type.Glob = TGlobClaim::Low;
  if (listed(ForeignExtensions)) type.Glob = TGlobClaim::None;
  for (const TMagic& magic : Magics)
    if (magic.Extension == type.Extension) type.MagicOffset = magic.Offset, type.Magic = magic.Bytes;
  return type;
}

std::vector<TFileType> FileTypesOf(const std::vector<std::string>& extensions) {
  std::vector<TFileType> out;
  for (const std::string& ext : extensions) {
    TFileType type = FileTypeOf(ext);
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
        << "    <generic-icon name=\"image-x-generic\"/>\n";
    if (t.Glob != TGlobClaim::None) {
      // Below the default weight of 50: the database's types and those of
      // other packages win where they have the same glob.
      const std::string weight = t.Glob == TGlobClaim::Low ? " weight=\"10\"" : "";
      xml << "    <glob pattern=\"*." << XmlEscape(lower) << "\"" << weight << "/>\n";
      if (t.Extension != lower)
        xml << "    <glob pattern=\"*." << XmlEscape(t.Extension) << "\"" << weight << "/>\n";
    }
    if (!t.Magic.empty()) {
      // A string match; bytes outside printable ASCII as \x escapes.
      std::string value;
      for (unsigned char c : t.Magic) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
          value += char(c);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          value += hex;
        }
      }
      xml << "    <magic>\n"
          << "      <match type=\"string\" offset=\"" << t.MagicOffset << "\" value=\""
          << XmlEscape(value) << "\"/>\n"
          << "    </magic>\n";
    }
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
  const bool quote =
      program.empty() || program.find_first_of(reserved) != std::string_view::npos;
  std::string arg = quote ? "\"" : "";
  for (char c : program) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
    if (c == '%') arg += '%';  // a literal percent sign is doubled
    arg += c;
  }
  if (quote) arg += '"';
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
  out << "[Thumbnailer Entry]\n"
      << "TryExec=" << cli << "\n"
      << "Exec=" << cli << " thumbnail -s %s %i %o\n"
      << "MimeType=" << TypeList(mimeTypes) << "\n";
  return out.str();
}

namespace {

// existing with each type of mimeTypes given desktopId in section: as the
// type's only value (replace), or added to the end of its list.
std::string MergeIntoSection(
    const std::string& existing, const std::string& section,
    const std::vector<std::string>& mimeTypes, const std::string& desktopId, bool replace,
    const std::function<std::string(const std::string&)>& present = {}) {
  std::vector<std::string> lines;
  {
    std::istringstream in(existing);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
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
    begin = lines.size() - 1;
  }
  size_t end = begin + 1;
  while (end < lines.size() && trimmed(lines[end]).rfind('[', 0) != 0) ++end;

  std::vector<std::string> added;
  for (const std::string& type : mimeTypes) {
    bool found = false;
    for (size_t i = begin + 1; i < end; ++i) {
      const std::string line = trimmed(lines[i]);
      const size_t eq = line.find('=');
      if (eq == std::string::npos || trimmed(line.substr(0, eq)) != type) continue;
      found = true;
      if (replace) {
        lines[i] = type + "=" + desktopId + ";";
        continue;
      }
      // The programs listed, in order, with desktopId at the end once.
      std::string list = trimmed(line.substr(eq + 1));
      std::string ids;
      bool listed = false;
      std::istringstream items(list);
      for (std::string id; std::getline(items, id, ';');) {
        id = trimmed(id);
        if (id.empty()) continue;
        listed |= id == desktopId;
        ids += id + ";";
      }
      if (!listed) ids += desktopId + ";";
      lines[i] = type + "=" + ids;
    }
    if (found) continue;
    const std::string before = present ? present(type) : std::string();
    added.push_back(type + "=" + (before.empty() || before == desktopId ? "" : before + ";") +
                    desktopId + ";");
  }
  // New entries go after the section's last non-empty line.
  size_t at = end;
  while (at > begin + 1 && trimmed(lines[at - 1]).empty()) --at;
  lines.insert(lines.begin() + ptrdiff_t(at), added.begin(), added.end());

  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace

std::string MergeDefaultApplications(const std::string& existing,
                                     const std::vector<std::string>& mimeTypes,
                                     const std::string& desktopId) {
  return MergeIntoSection(existing, "[Default Applications]", mimeTypes, desktopId, true);
}

std::string MergeAddedAssociations(const std::string& existing,
                                   const std::vector<std::string>& mimeTypes,
                                   const std::string& desktopId,
                                   const std::function<std::string(const std::string&)>& present) {
  return MergeIntoSection(existing, "[Added Associations]", mimeTypes, desktopId, false, present);
}

std::vector<std::string> TypesToMakeDefault(
    const std::vector<TFileType>& types, const std::function<bool(const std::string&)>& handled) {
  std::vector<std::string> out;
  for (const std::string& type : MimeTypesOf(types)) {
    const bool own = std::any_of(types.begin(), types.end(),
                                 [&](const TFileType& t) { return t.Own && t.MimeType == type; });
    if (own || !handled(type)) out.push_back(type);
  }
  return out;
}

bool RegisteredByDefault(std::string_view extension) {
  for (std::string_view common : {"BMP", "JPG", "JPEG", "GIF", "PNG", "SCR"})
    if (extension == common) return false;
  return true;
}

}  // namespace lumeno
