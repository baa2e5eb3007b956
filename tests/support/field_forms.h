#pragma once
// The forms in which the callers of the field editor use it (buffer length, window,
// separator, refused characters, keep, case), for the editor's tests and its fuzz
// target.
#include <array>

#include "ui/field_editor.h"

namespace corvina::test {

// A form is the editor's options without the place; the test puts it somewhere.
using Form = FieldOptions;
constexpr FieldOptions placed(Form form, int row, int column, int attr) {
  form.row = row;
  form.column = column;
  form.attr = attr;
  return form;
}

inline constexpr Form command_form{.length = 80, .width = 45, .letter_case = LetterCase::upper};
inline constexpr Form target_form{
    .length = 80, .width = 45, .refused = refused_in_paths, .letter_case = LetterCase::upper};
inline constexpr Form free_kept{.length = 80, .width = 45, .keep_text = true};
inline constexpr Form filespec_form{.length = 13,
                                    .width = 13,
                                    .refused = refused_in_patterns,
                                    .separator = '.',
                                    .keep_text = true,
                                    .letter_case = LetterCase::upper};
inline constexpr Form rename_form{.length = 13,
                                  .width = 13,
                                  .refused = refused_in_names,
                                  .separator = '.',
                                  .keep_text = true,
                                  .letter_case = LetterCase::upper};
inline constexpr Form date_form{.length = 9,
                                .width = 9,
                                .refused = refused_in_dates_and_times,
                                .separator = '/',
                                .keep_text = true,
                                .letter_case = LetterCase::lower};
inline constexpr Form time_form{.length = 7,
                                .width = 7,
                                .refused = refused_in_dates_and_times,
                                .separator = ':',
                                .keep_text = true,
                                .letter_case = LetterCase::lower};

inline constexpr std::array all_forms{command_form, target_form, free_kept, filespec_form,
                                  rename_form,  date_form,   time_form};

}  // namespace corvina::test
