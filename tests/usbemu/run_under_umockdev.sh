#!/bin/sh
# Runs a program under umockdev's preload library, so that a testbed it (or its parent) sets up
# replaces /sys and /dev for it. AddressSanitizer must not insist on coming first then.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
exec umockdev-wrapper "$@"
