#!/usr/bin/env bash
# `make bench` entry: size of the UI's first screen and of ui/dist, and time to the login form.
set -euo pipefail
exec node "$(dirname "$0")/firstscreen.mjs" "$@"
