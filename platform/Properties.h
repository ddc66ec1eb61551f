#pragma once
// What the form resource hands to a control: the value of one property (a list of tokens) and
// the registry of the form's event handlers, looked up by handler name.

#include <any>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/Graphics.h"

namespace plat {

// Raised by the resource loader and by Bind: names the resource, line and control.
class EFormResource : public Exception {
 public:
  explicit EFormResource(const std::string& message) : Exception(message) {}
};

// Event handlers of a form by name. A handler has exactly the signature of the event it is bound
// to (void(TComponent*) for OnClick, and so on); a mismatch is a loud error when binding.
class THandlers {
 public:
  template <class... A>
  void Add(const std::string& name, std::function<void(A...)> fn) {
    map_[name] = std::move(fn);
  }
  template <class C, class... A>
  void Add(const std::string& name, C* obj, void (C::*method)(A...)) {
    map_[name] = std::function<void(A...)>(
        [obj, method](A... args) { (obj->*method)(std::forward<A>(args)...); });
  }
  bool Has(const std::string& name) const { return map_.count(name) != 0; }

  // Throws EFormResource when the name is unknown or the handler has another signature.
  template <class Sig>
  std::function<Sig> Get(const std::string& name, const std::string& event) const {
    auto it = map_.find(name);
    if (it == map_.end()) throw EFormResource("unknown handler '" + name + "' for " + event);
    if (const auto* f = std::any_cast<std::function<Sig>>(&it->second)) return *f;
    throw EFormResource("handler '" + name + "' does not fit the signature of " + event);
  }

 private:
  std::map<std::string, std::any> map_;
};

// One property value of the resource: the tokens after the colon.
class TPropValue {
 public:
  struct Token {
    enum Kind { Word, String, Number, Color } kind;
    std::string text;  // words and strings; numbers and colours as written
  };
  TPropValue(std::string key, std::vector<Token> tokens, const THandlers* handlers)
      : key_(std::move(key)), tokens_(std::move(tokens)), handlers_(handlers) {}

  const std::string& Key() const { return key_; }
  std::size_t Count() const { return tokens_.size(); }
  const Token& At(std::size_t i) const;

  // Single-value readers; each throws EFormResource on a wrong or missing value.
  std::string Str(std::size_t i = 0) const;  // a string or a word
  double Num(std::size_t i = 0) const;
  float Flt(std::size_t i = 0) const { return static_cast<float>(Num(i)); }
  int Int(std::size_t i = 0) const;
  bool Bool(std::size_t i = 0) const;
  TAlphaColor Colour(std::size_t i = 0) const;  // #AARRGGBB, 0xAARRGGBB or a colour name
  std::vector<std::string> Strings() const;     // every token as text
  // A word out of a table of names (case-insensitive).
  template <class E>
  E Enum(const std::vector<std::pair<const char*, E>>& names, std::size_t i = 0) const {
    const std::string w = Str(i);
    for (const auto& [n, v] : names)
      if (EqualNoCase(w, n)) return v;
    throw Fail("unknown value '" + w + "'");
  }

  template <class Sig>
  std::function<Sig> Handler(const std::string& event) const {
    if (!handlers_) throw Fail("no handlers to bind " + event);
    return handlers_->Get<Sig>(Str(), event);
  }

  EFormResource Fail(const std::string& what) const { return EFormResource(key_ + ": " + what); }
  static bool EqualNoCase(const std::string& a, const char* b);

 private:
  std::string key_;
  std::vector<Token> tokens_;
  const THandlers* handlers_;
};

}  // namespace plat
