#!/usr/bin/env bash
# Idle CPU with the install overlay showing a download, next to the home page in the same start
# (bench/install_overlay.mjs). It reports; it never fails on a figure. Environment as in
# install_overlay.mjs.
exec "$(dirname "$0")/live_page.sh" install_overlay.mjs
