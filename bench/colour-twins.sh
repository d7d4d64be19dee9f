#!/usr/bin/env bash
# How faithfully orvelline reads colour spaces from files other programs wrote:
# the mean difference (in steps of 255) between the tone-mapped PNG of a file
# in another colour space and that of its sRGB (Rec.709) twin, beside the
# same file with its declaration stripped (what ignoring it would give).
#
# usage: bench/colour-twins.sh [ORVELLINE]   (default build/bin/orvelline)
#
# The scene is ../shared/testdata/exr/MtTamWest.exr at 1214 × 732. Made under
# $TMPDIR/orv-colour-twins with other programs only:
#   sRGB twins       oiiotool: linear to sRGB, 16-bit TIFF; ImageMagick from it:
#                    8-bit PNG, JPEG q98
#   ICC twins        ImageMagick (Little CMS inside) converts the sRGB twin from
#                    /usr/share/color/icc/sRGB.icc to each profile below and
#                    embeds it: TIFF (16 bits), PNG (8 bits, iCCP), JPEG (APP2)
# The column "ImageMagick" is the same file converted back to sRGB by
# ImageMagick into a 16-bit TIFF: what the file itself still holds (an 8-bit
# file in a linear or wide space loses shadows that tone-mapping lifts). The
# rows "floor" show what an 8-bit file loses with no colour space involved:
# the sRGB twin against the 16-bit TIFF it was made from; two 8-bit files in
# different spaces each lose about that much, independently.
#   EXR twins        oiiotool --ccmatrix from the Rec.709 scene into other
#                    primaries, with the chromaticities attribute saying so
# Each file: orvelline -q --operator Compressor FILE out.png, in a home of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=${ORV_SHARED:-$here/../../shared}
program=${1:-build/bin/orvelline}
work=${TMPDIR:-/tmp}/orv-colour-twins
icc=/usr/share/color/icc
mkdir -p "$work/home"
[ -s "$icc/sRGB.icc" ] || { echo "no $icc/sRGB.icc: run scripts/install-deps.sh (icc-profiles-free)" >&2; exit 2; }

# name, profile file, what it is
profiles=(
  "adobergb|$icc/compatibleWithAdobeRGB1998.icc|Adobe RGB (1998) compatible, ICC v2 matrix-shaper, gamma 2.2"
  "romm|$icc/ghostscript/rommrgb.icc|ROMM RGB (ProPhoto), ICC v2 matrix-shaper, D50 white, gamma 1.8"
  "lstar|$icc/LStar-RGB.icc|L*-RGB (ECI primaries), ICC v2 matrix-shaper, D50 white, L* curve"
  "esrgb|$icc/ghostscript/esrgb.icc|e-sRGB, ICC v2 matrix-shaper"
  "psrgb|$icc/ghostscript/ps_rgb.icc|ghostscript ps_rgb, ICC v4 matrix-shaper"
)
# name, chromaticities (red, green, blue, white x y), what it is
exrs=(
  "xyz-d65|1,0,0,1,0,0,0.3127,0.3290|XYZ primaries, D65 white"
  "xyz-e|1,0,0,1,0,0,0.33333,0.33333|XYZ primaries, equal-energy white"
  "rec2020|0.708,0.292,0.170,0.797,0.131,0.046,0.3127,0.3290|Rec.2020 primaries"
  "acescg|0.713,0.293,0.165,0.830,0.128,0.044,0.32168,0.33767|ACEScg (AP1) primaries, ACES white"
)

# The matrix oiiotool multiplies a row of Rec.709 samples by to give the
# samples in the space of `chromaticities` (adapted by Bradford between whites).
matrix() {
  python3 - "$1" <<'PY'
import sys
def inv(m):
    a,b,c,d,e,f,g,h,i = m[0]+m[1]+m[2]
    det = a*(e*i-f*h) - b*(d*i-f*g) + c*(d*h-e*g)
    return [[(e*i-f*h)/det, (c*h-b*i)/det, (b*f-c*e)/det],
            [(f*g-d*i)/det, (a*i-c*g)/det, (c*d-a*f)/det],
            [(d*h-e*g)/det, (b*g-a*h)/det, (a*e-b*d)/det]]
def mul(a, b): return [[sum(a[r][k]*b[k][c] for k in range(3)) for c in range(3)] for r in range(3)]
def xyz(x, y): return [x/y, 1.0, (1-x-y)/y]
def to_xyz(c):
    cols = [[c[0], c[1], 1 - c[0] - c[1]], [c[2], c[3], 1 - c[2] - c[3]], [c[4], c[5], 1 - c[4] - c[5]]]
    m = [[cols[k][r] for k in range(3)] for r in range(3)]
    w = xyz(c[6], c[7]); mi = inv(m)
    s = [sum(mi[r][k]*w[k] for k in range(3)) for r in range(3)]
    return [[m[r][k]*s[k] for k in range(3)] for r in range(3)]
def bradford(src, dst):
    b = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]]
    s = [sum(b[r][k]*src[k] for k in range(3)) for r in range(3)]
    d = [sum(b[r][k]*dst[k] for k in range(3)) for r in range(3)]
    return mul(inv(b), mul([[d[0]/s[0],0,0],[0,d[1]/s[1],0],[0,0,d[2]/s[2]]], b))
c = [float(v) for v in sys.argv[1].split(',')]
rec709 = [0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290]
m = mul(inv(to_xyz(c)), mul(bradford(xyz(0.3127, 0.3290), xyz(c[6], c[7])), to_xyz(rec709)))
print(','.join('%.9f' % m[r][col] for col in range(3) for r in range(3)))  # transposed: rows of samples
PY
}

scene=$work/scene.exr
if [ ! -s "$scene" ]; then
  oiiotool "$shared/testdata/exr/MtTamWest.exr" --ch R,G,B -o "$scene"
  oiiotool "$scene" --clamp:min=0:max=1 --colorconvert linear sRGB -d uint16 -o "$work/srgb.tif"
  convert "$work/srgb.tif" -depth 8 "$work/srgb.png"
  convert "$work/srgb.tif" -quality 98 "$work/srgb.jpg"
fi
for entry in "${profiles[@]}"; do
  IFS='|' read -r name file _ <<<"$entry"
  [ -s "$work/$name.jpg" ] && continue
  convert "$work/srgb.tif" -profile "$icc/sRGB.icc" -profile "$file" -depth 16 "$work/$name.tif"
  convert "$work/srgb.tif" -profile "$icc/sRGB.icc" -profile "$file" -depth 8 "$work/$name.png"
  convert "$work/srgb.tif" -profile "$icc/sRGB.icc" -profile "$file" -quality 98 "$work/$name.jpg"
  for ext in tif png jpg; do
    convert "$work/$name.$ext" +profile '*' -define png:exclude-chunks=gAMA,cHRM,sRGB,iCCP "$work/bare-$name.$ext"
    convert "$work/$name.$ext" -profile "$icc/sRGB.icc" -depth 16 "$work/back-$name.$ext.tif"
  done
done
for entry in "${exrs[@]}"; do
  IFS='|' read -r name chromaticities _ <<<"$entry"
  [ -s "$work/bare-$name.exr" ] && continue
  oiiotool "$scene" --ccmatrix "$(matrix "$chromaticities")" \
    --attrib:type=float[8] chromaticities "$chromaticities" -o "$work/$name.exr"
  oiiotool "$scene" --ccmatrix "$(matrix "$chromaticities")" -o "$work/bare-$name.exr"
done

mapped() {  # FILE: the path of its tone-mapped PNG
  local out=$work/out-$(basename "$1").png
  env -u DISPLAY HOME="$work/home" "$program" -q --operator Compressor "$1" "$out" >/dev/null 2>"$work/stderr" ||
    { cat "$work/stderr" >&2; exit 1; }
  echo "$out"
}
steps() { oiiotool "$1" "$2" --diff 2>&1 | awk '/Mean error/ {printf "%.2f", $4 * 255}'; }

printf '%-14s %-5s %9s %9s %12s  %s\n' file kind declared stripped ImageMagick space
source=$(mapped "$work/srgb.tif")
for ext in tif png jpg; do
  twin=$(mapped "$work/srgb.$ext")
  # What the 8-bit file loses by itself, in sRGB: its twin against the 16-bit source.
  [ "$ext" = tif ] || printf '%-14s %-5s %9s %9s %12s  %s\n' "srgb.$ext" "floor" "$(steps "$twin" "$source")" - - \
    "the sRGB twin against the 16-bit TIFF it was made from"
  for entry in "${profiles[@]}"; do
    IFS='|' read -r name _ what <<<"$entry"
    printf '%-14s %-5s %9s %9s %12s  %s\n' "$name.$ext" "ICC" "$(steps "$(mapped "$work/$name.$ext")" "$twin")" \
      "$(steps "$(mapped "$work/bare-$name.$ext")" "$twin")" \
      "$(steps "$(mapped "$work/back-$name.$ext.tif")" "$twin")" "$what"
  done
done
twin=$(mapped "$scene")
for entry in "${exrs[@]}"; do
  IFS='|' read -r name _ what <<<"$entry"
  printf '%-14s %-5s %9s %9s %12s  %s\n' "$name.exr" "chrom" "$(steps "$(mapped "$work/$name.exr")" "$twin")" \
    "$(steps "$(mapped "$work/bare-$name.exr")" "$twin")" "-" "$what"
done
