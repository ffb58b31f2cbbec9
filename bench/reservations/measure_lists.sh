#!/usr/bin/env bash
# Whether the reservation list follows the server while it fails, for both
# programs as built before and after a change (bench/pages/measure_pages.sh's
# cases sides, hung and refusing):
#   bash bench/reservations/measure_lists.sh [options] BEFORE AFTER
# BEFORE and AFTER are build folders (or their bin/); the options are those
# of measure_pages.sh (--programs, --sides, --keep, --cases). Takes two or
# three minutes. Needs root for unshare, curl and iconv.
exec bash "$(dirname "$0")/../pages/measure_pages.sh" --cases "sides hung refusing" "$@"
