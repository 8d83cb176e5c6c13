#!/bin/sh
# Configuration import: takes the uploaded backup /tmp/upload/configBackup (a gzip'd tar archive as
# export.sh makes it) and puts its settings files in place of the ones in use. The upload comes from
# outside and is treated as hostile:
#   - it is unpacked, bounded in size, into a private temporary directory, never in place;
#   - only the known file names are taken (config.xml, mac.xml, web.xml, custom_button.xml, devices.db,
#     also as "./name"); every other entry (paths, "..", absolute names, unknown names) is left out;
#   - each file taken must be a plain file that the unit's own readers take, as the controller reads it
#     (settings_check, beside this script: start-up's repairs done on a private copy, then the readers'
#     checks; a device database of the shipped schema whose every row reads; an admin account; a
#     unicast MAC);
#   - when any file taken fails its check, nothing at all is replaced;
#   - nothing of the archive is ever run.
# Each file is replaced by a rename, so a settings file is always either the old or the new one.
# Exit status 0 when every file taken is in place, 1 when the import was refused.
set -u
umask 077
backup=/tmp/upload/configBackup
config=/mnt/mtd/param/config
limit=16777216 # bytes of the unpacked archive
known="config.xml mac.xml web.xml custom_button.xml devices.db"
case "$0" in */*) checker="${0%/*}/settings_check" ;; *) checker=./settings_check ;; esac

fail() {
  echo "import.sh: $*" >&2
  exit 1
}

[ -f "$backup" ] && [ ! -L "$backup" ] || fail "no backup uploaded"
[ -x "$checker" ] || fail "no $checker to check the backup with"
work=$(mktemp -d /tmp/import.XXXXXX) || fail "no temporary directory"
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" || fail "no temporary directory"

# Unpacked into memory-bounded plain tar first: a small upload must not unpack into a huge one.
gzip -dc < "$backup" 2>/dev/null | head -c $((limit + 1)) > "$work/backup.tar"
size=$(wc -c < "$work/backup.tar")
[ "$size" -gt 0 ] || fail "the backup is not a gzip'd archive"
[ "$size" -le "$limit" ] || fail "the backup unpacks to more than $limit bytes"
tar -tf "$work/backup.tar" > "$work/list" 2>/dev/null || fail "the backup is not a tar archive"

# The entries to extract: exact known names only.
: > "$work/wanted"
while IFS= read -r entry; do
  taken=""
  for name in $known; do
    if [ "$entry" = "$name" ] || [ "$entry" = "./$name" ]; then
      taken="$name"
    fi
  done
  if [ -n "$taken" ]; then
    printf '%s\n' "$entry" >> "$work/wanted"
  else
    echo "import.sh: entry left out: $entry" >&2
  fi
done < "$work/list"
[ -s "$work/wanted" ] || fail "the backup holds no settings file"
tar -xof "$work/backup.tar" -C "$work/files" -T "$work/wanted" 2>/dev/null || fail "the backup cannot be unpacked"

taken=""
for name in $known; do
  file="$work/files/$name"
  [ -e "$file" ] || [ -L "$file" ] || continue
  [ -f "$file" ] && [ ! -L "$file" ] || fail "$name is not a plain file"
  # The check says why on its own line before the refusal.
  TMPDIR="$work" "$checker" "$name" "$file" || fail "$name does not pass its check"
  taken="$taken $name"
done
[ -n "$taken" ] || fail "the backup holds no settings file"

# Every copy is made before the first rename, so that a full flash refuses the import as a whole.
for name in $taken; do
  cp "$work/files/$name" "$config/.$name.import" && chmod 644 "$config/.$name.import" || {
    for n in $taken; do rm -f "$config/.$n.import"; done
    fail "$name cannot be copied into place"
  }
done
for name in $taken; do
  mv -f "$config/.$name.import" "$config/$name" || fail "$name cannot be put in place"
done
sync
rm -f "$backup"
exit 0
