#!/bin/bash
# The installation into a folder of its own: both programs with their help
# files and the calendar's large picture next to them, their commands in
# bin, valid desktop entries (the player's opening MIDI files), and both
# icons at every size and as SVG in the icon theme's folders.
#   install_test.sh BUILD_DIR DESTDIR
set -u
build=$1
root=$2
rm -rf "$root"
fails=0
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}

DESTDIR=$root cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || {
    echo "FAIL: cmake --install failed:"
    tail -20 "$root.log"
    exit 1
}
prefix=$root/usr
lib=$(cd "$prefix" && ls -d lib*/yuledays 2>/dev/null | head -1)
[ -n "$lib" ] || { echo "FAIL: no lib*/yuledays under $prefix"; exit 1; }

for f in yulecal YULECAL.Hlp YULECAL.Bmp zymplay; do
    [ -e "$prefix/$lib/$f" ] || fail "$lib/$f is missing"
done
for cmd in yulecal zymplay; do
    [ -x "$prefix/bin/$cmd" ] || fail "bin/$cmd is not a command"
done
# The player's help, wherever the build keeps one.
if [ -e "$build/bin/zymplay.Hlp" ] && [ ! -e "$prefix/$lib/zymplay.Hlp" ]; then
    fail "$lib/zymplay.Hlp is missing"
fi

# The large picture: a 1600 x 1200 true-colour BMP, bottom row first.
bmp=$prefix/$lib/YULECAL.Bmp
if [ -e "$bmp" ]; then
    header=$(od -An -tu4 -j18 -N8 "$bmp" | tr -s ' ')
    bits=$(od -An -tu2 -j28 -N2 "$bmp" | tr -d ' ')
    [ "$(head -c2 "$bmp")" = BM ] || fail "YULECAL.Bmp does not begin with BM"
    [ "$header" = " 1600 1200" ] || fail "YULECAL.Bmp is$header, not 1600 x 1200"
    [ "$bits" = 24 ] || fail "YULECAL.Bmp has $bits bits per pixel, not 24"
    [ "$(stat -c %s "$bmp")" = $((54 + 1600 * 1200 * 3)) ] || fail "YULECAL.Bmp has the wrong size"
fi

apps=$prefix/share/applications
for entry in yuledays zymplay; do
    if [ ! -f "$apps/$entry.desktop" ]; then
        fail "share/applications/$entry.desktop is missing"
        continue
    fi
    out=$(desktop-file-validate "$apps/$entry.desktop" 2>&1) || fail "$entry.desktop: $out"
    [ -z "$out" ] || fail "$entry.desktop: $out"
    icon=$(sed -n 's/^Icon=//p' "$apps/$entry.desktop")
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$apps/$entry.desktop")
    [ -x "$prefix/bin/$exec" ] || fail "$entry.desktop starts $exec, which is not in bin"
    for size in 16 32 48 64 128 256; do
        png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
        if [ ! -f "$png" ]; then
            fail "no $size px icon $icon"
        elif [ "$(identify -format %wx%h "$png")" != "${size}x${size}" ]; then
            fail "$png is $(identify -format %wx%h "$png")"
        fi
    done
    svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
    grep -q '<svg' "$svg" 2>/dev/null || fail "no scalable icon $icon"
done
grep -q '^MimeType=.*audio/midi;' "$apps/zymplay.desktop" ||
    fail "the player's desktop entry does not open audio/midi"
grep -q '^Exec=zymplay %[fFuU]' "$apps/zymplay.desktop" ||
    fail "the player's desktop entry does not pass the file"

[ "$fails" = 0 ] || exit 1
echo "PASS: both programs, help, the large picture, desktop entries and icons installed"
