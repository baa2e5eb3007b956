/*
 * Translates host errno values into DOS error numbers and looks up what 59h reports with each
 * number. critical_code picks out the conditions that count as critical and gives 0 for the rest,
 * which ordinary_code then maps through a table. extended_error_for works from the DOS number
 * alone, so it serves both kinds. The functions hold no state and expect positive errno values, so
 * a caller with a negative result negates it first.
 */
#include "platform/dos/dos_errors.h"

#include <cerrno>

namespace corvina::platform {

namespace {

struct ErrnoCode {
  int host;
  std::uint16_t dos;
};

// ENOENT has no row because its answer depends on where in the path the name stood; ordinary_code
// handles it before the search. Rows giving dos_access_denied agree with the fallback for errors
// not listed.
constexpr ErrnoCode ordinary_table[] = {
    {ENOTDIR, dos_path_not_found},  {ENAMETOOLONG, dos_path_not_found},
    {ELOOP, dos_path_not_found},    {EACCES, dos_access_denied},
    {EPERM, dos_access_denied},     {EEXIST, dos_access_denied},
    {ENOTEMPTY, dos_access_denied}, {EISDIR, dos_access_denied},
    {ETXTBSY, dos_access_denied},   {EBUSY, dos_access_denied},
    {ENOSPC, dos_access_denied},    {EDQUOT, dos_access_denied},
    {EFBIG, dos_access_denied},     {EINVAL, dos_access_denied},
    {EMLINK, dos_access_denied},    {EOPNOTSUPP, dos_access_denied},
    {EMFILE, dos_too_many_open},    {ENFILE, dos_too_many_open},
    {ENOMEM, dos_insufficient_memory}, {EXDEV, dos_not_same_device},
    {EBADF, dos_invalid_handle},
};

// DOS error classes, suggested actions and loci (59h).
enum : std::uint8_t { class_resource = 1, class_authorization = 3, class_application = 7,
                      class_not_found = 8, class_media = 11, class_exists = 12, class_unknown = 13 };
enum : std::uint8_t { action_abort = 4, action_reenter = 3, action_user = 7 };
enum : std::uint8_t { locus_unknown = 1, locus_block = 2, locus_memory = 5 };

struct CodeInfo {
  std::uint16_t code;
  std::uint8_t error_class, action, locus;
};

// A code without a row still gets an answer: unknown class, abort and unknown locus, as
// extended_error_for sets them before it searches.
constexpr CodeInfo info_table[] = {
    {dos_invalid_function, class_application, action_abort, locus_unknown},
    {dos_file_not_found, class_not_found, action_reenter, locus_block},
    {dos_path_not_found, class_not_found, action_reenter, locus_block},
    {dos_too_many_open, class_resource, action_abort, locus_unknown},
    {dos_access_denied, class_authorization, action_reenter, locus_block},
    {dos_invalid_handle, class_application, action_abort, locus_unknown},
    {dos_insufficient_memory, class_resource, action_abort, locus_memory},
    {dos_invalid_access, class_application, action_abort, locus_unknown},
    {dos_invalid_drive, class_not_found, action_reenter, locus_block},
    {dos_remove_current_dir, class_authorization, action_reenter, locus_block},
    {dos_not_same_device, class_unknown, action_reenter, locus_block},
    {dos_no_more_files, class_not_found, action_reenter, locus_block},
    {dos_write_protected, class_media, action_user, locus_block},
    {dos_drive_not_ready, class_media, action_user, locus_block},
    {dos_seek_error, class_media, action_abort, locus_block},
    {dos_write_fault, class_media, action_abort, locus_block},
    {dos_read_fault, class_media, action_abort, locus_block},
    {dos_file_exists, class_exists, action_reenter, locus_block},
};

}  // namespace

// `writing` matters for EIO alone: the same errno is a write fault in one direction and a read
// fault in the other. A read-only file system is reported as write-protected either way.
int critical_code(int host_errno, bool writing) {
  switch (host_errno) {
    case ENOMEDIUM:
    case ENXIO:
    // The medium is out of reach: a mount whose server or process went away.
    case ENOTCONN:
    case ESTALE:
    case EHOSTDOWN:
    case ENODEV:
      return dos_drive_not_ready;
    case EROFS:
      return dos_write_protected;
    case EIO:
      return writing ? dos_write_fault : dos_read_fault;
    default:
      return 0;
  }
}

// Has to list the same codes that critical_code can return; a condition added there needs its code
// here too.
bool is_critical(int dos_code) {
  return dos_code == dos_drive_not_ready || dos_code == dos_write_protected || dos_code == dos_write_fault ||
         dos_code == dos_read_fault;
}

int ordinary_code(int host_errno, bool final_entry) {
  if (host_errno == ENOENT) return final_entry ? dos_file_not_found : dos_path_not_found;
  for (const ErrnoCode& e : ordinary_table) {
    if (e.host == host_errno) return e.dos;
  }
  return dos_access_denied;
}

ExtendedError extended_error_for(int code) {
  ExtendedError error;
  error.code = static_cast<std::uint16_t>(code);
  error.error_class = class_unknown;
  error.action = action_abort;
  error.locus = locus_unknown;
  // The search runs through the whole table, so if a code had two rows the later one would win.
  for (const CodeInfo& info : info_table) {
    if (info.code == code) {
      error.error_class = info.error_class;
      error.action = info.action;
      error.locus = info.locus;
    }
  }
  return error;
}

}  // namespace corvina::platform
