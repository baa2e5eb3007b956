#include "view/print_file.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/critical.h"
#include "errors/messages.h"
#include "platform/machine.h"
#include "ui/primitives.h"
#include "view/printer_output.h"
#include "view/text_source.h"

namespace corvina {

namespace {

constexpr int page_full = 66;  // the line counter's value that ends a page
constexpr int first_text_line = 3;
constexpr int fold_width = 80;
constexpr std::string_view line_end = "\r\n";
constexpr std::string_view header_end = "\r\n\r\n";
constexpr std::string_view form_feed = "\f";

// "File: NAME            Date:  3/5/1992    Time: 12:30 am               Page: "
std::string header_text(const char* name, const std::tm& now) {
  const int hour = now.tm_hour;
  const int shown_hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  char text[128];
  std::snprintf(text, sizeof text, "File: %-16sDate: %2d/%d/%d    Time: %2d:%02d %cm               Page: ", name,
                now.tm_mon + 1, now.tm_mday, now.tm_year + 1900, shown_hour, now.tm_min, hour < 12 ? 'a' : 'p');
  return text;
}

enum class PassEnd {
  printed,  // to its end, or stopped with Esc at a page end
  skipped,  // Abort at a printer check after the first
  failed,   // the printer did not take part of it
  stopped,  // Esc while the printer took nothing
};

// One pass over the file, from where it stands to its end.
struct FilePass {
  FilePass(TextSource& file_source, const std::string& header_text, int frame, int text_attr)
      : source(file_source), header(header_text), frame_color(frame), text_color(text_attr) {}

  TextSource& source;
  const std::string& header;
  int frame_color;
  int text_color;
  PrinterStream out;
  int line = 1;  // the printer line about to be written; 1: the page is not begun
  int page = 1;
  TextPiece piece;
  std::vector<std::string_view> text;  // the expanded line, one entry a column, its line feed last

  PassEnd not_sent() const { return out.stopped() ? PassEnd::stopped : PassEnd::failed; }

  void send_header() {
    out.put(header);
    out.put(std::to_string(page));
    out.put(header_end);
    line = first_text_line;
    ++page;
  }

  void send_columns(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) out.put(text[i]);
  }

  // The piece with its tabs expanded, and its line feed when there is room for it.
  void expand_piece() {
    text.assign(static_cast<std::size_t>(text_columns), std::string_view());
    const int columns = piece.lay_out([&](int column, int ch) {
      text[static_cast<std::size_t>(column)] = ch < 0 ? std::string_view(" ") : piece.bytes_of(ch);
    });
    text.resize(static_cast<std::size_t>(columns));
    if (piece.line_end && columns < text_columns) text.emplace_back("\n");
  }

  // A page end within a folded line, after a continuation: the Esc test and the
  // printer check, then the next header. False when the file ends here.
  bool continuation_page_end(PassEnd& end) {
    line = 1;
    out.put(form_feed);
    if (!out.flush()) {
      end = not_sent();
      return false;
    }
    if (esc_key_waiting()) {
      end = PassEnd::printed;
      return false;
    }
    for (;;) {
      const int answer = critical_error_dialog(frame_color, text_color, device_printer, respond_retry_abort, 0, "");
      if (answer == 0) break;
      if (answer == 'A') {
        end = PassEnd::skipped;
        return false;
      }
    }
    send_header();
    return true;
  }

  // A line longer than 80 columns: its first 80, then the rest in lines under its
  // own indentation.
  bool fold(PassEnd& end) {
    send_columns(0, fold_width);
    out.put(line_end);
    if (++line == page_full) {
      out.put(form_feed);
      send_header();
    }
    std::size_t indent = 0;
    while (indent < text.size() && text[indent] == " ") ++indent;
    // Continuation lines need room after their indentation: a line that begins with
    // 80 blanks or more goes on from the first column.
    if (indent >= fold_width) indent = 0;
    const std::size_t width = fold_width - indent;
    std::size_t at = fold_width;
    for (bool finished = false; !finished;) {
      out.put(std::string(indent, ' '));
      for (std::size_t k = 0; k < width; ++k) {
        if (at + k >= text.size() || text[at + k] == "\n") {
          finished = true;
          break;
        }
        out.put(text[at + k]);
      }
      if (finished) out.put("\r");
      out.put(line_end);
      at += width;
      if (++line == page_full && !continuation_page_end(end)) return false;
    }
    return true;
  }

  PassEnd run() {
    PassEnd end = PassEnd::printed;
    for (;;) {
      if (!source.next_piece(piece)) {
        if (line != 1) out.put(form_feed);
        return out.flush() ? PassEnd::printed : not_sent();
      }
      if (line == 1) send_header();
      expand_piece();
      if (text.size() > static_cast<std::size_t>(fold_width)) {
        if (!fold(end)) return end;
      } else if (!text.empty()) {
        // The line feed goes before the carriage return, as the printer has always had it.
        send_columns(0, text.size());
        out.put("\r");
        ++line;
      }
      if (line == page_full) {
        line = 1;
        out.put(form_feed);
        if (!out.flush()) return not_sent();
        if (esc_key_waiting()) return PassEnd::printed;
      }
    }
  }
};

}  // namespace

int print_file(const char* name, int frame_color, int text_color) {
  platform::Machine& m = platform::machine();
  const std::unique_ptr<platform::TextFile> file = m.runtime.open_text(name);
  if (file == nullptr) return print_done;
  TextSource source(*file);
  const std::string header = header_text(name, m.runtime.local_time());
  // What an earlier job left unreported is not this file's.
  m.runtime.printer_forget_failure();
  for (;;) {
    // Before the file, and again from its start after the printer failed to take
    // part of it: the printer then shows as not ready until it takes bytes again.
    for (;;) {
      const int answer =
          critical_error_dialog(frame_color, text_color, device_printer, respond_retry_abort_continue, 0, "");
      if (answer == 0) break;
      if (answer == 'A') return print_stop_all;
      if (answer == 'C') return print_skipped;
    }
    // Each file is a job of its own, so that a file counts as printed only once the
    // printer has taken all of it.
    PrinterJob job;
    FilePass pass{source, header, frame_color, text_color};
    PassEnd end = pass.run();
    if (end == PassEnd::printed && job.end() == PrintSent::failed) end = PassEnd::failed;
    switch (end) {
      case PassEnd::printed:
      case PassEnd::stopped: return print_done;
      case PassEnd::skipped: return print_skipped;
      case PassEnd::failed: break;
    }
    if (!source.seek(0)) return print_skipped;
  }
}

}  // namespace corvina
