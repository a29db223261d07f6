#!/bin/sh
# in-keyring.sh DBUS_RUN_SESSION GNOME_KEYRING_DAEMON COMMAND...: runs COMMAND
# on a session bus of its own with an unlocked keyring in a temporary home.
set -eu
bus=$1
daemon=$2
shift 2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home" XDG_DATA_HOME="$home/share"
"$bus" -- sh -c 'printf test | "$0" --unlock --components=secrets >/dev/null && exec "$@"' "$daemon" "$@"
