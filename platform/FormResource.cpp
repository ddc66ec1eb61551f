/*
 * Reads a form resource text into a form in two passes. Parser first turns the whole text into a
 * tree of Node records (kind, name, properties kept as raw token lists, children), each with its
 * line number. Only then does Loader walk that tree: it creates each child through CreateByKind
 * (or as a chart series), builds the child's own children, and then applies the node's properties
 * through ApplyProperty. LoadFormResourceText wraps the loading pass in BeginLoading and
 * EndLoading, then calls Loaded on every object from the top down and notifies the form.
 * TPropValue converts tokens only when a control asks for them, so a bad value is reported at its
 * property's line.
 */
#include "platform/FormResource.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/Animations.h"
#include "platform/Chart.h"
#include "platform/Format.h"
#include "platform/Media.h"
#include "platform/RegularFile.h"
#include "platform/Timer.h"

namespace plat {
namespace {

// Numbers of the resource are read the same whatever the C locale says about the decimal
// separator (the GUI toolkit sets it from the user's environment). Returns the end of the number,
// or b when there is none; out of range gives infinity.
const char* ParseNumber(const char* b, const char* e, double& v) {
  // A leading '+' is stepped over because std::from_chars accepts only '-'. A second sign after
  // that '+', as in "+-3", is refused, so at most one sign is read.
  const char* p = b < e && *b == '+' ? b + 1 : b;
  if (p < e && (*p == '-' || *p == '+') && p != b) return b;
  // General format accepts both fixed and exponent forms: "2.5e3" reads as 2500, and reading stops
  // at the first character that cannot continue the number.
  const auto r = std::from_chars(p, e, v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return b;
  // Num rejects the infinity this gives, so an overflowing number fails at its property instead of
  // loading as a huge value.
  if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
  return r.ptr;
}

// Nesting deeper than any form needs is taken for a corrupt file (and would exhaust the stack).
constexpr int kMaxDepth = 200;

}  // namespace

// ---- property values ----------------------------------------------------------------------------

bool TPropValue::EqualNoCase(const std::string& a, const char* b) {
  // Compares byte by byte through tolower. The loop stops at the shorter string, and the return
  // then requires both to end together, so "Tru" does not equal "true".
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

const TPropValue::Token& TPropValue::At(std::size_t i) const {
  // Indices start at 0 but the message counts from 1, so asking for index 1 of a one-value
  // property reports "value 2 is missing".
  if (i >= tokens_.size()) throw Fail("value " + std::to_string(i + 1) + " is missing");
  return tokens_[i];
}

std::string TPropValue::Str(std::size_t i) const {
  const Token& t = At(i);
  // Bare words count as text too, so Caption: Hello and Caption: "Hello" give the same string.
  // Numbers and colours do not count as text.
  if (t.kind != Token::Word && t.kind != Token::String)
    throw Fail("expected a text, got '" + t.text + "'");
  return t.text;
}

double TPropValue::Num(std::size_t i) const {
  const Token& t = At(i);
  if (t.kind != Token::Number) throw Fail("expected a number, got '" + t.text + "'");
  double v = 0;
  const char* e = t.text.data() + t.text.size();
  // The token's text is parsed again and must be used up to its end. The tokenizer already kept
  // only the parsed span, so this mainly catches infinities: a token such as "1e999" reaches here
  // and throws.
  if (ParseNumber(t.text.data(), e, v) != e || !std::isfinite(v))
    throw Fail("number out of range: " + t.text);
  return v;
}

int TPropValue::Int(std::size_t i) const {
  const double v = Num(i);
  // Only whole values that fit a 32-bit int pass: "3" and "3.0" give 3, while "2.5" or "3e9"
  // throw.
  if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
    throw Fail("expected a whole number, got '" + At(i).text + "'");
  return static_cast<int>(v);
}

bool TPropValue::Bool(std::size_t i) const {
  return Enum<bool>({{"true", true}, {"false", false}}, i);
}

TAlphaColor TPropValue::Colour(std::size_t i) const {
  const Token& t = At(i);
  if (t.kind == Token::Color) {
    const bool hash = t.text[0] == '#';
    // Colour tokens keep their prefix, "#" or "0x"/"0X". The prefix is cut off before the hex
    // digits are read.
    const std::string hex = t.text.substr(hash ? 1 : 2);
    auto v = static_cast<TAlphaColor>(std::strtoul(hex.c_str(), nullptr, 16));
    // Six digits carry no alpha, so the colour is made opaque: "#041C51" becomes 0xFF041C51. With
    // eight digits, the first two are the alpha.
    if (hex.size() == 6) v |= 0xFF000000u;
    return v;
  }
  if (t.kind == Token::Word) {
    // Colour names are matched through Enum against this table. Grey and Gray map to the same
    // value.
    static const std::vector<std::pair<const char*, TAlphaColor>> names = {
        {"Null", TAlphaColors::Null},         {"Black", TAlphaColors::Black},
        {"White", TAlphaColors::White},       {"Red", TAlphaColors::Red},
        {"Green", TAlphaColors::Green},       {"Lime", TAlphaColors::Lime},
        {"Blue", TAlphaColors::Blue},         {"Grey", TAlphaColors::Grey},
        {"Gray", TAlphaColors::Grey},         {"Silver", TAlphaColors::Silver},
        {"Dimgrey", TAlphaColors::Dimgrey},   {"Cornflowerblue", TAlphaColors::Cornflowerblue},
        {"Orange", TAlphaColors::Orange},     {"Indianred", TAlphaColors::Indianred},
        {"Cornsilk", TAlphaColors::Cornsilk}, {"Yellow", TAlphaColors::Yellow}};
    return Enum(names, i);
  }
  throw Fail("expected a colour, got '" + t.text + "'");
}

std::vector<std::string> TPropValue::Strings() const {
  std::vector<std::string> out;
  // Takes the text of every token whatever its kind, so a list may mix quoted and bare words. An
  // empty value gives an empty list.
  for (const Token& t : tokens_) out.push_back(t.text);
  return out;
}

// ---- parser -------------------------------------------------------------------------------------

namespace {

// One "Key: values" entry. It keeps the line it started on for error messages, and its tokens stay
// uninterpreted until a control reads them.
struct Prop {
  std::string key;
  std::vector<TPropValue::Token> tokens;
  int line;
};

// One control in the tree. kind is its first word, name stays empty when the resource gives none,
// and props keep file order.
struct Node {
  std::string kind, name;
  int line = 0;
  std::vector<Prop> props;
  std::vector<std::unique_ptr<Node>> children;
};

// Recursive-descent reader over s_, with cursor i_ and a running line count line_. It holds a
// reference to the text, which must outlive it. After parsing, Loader uses it only to format
// errors.
class Parser {
 public:
  Parser(const std::string& text, std::string source) : s_(text), source_(std::move(source)) {}

  std::unique_ptr<Node> Parse() {
    SkipBlank(true);
    // Exactly one root node is read. Anything other than blanks and comments after its closing
    // brace is an error.
    auto root = ParseNode(0);
    SkipBlank(true);
    if (i_ < s_.size()) throw Error("text after the form's closing brace");
    return root;
  }

  EFormResource Error(const std::string& what) const { return ErrorAt(line_, what); }
  EFormResource ErrorAt(int line, const std::string& what) const {
    return EFormResource(source_ + ":" + std::to_string(line) + ": " + what);
  }

 private:
  static bool WordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool WordChar(char c) {
    // '.' is allowed inside a name, so dotted keys such as Fill.Color or TextSettings.Font.Size
    // read as one word. A name cannot start with a digit or a dot.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  }

  // Skips blanks and comments; newlines too when asked.
  void SkipBlank(bool newlines) {
    // With newlines false the cursor stops at a newline, so a node's kind, name and '{' must share
    // a line. line_ advances only when a newline is consumed here. Every '#' starts a comment in
    // this function.
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        if (!newlines) return;
        ++line_, ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '#') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        return;
      }
    }
  }

  std::string Word() {
    // A name must start with a letter or '_'. A digit or a quote here is reported as "expected a
    // name".
    if (i_ >= s_.size() || !WordStart(s_[i_])) throw Error("expected a name");
    const std::size_t b = i_;
    while (i_ < s_.size() && WordChar(s_[i_])) ++i_;
    return s_.substr(b, i_ - b);
  }

  std::unique_ptr<Node> ParseNode(int depth) {
    // The root is depth 0. A node deeper than kMaxDepth is refused before any of it is read.
    if (depth > kMaxDepth) throw Error("controls nested deeper than " + std::to_string(kMaxDepth));
    auto n = std::make_unique<Node>();
    n->line = line_;
    n->kind = Word();
    SkipBlank(false);
    // A second word before the brace is the node's name. Without one the name stays empty, and
    // Loader then skips the duplicate-name check.
    if (i_ < s_.size() && WordStart(s_[i_])) {
      n->name = Word();
      SkipBlank(false);
    }
    if (i_ >= s_.size() || s_[i_] != '{') throw Error("expected '{' after " + n->kind);
    ++i_;
    for (;;) {
      SkipBlank(true);
      // Reported at the node's own first line, because the end of the text gives no useful line.
      if (i_ >= s_.size()) throw ErrorAt(n->line, n->kind + " " + n->name + " is not closed");
      const char c = s_[i_];
      // Stray ';' between entries are skipped. This is what lets several properties share one
      // line.
      if (c == ';') {
        ++i_;
        continue;
      }
      if (c == '}') {
        ++i_;
        return n;
      }
      const int line = line_;
      // A word followed by ':' is a property. Otherwise the cursor is rewound so that ParseNode
      // reads the word again as a child's kind. Rewinding i_ alone is enough, because
      // SkipBlank(false) consumed no newline.
      const std::size_t save = i_;
      const std::string w = Word();
      SkipBlank(false);
      if (i_ < s_.size() && s_[i_] == ':') {
        ++i_;
        n->props.push_back({w, Values(), line});
      } else {
        i_ = save;
        n->children.push_back(ParseNode(depth + 1));
      }
    }
  }

  // Reads tokens up to a newline, ';' or '}', and leaves that character for ParseNode to consume.
  // Commas are skipped, so "394 689" and "394, 689" give the same two tokens. An empty value gives
  // an empty list.
  std::vector<TPropValue::Token> Values() {
    std::vector<TPropValue::Token> out;
    for (;;) {
      SkipValueBlank();
      if (i_ >= s_.size()) return out;
      const char c = s_[i_];
      if (c == '\n' || c == ';' || c == '}') return out;
      if (c == ',') {
        ++i_;
        continue;
      }
      if (c == '"') {
        out.push_back({TPropValue::Token::String, QuotedString()});
      } else if (c == '#' ||
                 (c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X'))) {
        // The token keeps its prefix. Exactly 6 or 8 hex digits must follow, so "#FFF" is refused
        // here rather than when the colour is used.
        const std::size_t b = i_;
        i_ += c == '#' ? 1 : 2;
        const std::size_t h = i_;
        while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        const std::size_t n = i_ - h;
        if (n != 6 && n != 8) throw Error("a colour has 6 or 8 hex digits");
        out.push_back({TPropValue::Token::Color, s_.substr(b, i_ - b)});
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
        // Going through ParseNumber makes the token hold exactly the characters it consumed. A
        // lone '-' or '.' consumes nothing and is reported as unexpected.
        const char* b = s_.c_str() + i_;
        double v;
        const char* e = ParseNumber(b, s_.c_str() + s_.size(), v);
        if (e == b) throw Error(std::string("unexpected '") + c + "'");
        out.push_back({TPropValue::Token::Number, std::string(b, e)});
        i_ += static_cast<std::size_t>(e - b);
      } else if (WordStart(c)) {
        out.push_back({TPropValue::Token::Word, Word()});
      } else {
        throw Error(std::string("unexpected '") + c + "'");
      }
    }
  }

  // Unlike SkipBlank, it stops at newlines. A '#' directly followed by a hex digit is left for the
  // colour branch of Values, and any other '#' starts a comment.
  void SkipValueBlank() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '#' &&
                 !(i_ + 1 < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        return;
      }
    }
  }

  std::string QuotedString() {
    ++i_;  // opening quote
    std::string out;
    for (;;) {
      if (i_ >= s_.size() || s_[i_] == '\n') throw Error("unterminated string");
      const char c = s_[i_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) throw Error("unterminated string");
      const char e = s_[i_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case '"':
        case '\\':
          out += e;
          break;
        case 'u': {
          if (i_ + 4 > s_.size()) throw Error("bad \\u escape");
          const std::string hex = s_.substr(i_, 4);
          for (char h : hex)
            if (!std::isxdigit(static_cast<unsigned char>(h))) throw Error("bad \\u escape");
          i_ += 4;
          AppendUtf8(out, static_cast<char32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
          break;
        }
        default:
          throw Error(std::string("unknown escape \\") + e);
      }
    }
  }

  const std::string& s_;
  std::string source_;
  std::size_t i_ = 0;
  int line_ = 1;
};

// One instantiation per kind, so the table in CreateByKind can hold plain function pointers.
template <class T>
TFmxObject* Make(TComponent* owner) {
  return new T(owner);
}

std::string Describe(const std::string& kind, const std::string& name) {
  // Gives the kind alone when there is no name, otherwise the kind and the quoted name, e.g.
  // Button 'BTOk'.
  return name.empty() ? kind : kind + " '" + name + "'";
}

// Turns the parsed tree into objects. Every object is owned by form_, while its parent is the
// object of the enclosing node.
class Loader {
 public:
  Loader(TForm& form, const Parser& parser) : form_(form), parser_(parser) {}

  void Root(const Node& n) {
    // As in Child, children are built before the node's own properties are applied. The resource's
    // form name is used only when the form has none yet.
    if (n.kind != "Form") throw parser_.ErrorAt(n.line, "the root must be a Form, not " + n.kind);
    if (!n.name.empty() && form_.Name().empty()) form_.SetName(n.name);
    for (const auto& c : n.children) Child(*c, &form_);
    Apply(form_, n);
  }

 private:
  void Child(const Node& n, TFmxObject* parent) {
    // Names are checked against everything already created in the form, so a name reused anywhere
    // in the tree fails at its second use.
    if (!n.name.empty() && form_.FindDeep(n.name))
      throw parser_.ErrorAt(n.line, "duplicate name '" + n.name + "'");
    // Under a Chart, LineSeries and FastLineSeries are made here and attached with AddSeries
    // instead of SetParent. Under any other parent these kinds are missing from CreateByKind and
    // fail as unknown.
    if (auto* chart = dynamic_cast<TChart*>(parent);
        chart && (n.kind == "LineSeries" || n.kind == "FastLineSeries")) {
      TChartSeries* s = n.kind == "LineSeries" ? static_cast<TChartSeries*>(new TLineSeries(&form_))
                                               : new TFastLineSeries(&form_);
      s->SetName(n.name);
      chart->AddSeries(s);
      if (!n.children.empty()) throw parser_.ErrorAt(n.line, "a series has no children");
      // Uses the same wrapping as Apply: an exception or an unknown key becomes an error at the
      // property's line.
      for (const Prop& p : n.props) {
        const TPropValue v(p.key, p.tokens, &form_.Handlers());
        bool ok;
        try {
          ok = s->ApplyProperty(v);
        } catch (const std::exception& e) {
          throw parser_.ErrorAt(p.line, Describe(n.kind, n.name) + ": " + e.what());
        }
        if (!ok)
          throw parser_.ErrorAt(p.line,
                                Describe(n.kind, n.name) + ": unknown property '" + p.key + "'");
      }
      return;
    }
    TFmxObject* o = CreateByKind(n.kind, &form_);
    if (!o) throw parser_.ErrorAt(n.line, "unknown kind '" + n.kind + "'");
    // Name and parent are set before the children are built, so each child's parent is already in
    // the tree. Properties come last, after the whole subtree exists.
    o->SetName(n.name);
    o->SetParent(parent);
    for (const auto& c : n.children) Child(*c, o);
    Apply(*o, n);
  }

  void Apply(TFmxObject& o, const Node& n) {
    // Each property gets a TPropValue over its tokens and the form's handler table. Any
    // std::exception thrown while reading is rethrown with the property's line and the control's
    // description. A false return means no class in the chain knew the key.
    for (const Prop& p : n.props) {
      const TPropValue v(p.key, p.tokens, &form_.Handlers());
      bool ok;
      try {
        ok = o.ApplyProperty(v);
      } catch (const std::exception& e) {
        throw parser_.ErrorAt(p.line, Describe(n.kind, n.name) + ": " + e.what());
      }
      if (!ok)
        throw parser_.ErrorAt(p.line,
                              Describe(n.kind, n.name) + ": unknown property '" + p.key + "'");
    }
  }

  TForm& form_;
  const Parser& parser_;
};

// Calls Loaded on a parent before its children. The child list is copied first, so Loaded may
// change it without disturbing the loop.
void CallLoaded(TFmxObject* o) {
  o->Loaded();
  const std::vector<TFmxObject*> kids = o->Children();
  for (TFmxObject* k : kids) CallLoaded(k);
}

}  // namespace

TFmxObject* CreateByKind(const std::string& kind, TComponent* owner) {
  using Factory = TFmxObject* (*)(TComponent*);
  // Built once, on first use. An unknown kind gives nullptr, which Loader reports with the node's
  // line.
  static const std::map<std::string, Factory> kinds = {
      {"Layout", &Make<TLayout>},
      {"GridLayout", &Make<TGridLayout>},
      {"ScrollBox", &Make<TScrollBox>},
      {"VertScrollBox", &Make<TVertScrollBox>},
      {"Popup", &Make<TPopup>},
      {"Rectangle", &Make<TRectangle>},
      {"RoundRect", &Make<TRoundRect>},
      {"Image", &Make<TImage>},
      {"Text", &Make<TText>},
      {"Label", &Make<TLabel>},
      {"Button", &Make<TButton>},
      {"SpeedButton", &Make<TSpeedButton>},
      {"ImageButton", &Make<TImageButton>},
      {"CheckBox", &Make<TCheckBox>},
      {"RadioButton", &Make<TRadioButton>},
      {"Switch", &Make<TSwitch>},
      {"NumberBox", &Make<TNumberBox>},
      {"SpinBox", &Make<TSpinBox>},
      {"TrackBar", &Make<TTrackBar>},
      {"ArcDial", &Make<TArcDial>},
      {"ListBoxItem", &Make<TListBoxItem>},
      {"ListBox", &Make<TListBox>},
      {"ComboBox", &Make<TComboBox>},
      {"TabItem", &Make<TTabItem>},
      {"TabControl", &Make<TTabControl>},
      {"Memo", &Make<TMemo>},
      {"Edit", &Make<TEdit>},
      {"StringColumn", &Make<TStringColumn>},
      {"StringGrid", &Make<TStringGrid>},
      {"AniIndicator", &Make<TAniIndicator>},
      {"StyleBook", &Make<TStyleBook>},
      {"Chart", &Make<TChart>},
      {"Timer", &Make<TTimer>},
      {"MediaPlayer", &Make<TMediaPlayer>},
      {"FloatAnimation", &Make<TFloatAnimation>},
      {"ColorAnimation", &Make<TColorAnimation>},
      {"BitmapAnimation", &Make<TBitmapAnimation>},
  };
  auto it = kinds.find(kind);
  return it == kinds.end() ? nullptr : it->second(owner);
}

void LoadFormResourceText(TForm& form, const std::string& text, const std::string& sourceName) {
  // Parsing completes before BeginLoading, so a syntax error throws without putting the form into
  // its loading state.
  Parser parser(text, sourceName);
  const std::unique_ptr<Node> root = parser.Parse();
  form.BeginLoading();
  try {
    Loader(form, parser).Root(*root);
  } catch (...) {
    form.EndLoading();
    throw;
  }
  form.EndLoading();
  // Loaded runs only after EndLoading. Its errors carry the source name but no line, since they
  // come from no single property.
  try {
    CallLoaded(&form);
  } catch (const std::exception& e) {
    throw EFormResource(sourceName + ": " + e.what());
  }
  form.NotifyChanged(&form);
}

void LoadFormResourceFile(TForm& form, const std::string& path) {
  std::string why;
  const TReadFd fd = OpenRegularFile(path, why);
  if (!fd) throw EFormResource("cannot read the form resource '" + path + "': " + why);
  // The buffer is sized from the file's size and then cut to the count ReadAt returns.
  std::string text(static_cast<std::size_t>(fd.Size()), '\0');
  int err = 0;
  text.resize(ReadAt(fd.Get(), reinterpret_cast<std::uint8_t*>(text.data()), text.size(), 0, err));
  if (err != 0) throw EFormResource("cannot read the form resource '" + path + "'");
  LoadFormResourceText(form, text, path);
}

void TForm::LoadResource(const std::string& path) {
  LoadFormResourceFile(*this, path);
}

void TForm::LoadResourceText(const std::string& text, const std::string& sourceName) {
  LoadFormResourceText(*this, text, sourceName);
}

}  // namespace plat
