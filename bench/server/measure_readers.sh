#!/usr/bin/env bash
# What readers of a large page get, and what static files cost, for the
# program as built before and after a change (bench/pages/measure_pages.sh's
# cases fast, read10, read50, read200, bound and static, with plimod):
#   bash bench/server/measure_readers.sh [options] BEFORE AFTER
# BEFORE and AFTER are build folders (or their bin/); the options are those
# of measure_pages.sh (--programs, --sides, --keep, --cases). READERS_CAP=S
# stops a slow reader after S s (default 90: the 10x front page takes some
# 23 minutes at 10 KB/s); its line then says whether its connection was
# still open. Takes about ten minutes. Needs root for unshare, curl, iconv,
# python3 and wrk.
exec bash "$(dirname "$0")/../pages/measure_pages.sh" --programs plimod --cases "fast read10 read50 read200 bound static" "$@"
