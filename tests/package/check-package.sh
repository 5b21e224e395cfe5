#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what it holds and what it depends
# on: check-package.sh BUILD_DIR PROGRAM...
set -euo pipefail
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$(ls "$work"/tessaril_*_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
depends=$(dpkg-deb -f "$deb" Depends)
status=0
need() {
  if ! grep -qxF "$1" <<<"$contents"; then
    echo "missing from the package: $1" >&2
    status=1
  fi
}
for program in "$@"; do
  need "./usr/bin/$program"
done
need ./usr/share/applications/tessaril.desktop
need ./usr/share/icons/hicolor/scalable/apps/tessaril.svg
need ./usr/lib/systemd/user/tessaril.service

for dependency in mpd libsqlite3-0 libmpdclient2; do
  if ! grep -qE "(^|, )$dependency( |,|$)" <<<"$depends"; then
    echo "the package does not depend on $dependency: $depends" >&2
    status=1
  fi
done
if [[ " $* " == *" tessaril2 "* ]] && ! grep -q 'libqt6widgets6' <<<"$depends"; then
  echo "the package does not depend on Qt's widgets: $depends" >&2
  status=1
fi

# The menu entry is valid and starts the windowed program.
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/tessaril.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || status=1
fi
grep -qx 'Exec=tessaril2' "$entry" || { echo "the menu entry does not start tessaril2" >&2; status=1; }
grep -qx 'ExecStart=/usr/bin/tessaril' "$work/root/usr/lib/systemd/user/tessaril.service" || {
  echo "the user unit does not start the headless program" >&2
  status=1
}
[ $status -eq 0 ] && echo "package ok: $(basename "$deb") ($depends)"
exit $status
