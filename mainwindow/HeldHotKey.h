#pragma once
// Tells a fresh press of a hot key from the auto-repeat of a key still held: the toolkit repeats
// KeyDown without a KeyUp in between.

class THeldHotKey {
 public:
  // A press of `key` (lower case): false while the same key is still held.
  bool Press(char32_t key) {
    if (held_ == key) return false;
    held_ = key;
    return true;
  }
  void Release(char32_t key) {
    if (held_ == key) held_ = 0;
  }
  // The release will not come (the input went elsewhere): the next press is a new one.
  void Forget() { held_ = 0; }

 private:
  char32_t held_ = 0;
};
