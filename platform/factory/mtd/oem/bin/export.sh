#!/bin/sh
# Configuration export: the settings in use (config.xml, mac.xml, web.xml, custom_button.xml and a
# consistent copy of devices.db, taken while the controller runs) packed into one gzip'd tar archive,
# /tmp/export/configBackup, readable by its owner only: it holds the web users' password hashes.
# The archive is what import.sh takes back. Exit status 0 only when the archive is whole and in place.
set -u
umask 077
config=/mnt/mtd/param/config
outdir=/tmp/export
out="$outdir/configBackup"

mkdir -p "$outdir" || exit 1
stage=$(mktemp -d "$outdir/.stage.XXXXXX") || exit 1
part="$stage.tar.gz"
trap 'rm -rf "$stage" "$part"' EXIT

names=""
for name in config.xml mac.xml web.xml custom_button.xml; do
  if [ -f "$config/$name" ]; then
    cp "$config/$name" "$stage/$name" || exit 1
    names="$names $name"
  fi
done
if [ -f "$config/devices.db" ]; then
  # The online backup of sqlite3, not a file copy: the controller may be writing the database.
  sqlite3 -batch -bail -init /dev/null -readonly "$config/devices.db" ".backup '$stage/devices.db'" || exit 1
  names="$names devices.db"
fi
[ -n "$names" ] || { echo "export.sh: no settings to export" >&2; exit 1; }

# shellcheck disable=SC2086 # the names are ours, one word each
tar -czf "$part" -C "$stage" $names || exit 1
mv -f "$part" "$out" || exit 1
exit 0
