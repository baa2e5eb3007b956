/*
 * Shows the help file in a popup box and pages through it until Esc. show_help first makes sure
 * there is a work block, then opens the file, reads it into a leased region with its tables, and
 * hands both to run_box. The file is looked for in a fixed order, and a path that worked is kept
 * in help_path for the next call. The page shown first comes from the current help topic, later
 * ones from the keys.
 */
#include "view/help.h"

#include <memory>
#include <vector>

#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "common/program_values.h"
#include "common/work_regions.h"
#include "ui/primitives.h"
#include "view/help_file.h"
#include "view/help_search.h"

namespace corvina {

// The position of a name here is its index in HelpTables::topics, for the reader and for
// first_page alike. Names must be lower case, since the names in the file are lowered before they
// are compared.
const std::array<std::string_view, 10> help_topics = {
    "attr", "copy", "delete", "execute", "filespec", "move", "rename", "time", "verify", "sort"};

namespace {

// The help box and its labels.
constexpr int box_top = 7;
constexpr int box_left = 15;
constexpr int box_height = 14;
constexpr int box_width = 50;
constexpr int text_column = 18;
// The 11 lines of a page fill rows 9 to 19, just above the bottom frame in row 20.
constexpr int first_text_row = 9;
static_assert(box_save_bytes(box_height, box_width) <= region_dialog_save.size);
constexpr const char* label_help = " Help ";
constexpr const char* label_exit = " Esc - Exit ";
// The three page labels are all 11 characters wide, the shorter ones filled up with the frame's
// double line, so each fully covers the one before.
constexpr const char* label_last_page = "\xCD\xCD\xCD\xCD\xCD PgUp ";
constexpr const char* label_first_page = "\xCD\xCD\xCD\xCD\xCD PgDn ";
constexpr const char* label_middle_page = " PgUp/PgDn ";

constexpr std::uint16_t key_esc = platform::key_code("Esc");
constexpr std::uint16_t key_pgdn = platform::key_code("PgDn");
constexpr std::uint16_t key_pgup = platform::key_code("PgUp");
constexpr std::uint16_t key_ctrl_pgup = platform::key_code("Ctrl+PgUp");
constexpr std::uint16_t key_ctrl_pgdn = platform::key_code("Ctrl+PgDn");

// F1 on the command line comes while no browser holds the work block: the help
// then lends itself a block of its own for the regions it and its dialogs use.
class WorkBlockForHelp {
 public:
  // When a block is already there, own_ stays empty, and that tells the destructor to leave the
  // program's pointer alone.
  WorkBlockForHelp() {
    if (program().listing_buffer != nullptr) return;
    own_.resize(rows_offset);
    program().listing_buffer = own_.data();
    program().listing_buffer_size = own_.size();
  }
  ~WorkBlockForHelp() {
    if (own_.empty()) return;
    program().listing_buffer = nullptr;
    program().listing_buffer_size = 0;
  }
  // The program holds a pointer into own_, so this object must stay the only one that sets and
  // clears it.
  WorkBlockForHelp(const WorkBlockForHelp&) = delete;
  WorkBlockForHelp& operator=(const WorkBlockForHelp&) = delete;

 private:
  std::vector<std::uint8_t> own_;
};

// With start drive 2 and directory \TOOLS this gives C:\TOOLS\corvina.hlp; a root directory
// already ends in its backslash and gets no second one.
std::string start_directory_copy() {
  std::string path(1, static_cast<char>('A' + program().start_drive));
  path += ':';
  path += program().start_dir;
  if (!path.ends_with('\\')) path += '\\';
  path += help_file_name;
  return path;
}

std::unique_ptr<platform::TextFile> open_help(const std::string& path) {
  return platform::machine().runtime.open_text(path);
}

// Finds and opens the help file; null when the help ends without it.
std::unique_ptr<platform::TextFile> open_help_file() {
  std::string path = start_directory_copy();
  // A missing copy in the start directory is not an error: its record is dropped.
  auto file = critical_call([&] { return open_help(path); }).value;
  if (file) {
    help_path() = path;
    return file;
  }
  // The program's own copy is read from the host, on a drive or not.
  if (!shipped_help_file().empty()) {
    // This success leaves help_path as it was, so only DOS paths are remembered there.
    if (auto shipped = platform::machine().runtime.open_program_text(shipped_help_file())) return shipped;
  }
  // A remembered path skips both the question and the search over the drives.
  if (!help_path().empty()) {
    path = help_path();
  } else {
    if (message_dialog(msg_help_not_here, program().popup_frame_color, program().popup_text_color,
                       respond_continue_abort) == 'A')
      return nullptr;
    if (!search_drives_for_help(path)) return nullptr;
    help_path() = path;
  }
  // R tries the same path again; any other answer ends the help. An open that fails without a
  // critical error is reported as file not found.
  for (;;) {
    auto [opened, critical] = critical_call([&] { return open_help(path); });
    if (opened) return std::move(opened);
    const int error = critical != 0 ? critical : platform::dos_file_not_found;
    if (critical_error_dialog(program().popup_frame_color, program().popup_text_color, device_disk, respond_retry_abort,
                              error, "Help file not available") != 'R')
      return nullptr;
  }
}

void write_at(int column, int row, std::string_view text) {
  place_cursor(column, row);
  write_text(text);
}

// A help line as the box shows it: every byte as its glyph, so that a carriage
// return, backspace or bell shows (as ♪, ◘, •) instead of moving the cursor out of
// the box or sounding.
void write_line_at(int column, int row, std::string_view line) {
  place_cursor(column, row);
  write_glyphs(line);
}

// Blanks rows 8 to 19, columns 17 to 62, before writing, because a shorter page would leave lines
// of the last one standing. Then it sets the label in the bottom frame.
void show_page(const char* text, const HelpTables& tables, int page) {
  set_text_attr(program().help_text_color);
  for (int row = box_top + 1; row < box_top + box_height - 1; ++row)
    write_at(text_column - 1, row, std::string(46, ' '));
  int row = first_text_row;
  for (std::string_view line : help_page_text(text, tables, page))
    write_line_at(text_column, row++, line);
  set_text_attr(program().help_frame_color);
  const char* label = label_middle_page;
  // The last page is tested first, so a help of a single page takes the last-page label.
  if (page + 1 >= help_page_count(tables))
    label = label_last_page;
  else if (page == 0)
    label = label_first_page;
  write_at(52, box_top + box_height - 1, label);
  place_cursor(0, 0);
}

// An unknown topic gives page 0, and so does a known one without a mark in the file, as the table
// starts out zeroed.
int first_page(const HelpTables& tables) {
  for (std::size_t t = 0; t < help_topics.size(); ++t)
    if (program().help_topic == help_topics[t]) return tables.topics[t];
  return 0;
}

// Both cases give the same index, c and C both 2; -1 makes run_box ignore the key.
int letter_index(std::uint16_t code) {
  int c = platform::char_of(code);
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Pages through the help until Esc.
void run_box(const char* text, const HelpTables& tables) {
  // The box keeps a pointer to this lease, so the lease must last until close_popup_box has run.
  const RegionLease box_save(region_dialog_save);
  const PopupBox box{.top = box_top,
                     .left = box_left,
                     .height = box_height,
                     .width = box_width,
                     .frame_color = program().help_frame_color,
                     .text_color = program().help_text_color,
                     .save = &box_save};
  open_popup_box(box);
  set_text_attr(program().help_frame_color);
  write_at(37, box_top, label_help);
  write_at(17, box_top + box_height - 1, label_exit);
  const int pages = help_page_count(tables);
  int page = first_page(tables);
  show_page(text, tables, page);
  for (;;) {
    std::uint16_t code = platform::machine().keyboard.read_key();
    int next = page;
    if (code == key_esc) {
      close_popup_box(box);
      return;
    } else if (code == key_pgdn) {
      // At either end the key is dropped without drawing the page again.
      if (page + 1 >= pages) continue;
      next = page + 1;
    } else if (code == key_pgup) {
      if (page == 0) continue;
      next = page - 1;
    } else if (code == key_ctrl_pgup) {
      next = 0;
    } else if (code == key_ctrl_pgdn) {
      next = pages - 1;
    } else if (int letter = letter_index(code); letter >= 0) {
      // A letter without a mark leads to page 0. The reader has already reset entries past the
      // last page, so the value needs no range test.
      next = tables.letters[static_cast<std::size_t>(letter)];
    } else {
      continue;
    }
    page = next;
    show_page(text, tables, page);
  }
}

}  // namespace

void show_help() {
  // Declared first so that it is destroyed last, after the lease on the text region below.
  WorkBlockForHelp block;
  auto file = open_help_file();
  if (!file) return;
  // read_help_text gets a bare pointer and stops by help_text_limit alone, so the region must have
  // exactly that size.
  static_assert(help_text_limit == region_help_text.size);
  const RegionLease text_area(region_help_text);
  const std::span<std::uint8_t> area = text_area.bytes();
  if (area.empty()) return;
  char* text = reinterpret_cast<char*>(area.data());
  HelpTables tables;
  if (read_help_text(*file, text, tables) == HelpRead::too_large) {
    message_dialog(msg_help_too_large, program().popup_frame_color, program().popup_text_color, respond_any_key);
    return;
  }
  run_box(text, tables);
}

}  // namespace corvina
