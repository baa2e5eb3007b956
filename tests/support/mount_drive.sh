#!/usr/bin/env bash
# Mounts a drive for the mount tests, and takes it down again.
#   mount_drive.sh ntfs MOUNT WORK        an NTFS image in WORK, through ntfs-3g
#   mount_drive.sh fat MOUNT WORK [KB]    a FAT image in WORK, through fusefat
#   mount_drive.sh ssh MOUNT WORK         WORK/server through sshfs (its cache off, so
#                                         that a change on the server shows at once), from a private
#                                         sshd on 127.0.0.1 with keys made in WORK
#   mount_drive.sh down MOUNT WORK        unmounts MOUNT and stops WORK's sshd
# Exits 77 with the reason on standard error when this machine cannot mount one.
set -u
what=$1 mount=$2 work=$3
skip() { echo "$*" >&2; exit 77; }
need() { for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/deps)"; done; }
PATH=$PATH:/usr/sbin:/sbin

case $what in
down)
  fusermount3 -u -z "$mount" 2>/dev/null || fusermount -u -z "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
  if [ -f "$work/sshd.pid" ]; then kill "$(cat "$work/sshd.pid")" 2>/dev/null; rm -f "$work/sshd.pid"; fi
  exit 0 ;;
esac

[ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no usable /dev/fuse"
mkdir -p "$mount" "$work"
case $what in
ntfs)
  need mkntfs ntfs-3g
  [ "$(id -u)" -eq 0 ] || skip "ntfs-3g mounts an image only as root"
  truncate -s 16M "$work/ntfs.img" && mkntfs -F -q -f "$work/ntfs.img" >/dev/null 2>&1 || skip "mkntfs failed"
  ntfs-3g "$work/ntfs.img" "$mount" 2>"$work/ntfs.log" || skip "ntfs-3g: $(cat "$work/ntfs.log")" ;;
fat)
  need mkfs.vfat fusefat
  truncate -s "${4:-4096}K" "$work/fat.img" && mkfs.vfat "$work/fat.img" >/dev/null 2>&1 || skip "mkfs.vfat failed"
  fusefat -o rw+ "$work/fat.img" "$mount" >"$work/fat.log" 2>&1 || skip "fusefat: $(cat "$work/fat.log")" ;;
ssh)
  need sshd ssh-keygen sshfs
  sftp=""
  for candidate in /usr/lib/openssh/sftp-server /usr/libexec/openssh/sftp-server /usr/libexec/sftp-server; do
    [ -x "$candidate" ] && sftp=$candidate && break
  done
  [ -n "$sftp" ] || skip "no sftp-server"
  mkdir -p "$work/server"
  ssh-keygen -q -t ed25519 -N '' -f "$work/host_key" </dev/null >/dev/null || skip "ssh-keygen failed"
  ssh-keygen -q -t ed25519 -N '' -f "$work/user_key" </dev/null >/dev/null || skip "ssh-keygen failed"
  cp "$work/user_key.pub" "$work/authorized_keys"
  chmod 600 "$work/authorized_keys"
  [ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
  started=""
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$(( 20000 + (RANDOM % 20000) ))
    cat >"$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
Subsystem sftp $sftp
EOF
    if "$(command -v sshd)" -f "$work/sshd_config" -E "$work/sshd.log" 2>>"$work/sshd.log"; then
      for wait in $(seq 50); do [ -s "$work/sshd.pid" ] && break; sleep 0.1; done
      [ -s "$work/sshd.pid" ] && started=$port && break
    fi
  done
  [ -n "$started" ] || skip "sshd did not start: $(tail -3 "$work/sshd.log")"
  if ! sshfs -p "$started" -o IdentityFile="$work/user_key" -o StrictHostKeyChecking=no \
       -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR \
       -o dir_cache=no -o attr_timeout=0 -o entry_timeout=0 \
       "$(id -un)@127.0.0.1:$work/server" "$mount" 2>"$work/sshfs.log"; then
    kill "$(cat "$work/sshd.pid")" 2>/dev/null
    skip "sshfs: $(cat "$work/sshfs.log")"
  fi ;;
*) echo "mount_drive.sh: unknown kind $what" >&2; exit 2 ;;
esac
exit 0
