#!/usr/bin/env bash
# Renders the program's pictures and its desktop icon from the SVG sources in
# data/art.
# Needs rsvg-convert (librsvg2-bin), ImageMagick and icotool (icoutils); the outputs are committed,
# so the build itself needs neither.
set -euo pipefail
cd "$(dirname "$0")/.."
art=data/art
# Each picture the program reads at its size in device-independent pixels
# (NAME.png) and twice that (NAME@2x.png), for screens scaled to 200%; the
# tools also at one and a half times it (NAME@1.5x.png), since the tool bar
# takes one size for all its pictures and Windows' most common scale is
# 150%. The program takes them as one bitmap bundle.
render() {  # svg width height output-without-.png [1.5]
  rsvg-convert -w "$2" -h "$3" "$art/$1.svg" -o "$4.png"
  rsvg-convert -w $(($2 * 2)) -h $(($3 * 2)) "$art/$1.svg" -o "$4@2x.png"
  if [[ ${5:-} == 1.5 ]]; then
    rsvg-convert -w $(($2 * 3 / 2)) -h $(($3 * 3 / 2)) "$art/$1.svg" -o "$4@1.5x.png"
  fi
}
for tool in start pause stop open delete_item delete_copies help; do
  render "$tool" 60 40 "data/toolbarico/$tool" 1.5
done
render blank 40 34 data/toolbarico/blank
render samefoldlogo 64 64 data/samefoldlogo

# The desktop's icon for the program: the logo, named after the desktop
# entry, as the SVG itself and in the sizes launchers ask for.
icons=data/icons/hicolor
mkdir -p "$icons/scalable/apps"
cp "$art/samefoldlogo.svg" "$icons/scalable/apps/org.example.samefold.svg"
for size in 48 128 256; do
  mkdir -p "$icons/${size}x$size/apps"
  rsvg-convert -w "$size" -h "$size" "$art/samefoldlogo.svg" -o "$icons/${size}x$size/apps/org.example.samefold.png"
done

# The compiled-in pictures, as XPM arrays the compiler takes directly: the
# generic document at 1x and 2x, the window icon.
xpm() {  # svg size colours symbol output
  local png
  png=$(mktemp --suffix=.png)
  rsvg-convert -w "$2" -h "$2" "$art/$1.svg" -o "$png"
  /usr/bin/convert "$png" -colors "$3" "xpm:-" |
    sed -e "s/^static const char \*_\[\] = {/static const char* const $4[] = {/" >"$5"
  rm -f "$png"
}
xpm document 32 150 document_xpm mainwindow/document.xpm
xpm document 64 150 document_2x_xpm mainwindow/document_2x.xpm
xpm window_icon 16 161 window_icon_xpm mainwindow/window_icon.xpm

# The Windows program's icon (Explorer, the Start menu, the list of installed
# programs, the installer): the small window picture at 16 pixels, where the
# logo's outlines would blur, the logo above; 256 is kept as PNG, as Windows
# expects of that size. Needs icotool (icoutils).
mkdir -p data/windows
ico=$(mktemp -d)
rsvg-convert -w 16 -h 16 "$art/window_icon.svg" -o "$ico/16.png"
for size in 20 24 32 40 48 64 256; do
  rsvg-convert -w "$size" -h "$size" "$art/samefoldlogo.svg" -o "$ico/$size.png"
done
icotool -c -o data/windows/samefold.ico "$ico"/{16,20,24,32,40,48,64}.png -r "$ico/256.png"
rm -r "$ico"
