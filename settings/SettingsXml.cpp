#include "settings/SettingsXml.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "common/Latin1.h"

namespace zorv::settings {

namespace {

// One field of a record as the file knows it: its tag, where it lives and,
// for text, its capacity (the stored text holds one character less).
template <typename Record>
struct Field {
  using Member =
      std::variant<std::int32_t Record::*, std::uint8_t Record::*, std::string Record::*>;
  std::string_view tag;
  Member member;
  std::size_t capacity = 0;
};

// The file order is the order of these tables.
const auto& DefaultsFields() {
  using F = Field<SystemDefaults>;
  using R = SystemDefaults;
  static const std::array<F, 16> fields{{
      {"defaultns", &R::defaultNs},
      {"xpsinstead", &R::xpsInstead},
      {"nohelponstart", &R::noHelpOnStart},
      {"nversion", &R::nVersion},
      {"lazydisplay", &R::lazyDisplay},
      {"lnotefontname", &R::lNoteFontName, kFontNameCapacity},
      {"lnotefontstyle", &R::lNoteFontStyle},
      {"lnotefontsize", &R::lNoteFontSize},
      {"nbg", &R::nbg},
      {"nfg", &R::nfg},
      {"nborder", &R::nborder},
      {"gbg", &R::gbg},
      {"nocolorselector", &R::noColorSelector},
      {"bg", &R::uncatBg},
      {"fg", &R::uncatFg},
      {"mousewheel", &R::mouseWheel},
  }};
  return fields;
}

const auto& ThemeFields() {
  using F = Field<ThemeRecord>;
  using R = ThemeRecord;
  static const std::array<F, 23> fields{{
      {"id", &R::id},
      {"browsetitlestrans", &R::browseTitlesTrans},
      {"browsegrid", &R::browseGrid},
      {"browsegridf", &R::browseGridF},
      {"browsetransparent", &R::browseTransparent},
      {"usedefaultcolors", &R::useDefaultColors},
      {"defaultwallapaper", &R::defaultWallpaper},
      {"tilewallpaper", &R::tileWallpaper},
      {"wallpaper", &R::wallpaper, kPathCapacity},
      {"reversetext", &R::reverseText},
      {"revtext", &R::revText},
      {"icon", &R::icon, kPathCapacity},
      {"defaulticon", &R::defaultIcon},
      {"nname", &R::nname, kThemeNameCapacity},
      {"bg", &R::bg},
      {"fg", &R::fg},
      {"border", &R::border},
      {"fontname", &R::fontName, kThemeFontNameCapacity},
      {"fontstyle", &R::fontStyle},
      {"fontsize", &R::fontSize},
      {"ffontname", &R::ffontName, kThemeFontNameCapacity},
      {"ffontstyle", &R::ffontStyle},
      {"ffontsize", &R::ffontSize},
  }};
  return fields;
}

constexpr std::string_view kLineEnd = "\r\n";

// ---- Writing -------------------------------------------------------------

// The file is ISO-8859-1, which lacks the characters Windows-1252 keeps in
// the bytes 0x80 to 0x9F (the euro sign, quotes, dashes, ...): those are
// written as character references, "&#8364;", which read back the same and
// keep the file valid for other readers. Every other byte stands for itself.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    const char32_t code = CodePointOfByte(c);
    if (code > 0xFF) {
      out += "&#";
      out += std::to_string(static_cast<unsigned long>(code));
      out += ';';
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

template <typename Record, std::size_t N>
void AppendRecord(std::string& out, const Record& record,
                  const std::array<Field<Record>, N>& fields) {
  out += "<data>";
  out += kLineEnd;
  for (const Field<Record>& field : fields) {
    out += "  <";
    out += field.tag;
    out += '>';
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
            AppendEscaped(out, TrimTrailingSpaces(value));
          } else {
            out += std::to_string(static_cast<long long>(value));
          }
        },
        field.member);
    out += "</";
    out += field.tag;
    out += '>';
    out += kLineEnd;
  }
  out += "</data>";
  out += kLineEnd;
}

// ---- Reading -------------------------------------------------------------

// Settings files are a few kilobytes; the list needs no more records than it
// takes to see that there are not nine.
constexpr int kThemeReadLimit = 64;

std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from = 0) {
  if (what.size() > text.size())
    return std::string_view::npos;
  for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
    if (EqualsNoCase(text.substr(i, what.size()), what))
      return i;
  }
  return std::string_view::npos;
}

std::size_t FindLastNoCase(std::string_view text, std::string_view what) {
  for (std::size_t i = text.size(); i >= what.size(); --i) {
    if (EqualsNoCase(text.substr(i - what.size(), what.size()), what))
      return i - what.size();
  }
  return std::string_view::npos;
}

// The body of the first section `name`: from the ">" of its start tag up to
// its end tag, or to the end of a truncated text. Status as the Read*
// functions; an absent section gives an empty body.
int FindSectionBody(std::string_view text, std::string_view name, std::string_view& body) {
  body = {};
  std::size_t start = FindNoCase(text, std::string("<").append(name));
  if (start == std::string_view::npos)
    return 0;
  std::size_t open = text.find('>', start);
  if (open == std::string_view::npos)
    return -1;
  body = text.substr(open + 1);
  std::size_t end = FindNoCase(body, std::string("</").append(name).append(">"));
  if (end != std::string_view::npos)
    body = body.substr(0, end);
  return 0;
}

// `body` up to and including its last end tag "</...>".
std::string_view CutAfterLastEndTag(std::string_view body) {
  std::size_t end = body.size();
  while (end > 0) {
    std::size_t close = body.rfind('>', end - 1);
    if (close == std::string_view::npos)
      break;
    std::size_t open = body.rfind('<', close);
    if (open == std::string_view::npos)
      break;
    if (body[open + 1] == '/')
      return body.substr(0, close + 1);
    end = open;
  }
  return {};
}

bool DeclaresUtf8(std::string_view text) {
  std::size_t declEnd = text.find("?>");
  if (text.substr(0, 5) != "<?xml" || declEnd == std::string_view::npos)
    return false;
  std::string_view decl = text.substr(0, declEnd);
  return FindNoCase(decl, "\"utf-8\"") != std::string_view::npos ||
         FindNoCase(decl, "'utf-8'") != std::string_view::npos;
}

// A character reference "&#NNN;" or "&#xHH;" at the start of `text`: its
// length and the character, or 0 when there is none.
std::size_t CharacterReference(std::string_view text, char32_t& code) {
  if (!text.starts_with("&#"))
    return 0;
  const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
  const std::size_t digits = hex ? 3 : 2;
  const std::size_t end = text.find(';', digits);
  if (end == std::string_view::npos || end == digits || end > digits + 8)
    return 0;
  std::uint32_t value = 0;
  const auto [stop, error] =
      std::from_chars(text.data() + digits, text.data() + end, value, hex ? 16 : 10);
  if (error != std::errc() || stop != text.data() + end)
    return 0;
  code = value;
  return end + 1;
}

// The three entities are turned back, and character references to a
// character of the 8-bit set (into its UTF-8, like the text around them);
// any other entity or reference stays as written.
std::string DecodeEntities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 3> kEntities{
      {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool decoded = false;
    for (const auto& [entity, character] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        out += character;
        i += entity.size() - 1;
        decoded = true;
        break;
      }
    }
    char32_t code = 0;
    if (const std::size_t length = decoded ? 0 : CharacterReference(text.substr(i), code);
        length > 0 && code != 0 && IsEightBitCharacter(code)) {
      out += Latin1ToUtf8(std::string(1, static_cast<char>(ByteOfCodePoint(code))));
      i += length - 1;
      decoded = true;
    }
    if (!decoded)
      out += text[i];
  }
  return out;
}

// An optional sign and decimal digits, blanks around them allowed; anything
// else (or a value beyond 32 bits) is not a number and reads as 0.
std::int32_t ParseNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  // from_chars takes no "+" but does take "-", so "+-5" must not get past.
  if (text.starts_with("+-"))
    return 0;
  if (text.starts_with('+'))
    text.remove_prefix(1);
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return 0;
  return value;
}

// Parsed section body: pugixml works on UTF-8, so the file's bytes are
// widened before and narrowed after, which brings every byte back unchanged.
class SectionReader {
 public:
  SectionReader(std::string_view body, bool utf8)
      : buffer_(utf8 ? std::string(body) : Latin1ToUtf8(body)) {
    // Entities are decoded by hand (only three of them), so pugixml leaves
    // them alone; line ends stay as written, so every byte of a value comes
    // back; a fragment allows several top-level records.
    unsigned options =
        (pugi::parse_default & ~(pugi::parse_escapes | pugi::parse_eol)) | pugi::parse_fragment;
    // A damaged body stops the parse; the records before the damage remain.
    document_.load_buffer(buffer_.data(), buffer_.size(), options, pugi::encoding_utf8);
  }

  template <typename Callback>
  void ForEachRecord(Callback callback) const {
    for (pugi::xml_node node : document_.children()) {
      if (node.type() == pugi::node_element && EqualsNoCase(node.name(), "data"))
        callback(node);
    }
  }

  // Assigns every field element of `node` to the matching member of `record`.
  template <typename Record, std::size_t N>
  void ReadRecord(pugi::xml_node node, Record& record,
                  const std::array<Field<Record>, N>& fields) const {
    for (pugi::xml_node element : node.children()) {
      if (element.type() != pugi::node_element || isSelfClosing(element))
        continue;
      for (const Field<Record>& field : fields) {
        if (EqualsNoCase(element.name(), field.tag)) {
          assign(record, field, valueOf(element));
          break;
        }
      }
    }
  }

 private:
  // "<tag/>" carries no value and is skipped, unlike "<tag></tag>".
  bool isSelfClosing(pugi::xml_node element) const {
    std::ptrdiff_t offset = element.offset_debug();
    if (offset < 0)
      return false;
    std::size_t close = buffer_.find('>', static_cast<std::size_t>(offset));
    return close != std::string::npos && close > 0 && buffer_[close - 1] == '/';
  }

  std::string valueOf(pugi::xml_node element) const {
    std::string value;
    for (pugi::xml_node part : element.children()) {
      if (part.type() == pugi::node_pcdata)
        value += DecodeEntities(part.value());
      if (part.type() == pugi::node_cdata)
        value += part.value();
    }
    return Utf8ToLatin1(value);
  }

  template <typename Record>
  static void assign(Record& record, const Field<Record>& field, const std::string& value) {
    std::visit(
        [&](auto member) {
          auto& target = record.*member;
          using T = std::decay_t<decltype(target)>;
          if constexpr (std::is_same_v<T, std::string>) {
            target = CutTo(TrimTrailingSpaces(value), field.capacity - 1);
          } else {
            // Byte fields keep the low byte, as a byte would.
            target = static_cast<T>(ParseNumber(value));
          }
        },
        field.member);
  }

  std::string buffer_;
  pugi::xml_document document_;
};

}  // namespace

std::string FormatDefaultsPart(const SystemDefaults& defaults) {
  std::string out;
  for (std::string_view line :
       {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<ZorvSettings >", "<group>"}) {
    out += line;
    out += kLineEnd;
  }
  AppendRecord(out, defaults, DefaultsFields());
  out += "</group>";
  out += kLineEnd;
  return out;
}

std::string FormatThemesPart(const ThemeList& themes) {
  std::string out = "<queue>";
  out += kLineEnd;
  for (const ThemeRecord& record : themes.Records())
    AppendRecord(out, record, ThemeFields());
  out += "</queue>";
  out += kLineEnd;
  out += "</ZorvSettings>";
  out += kLineEnd;
  return out;
}

int ReadDefaultsSection(std::string_view text, SystemDefaults& defaults) {
  std::string_view body;
  int status = FindSectionBody(text, "group", body);
  if (status != 0 || body.empty())
    return status;
  // An element cut off by the end of a truncated file is not taken.
  body = CutAfterLastEndTag(body);

  SectionReader reader(body, DeclaresUtf8(text));
  reader.ForEachRecord(
      [&](pugi::xml_node node) { reader.ReadRecord(node, defaults, DefaultsFields()); });
  return 0;
}

int ReadThemesSection(std::string_view text, ThemeList& themes) {
  std::string_view body;
  int status = FindSectionBody(text, "queue", body);
  if (status != 0 || body.empty())
    return status;
  // A record counts once its "</data>" is seen; a truncated last one does not.
  std::size_t lastRecordEnd = FindLastNoCase(body, "</data>");
  body = body.substr(0, lastRecordEnd == std::string_view::npos ? 0 : lastRecordEnd + 7);

  SectionReader reader(body, DeclaresUtf8(text));
  reader.ForEachRecord([&](pugi::xml_node node) {
    if (themes.Count() >= kThemeReadLimit)
      return;
    ThemeRecord record;
    reader.ReadRecord(node, record, ThemeFields());
    themes.Append(record);
  });
  return 0;
}

}  // namespace zorv::settings
