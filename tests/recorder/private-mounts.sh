#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a private mount namespace, so a test can change what the machine looks
# like to it alone:
#   --small-disk DIR SIZE  a tmpfs of SIZE at DIR, given to the command as ZELMORA_SMALL_DISK
#   --hide-lame            the installed libmp3lame cannot be loaded (an empty file over it)
#   private-mounts.sh OPTION... -- COMMAND [ARGUMENT...]
set -eu
PATH=$PATH:/usr/sbin:/sbin  # ldconfig, for a developer without root's PATH
if [ -z "${ZELMORA_IN_MOUNT_NAMESPACE:-}" ]; then
    export ZELMORA_IN_MOUNT_NAMESPACE=1
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare --mount -- "$0" "$@"
    fi
    exec unshare --mount --map-root-user -- "$0" "$@"
fi
while [ "$1" != "--" ]; do
    case $1 in
    --small-disk)
        mkdir -p "$2"
        mount -t tmpfs -o size="$3" zelmora-small-disk "$2"
        export ZELMORA_SMALL_DISK="$2"
        shift 3
        ;;
    --hide-lame)
        for library in $(ldconfig -p | awk '$1 == "libmp3lame.so.0" { print $NF }'); do
            mount --bind /dev/null "$(readlink -f "$library")"
        done
        shift
        ;;
    *)
        echo "private-mounts.sh: unknown option $1" >&2
        exit 2
        ;;
    esac
done
shift
exec "$@"
