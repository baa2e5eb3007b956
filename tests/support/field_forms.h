#pragma once
// The forms in which the callers of the field editor use it (buffer length, window,
// separator, refused characters, keep, case), for the editor's tests and its fuzz
// target.
#include <array>

#include "ui/field_editor.h"

namespace corvina::test {

struct Form {
  int length;
  int width;
  const char* separator;
  const char* refused;
  int keep;
  int letter_case;
};
inline const Form command_form{80, 45, "", nullptr, 0, case_upper};
inline const Form target_form{80, 45, "", refused_set_1, 0, case_upper};
inline const Form free_kept{80, 45, "", nullptr, 1, 0};
inline const Form filespec_form{13, 13, ".", refused_set_2, 1, case_upper};
inline const Form rename_form{13, 13, ".", refused_set_3, 1, case_upper};
inline const Form date_form{9, 9, "/", refused_set_4, 1, case_lower};
inline const Form time_form{7, 7, ":", refused_set_4, 1, case_lower};

inline const std::array all_forms{command_form, target_form, free_kept, filespec_form,
                                  rename_form,  date_form,   time_form};

}  // namespace corvina::test
