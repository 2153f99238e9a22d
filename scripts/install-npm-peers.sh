#!/usr/bin/env bash
# Installs the npm Zmodem libraries that end-to-end tests use as the caller's
# program (the Zmodem code of terminals in a web browser) into a folder of the
# project, .npm-peers/ (or $KY_NPM_PEERS). Does nothing without npm, or when
# they are there already.
set -euo pipefail

dir="${KY_NPM_PEERS:-$(cd "$(dirname "$0")/.." && pwd)/.npm-peers}"
packages=(zmodem.js@0.1.10 zmodem2@1.2.1)

command -v npm >/dev/null || exit 0
[ -f "$dir/node_modules/zmodem.js/package.json" ] && [ -f "$dir/node_modules/zmodem2/package.json" ] && exit 0
mkdir -p "$dir"
echo "Installing into $dir: ${packages[*]}"
npm install --prefix "$dir" --no-audit --no-fund --loglevel=error "${packages[@]}"
