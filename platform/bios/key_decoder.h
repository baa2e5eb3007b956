#pragma once
// Turns the bytes a terminal sends into BIOS keystrokes. It understands the kitty
// keyboard protocol (CSI code;mods u), xterm's modifyOtherKeys (CSI 27;mods;code ~),
// the xterm, tmux, rxvt and Linux console sequences of the cursor and function
// keys (CSI and SS3 forms), Alt as an Esc prefix, the C0 control bytes of the Ctrl
// letters, and UTF-8 characters: each comes with its code page 437 character (■ where
// the PC has none) and, in Key::text, as itself.
//
// A sequence is always taken whole: one the decoder does not know is read up to its
// final byte and dropped, so none of its bytes turn into keys; so is one longer
// than any key's, or with a number no key has. Bytes that may be the start of a
// sequence wait for more; only when no more came in time (the caller's escape
// timeout) is a lone Esc the Esc key. The same bytes give the same keys however the
// reads split them.
//
// Text pasted between the bracketed-paste markers (CSI 200 ~ ... CSI 201 ~) comes
// out as keys marked `pasted`: its printable characters, as they are typed, up to its
// first line end; control characters and everything after the line end are dropped.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host_api/host_parts.h"

namespace corvina::platform {

// A key that a plain terminal cannot send, and the key that stands in for it with the
// same BIOS code and shift state.
struct KeyAlternative {
  std::string_view press;       // what the user presses, e.g. "Shift+F11"
  std::string_view stands_for;  // the key it gives, e.g. "Ctrl+M"
};
std::span<const KeyAlternative> key_alternatives();

class KeyDecoder {
 public:
  void feed(std::string_view bytes);

  // The next key in the bytes fed so far. Nothing when they are used up or what is
  // left is an incomplete sequence; with `timed_out` (no byte came within the escape
  // timeout) an incomplete sequence is settled: a lone Esc is Esc, Esc and one
  // character is Alt with it, anything longer is dropped.
  std::optional<Key> next(bool timed_out = false);

  // Bytes are left that wait for the rest of a sequence, to be settled by the escape
  // timeout. Inside a paste nothing is settled by time: the paste ends with its
  // end marker.
  bool pending() const { return head_ < buffer_.size() && !paste_; }
  void clear();

  // Replies of the terminal to the kitty protocol query (CSI ? flags u), to the
  // primary device attributes request (CSI ? ... c) and, saying it has the mode, to
  // the request for the left and right margin mode (CSI ? 69 ; 1 to 3 $ y), seen
  // since the last clear.
  bool kitty_reply_seen() const { return kitty_reply_; }
  bool device_attributes_seen() const { return device_attributes_; }
  bool margins_reply_seen() const { return margins_reply_; }

  // Where in an over-long sequence the bytes being dropped are.
  enum class Discard { none, csi_params, csi_marked_params, csi_intermediates, ss3 };

 private:
  // One step of reading: a key, a wait for more bytes, or neither (read on).
  struct Step {
    std::optional<Key> key;
    bool waits = false;
  };
  Step step_pasted();
  Step step_discarded(bool timed_out);
  Step step_parsed(bool timed_out);
  bool skip_discarded();  // true once the dropped sequence has ended
  std::optional<Key> next_pasted();

  std::string buffer_;
  std::size_t head_ = 0;  // bytes of buffer_ already taken
  Discard discard_ = Discard::none;
  bool paste_ = false;             // inside a paste
  bool paste_ended_line_ = false;  // the paste's first line has ended
  bool kitty_reply_ = false;
  bool margins_reply_ = false;
  bool device_attributes_ = false;
};

}  // namespace corvina::platform
