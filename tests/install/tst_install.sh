#!/usr/bin/env bash
# The installed program as a user gets it: `cmake --install` into a scratch
# prefix (mode "install"), or the Debian package of scripts/package unpacked
# with dpkg -x (mode "deb"). The tree is made read-only and the command line
# program runs from it as an ordinary user: it must find its data and put its
# settings into the XDG folders.
# Usage: tst_install.sh install|deb BUILD_DIR CMAKE
# Exit 77: skipped (the reason is printed).
set -uo pipefail
mode=$1 build=$2 cmake=$3

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

scratch=$(mktemp -d)
cleanup() { chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
chmod 755 "$scratch"

case $mode in
  install)
    prefix=$scratch/prefix
    "$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
    ;;
  deb)
    command -v dpkg >/dev/null || skip "dpkg is not installed"
    deb=$(ls -t "$build"/dxk740r_*.deb 2>/dev/null | head -n1)
    [ -n "$deb" ] || skip "no package in $build: scripts/package builds it"
    [ "$deb" -nt "$build/bin/dxk740r-cli" ] || skip "$deb is older than the build: run scripts/package again"
    dpkg -x "$deb" "$scratch/root" || fail "dpkg -x $deb failed"
    prefix=$scratch/root/usr
    depends=$(dpkg-deb -f "$deb" Depends)
    for d in libqt6core6 libqt6serialport6 shared-mime-info; do
      [[ $depends == *"$d"* ]] || fail "the package does not depend on $d: $depends"
    done
    ;;
  *) fail "unknown mode $mode" ;;
esac

share=$prefix/share
for f in bin/dxk740r-cli bin/dxk740r-vdrive share/dxk740r/DXK740R.ini share/dxk740r/dat/Inverter.ini \
         share/dxk740r/lng/English.ini share/dxk740r/help/en/index.html \
         "share/dxk740r/dat/QRC5E(V120)/QRC5E(Eng).chm/html/a001.htm" \
         "share/dxk740r/dat/QRC5E(V120)/QRC5E(Eng).hlp/0001.htm" \
         share/applications/dxk740r.desktop share/mime/packages/dxk740r.xml \
         share/icons/hicolor/scalable/apps/dxk740r.svg share/man/man1/dxk740r-cli.1 share/man/man1/dxk740r-vdrive.1; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
if [ -e "$build/bin/dxk740r" ]; then
  [ -x "$prefix/bin/dxk740r" ] || fail "the desktop program is not installed"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/dxk740r.desktop" || fail "the desktop entry is not valid"
fi

# An ordinary user, who cannot write the installed tree.
chmod -R a-w "$prefix"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "running as root and setpriv is missing: cannot test a read-only tree"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
home=$scratch/home work=$scratch/work
mkdir -p "$home" "$work"
chmod 777 "$home" "$work"
run() {
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
     XDG_DATA_HOME="$home/.local/share" "${as_user[@]}" "$@")
}

out=$(run "$prefix/bin/dxk740r-cli" --help 2>&1) || fail "dxk740r-cli --help failed: $out"
[[ $out == *convert* ]] || fail "dxk740r-cli --help does not list convert: $out"

printf '###\r\nQRC5E\r\n-4037\r\nV120\r\nEnglish\r\nNo Comments.\r\n0\r\n0\r\n0001,321,0,0\r\n' > "$work/in.dxk"
chmod 644 "$work/in.dxk"
out=$(run "$prefix/bin/dxk740r-cli" --lang English --type QRC5E --cpu V120 --form -4037 convert in.dxk out.csv 2>&1) \
  || fail "convert from the installed tree failed: $out"
[ -s "$work/out.csv" ] || fail "convert wrote no out.csv"
grep -q '0001' "$work/out.csv" || fail "out.csv has no row 0001"
grep -q '321' "$work/out.csv" || fail "out.csv lost the value 321"
[ -f "$home/.config/DXK740R/DXK740R.ini" ] || fail "the settings did not move to \$XDG_CONFIG_HOME/DXK740R"
cmp -s "$home/.config/DXK740R/DXK740R.ini" "$share/dxk740r/DXK740R.ini" \
  || grep -q '^\[Language\]' "$home/.config/DXK740R/DXK740R.ini" || fail "the user's settings did not start from the shipped ones"
echo "PASS: $mode"
