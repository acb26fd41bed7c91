// tools/setting_values.h: the value forms the FidoNet and echo settings share,
// and the field tables they are written with.
//
// A field is a name, a getter that gives the text `show` prints, and a setter
// that changes the object or says why it will not. Every setter is reached
// through SetField, which accepts the text the getter gives as "no change":
// so the output of `show` (masked passwords included) applies back unchanged.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long min, unsigned long max);
std::string NumberRangeText(unsigned long min, unsigned long max);

// "on" / "off"; nullopt for anything else.
std::optional<bool> ParseOnOff(std::string_view text);
inline std::string OnOffText(bool on) { return on ? "on" : "off"; }

// Printable ASCII without blanks: echo tags, passwords, hexadecimal signatures.
bool IsOneAsciiWord(std::string_view text);
// Printable ASCII, blanks allowed: names and command templates.
bool IsAsciiText(std::string_view text);

// The store's texts are CP437; the setup program prints and reads them as
// UTF-8. From UTF-8: nullopt when a character has no CP437 form or is a
// control character.
std::string StoreTextToUtf8(std::string_view cp437);
std::optional<std::string> StoreTextFromUtf8(std::string_view utf8);

// Echo tags: one word of printable ASCII, 1 to 64 characters (the area
// list holds 64 and a NUL). The refusal, or nullopt.
inline constexpr std::size_t kMaxEchoTag = 64;
std::optional<std::string> EchoTagRefusal(std::string_view tag);

template <typename T>
struct Field {
  std::string_view name;
  std::function<std::string(const T&)> get;
  // The refusal, or nullopt after changing the object.
  std::function<std::optional<std::string>(T&, std::string_view)> set;
};

template <typename T>
const Field<T>* FindField(std::span<const Field<T>> fields, std::string_view name) {
  for (const Field<T>& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Unchanged text: nothing to do; otherwise the setter on a copy, kept only
// when it accepts. The refusal names the key.
template <typename T>
std::optional<std::string> SetField(const Field<T>& field, T& object, std::string_view key, std::string_view value) {
  if (field.get(object) == value) return std::nullopt;
  T changed = object;
  if (auto why = field.set(changed, value)) return "bad value for '" + std::string(key) + "': " + *why;
  object = std::move(changed);
  return std::nullopt;
}

inline std::string UnknownKey(std::string_view key) { return "unknown key '" + std::string(key) + "'"; }

// Splits "<number>.<rest>" off the front of a key; nullopt when it does not
// start with a number.
struct NumberedKey {
  unsigned long number;
  std::string_view rest;
};
std::optional<NumberedKey> SplitNumberedKey(std::string_view key);

}  // namespace tools
